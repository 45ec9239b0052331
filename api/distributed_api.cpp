// The calls that let a cluster share out a file of ballots: where it may be cut into parts of
// whole ballots, each part then summed on a machine of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "api/call_arguments.h"
#include "api/safe_call.h"
#include "base/processors.h"
#include "ectally_proof.h"
#include "election/run_cutter.h"
#include "group/byte_source.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/proofs.h"
#include "record/ballot_range.h"
#include "record/record.h"
#include "record/record_files.h"

namespace ectally {
namespace {

// Counts the bytes of every piece handed on: the length of the text as it was read.
class CountingSource final : public ByteSource {
 public:
  // Keeps a reference and owns nothing: the wrapped source must outlive this one.
  explicit CountingSource(ByteSource& source) : source_(source) {}
  std::string_view next_piece() override {
    const std::string_view piece = source_.next_piece();
    // Counted as a piece is handed on, so the sum is the length of the whole text only once the
    // source has been read to its end.
    length_ += piece.size();
    return piece;
  }
  std::uint64_t length() const { return length_; }

 private:
  ByteSource& source_;
  std::uint64_t length_ = 0;
};

}  // namespace
}  // namespace ectally

using ectally::require_text;
using ectally::Text;
using ectally::Verdict;

extern "C" ectally_status ectally_ballot_starts(const char* path, int32_t option_count,
                                                uint64_t step, uint64_t* length, char** starts,
                                                ectally_error* error) {
  // Cleared before any check, so a refused call leaves 0 here and not an old length.
  if (length != nullptr) *length = 0;
  return ectally::safe_call("ballot_starts", starts, error, [&](Text& text) -> Verdict {
    const char* name = require_text(path, "ballot_starts", "path");
    if (length == nullptr) return {ECTALLY_E_NULL_ARGUMENT, "ballot_starts: length is NULL"};
    if (option_count < 1)
      return {ECTALLY_E_ARGUMENT, "ballot_starts: option_count " + std::to_string(option_count) +
                                      " is not a number of options (1 or more)"};
    if (step == 0) return {ECTALLY_E_ARGUMENT, "ballot_starts: step is 0"};
    ectally::record::FileHandle file(::open(name, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
      return {ECTALLY_E_READ, std::string("ballot_starts: ") + name + ": " + std::strerror(errno)};
    ectally::DescriptorSource descriptor(file.get());
    ectally::CountingSource source(descriptor);
    // One ballot a run: a part may start at any ballot but the first, and each run handed out
    // is a whole ballot, so the last part opens with one too.
    ectally::RunCutter cutter(source, 4 * static_cast<std::size_t>(option_count));
    std::string found;
    // The earliest byte at which the next part may start. With a step of 100 and ballots at bytes
    // 0, 40, 80, 120, 160, 200 and 240, the ballot at 120 is the first to reach 100; the target
    // then becomes 220, which the one at 240 reaches, so the text is "120 240".
    std::uint64_t target = step;
    bool first = true;
    while (cutter.next()) {
      // The first ballot is passed over wherever it starts, because the first part begins with the
      // file itself and needs no entry.
      if (first || cutter.run_start() < target) {
        first = false;
        continue;
      }
      if (!found.empty()) found += ' ';
      found += std::to_string(cutter.run_start());
      // Measured from the start just found and not from a multiple of the step, so two
      // neighbouring starts are at least one step apart however long the ballots are.
      target = cutter.run_start() + step;
    }
    // A failed read also ends the loop above. Raising it again here keeps a list that stops
    // halfway from being handed over as the full one.
    if (cutter.read_error()) std::rethrow_exception(cutter.read_error());
    // Past a token no writer writes, the rest is one part: its length is still counted.
    if (!cutter.ended())
      while (!source.next_piece().empty()) {
      }
    *length = source.length();
    text.assign(found.data(), found.size());
    return {};
  });
}

// The parts a host hands back while the record's ballots are shared out.
struct ectally_ballot_parts {
  // One of these is made on the stack for each sharing and lives until the record's ballots are
  // finished, so the pointer a host receives is of no use after its share function has returned.
  explicit ectally_ballot_parts(const ectally::record::ElectionTexts& texts) : parts(texts) {}
  ectally::record::BallotParts parts;
  ectally::Verdict refused;  // the first part that could not be added
};

namespace ectally {
namespace {

// Thrown out of the verifier when the host's sharing fails: no verdict about the record.
struct SharingFailed {
  // Already holds the status and message for the caller, so the catch can return it unchanged.
  Verdict verdict;
};

}  // namespace
}  // namespace ectally

extern "C" ectally_status ectally_ballot_parts_add(ectally_ballot_parts* parts, const char* part,
                                                   ectally_error* error) {
  // safe_call works with a text output and this call has none to give, so it gets a local pointer,
  // which is freed at the end.
  char* unused = nullptr;
  const ectally_status status =
      ectally::safe_call("ballot_parts_add", &unused, error, [&](Text&) -> Verdict {
        if (parts == nullptr) return {ECTALLY_E_NULL_ARGUMENT, "ballot_parts_add: parts is NULL"};
        const char* text = require_text(part, "ballot_parts_add", "part");
        // One refused part spoils the whole sharing: later parts are not added and get the same
        // verdict, and the verifier reads it after the host returns, even if the host ignored the
        // status.
        if (parts->refused.status != ECTALLY_OK) return parts->refused;
        // Both reading the part and adding it may refuse with this exception. Only such refusals
        // are remembered; others pass on to safe_call.
        try {
          parts->parts.add(ectally::record::part_of_text(text));
        } catch (const std::invalid_argument& refusal) {
          parts->refused = {ECTALLY_E_ARGUMENT,
                            std::string("ballot_parts_add: part: ") + refusal.what()};
          return parts->refused;
        }
        return {};
      });
  ectally_free(unused);
  return status;
}

extern "C" ectally_status ectally_verify_record_shared(const char* folder,
                                                       const ectally_ballot_sharer* sharer,
                                                       char** report, ectally_error* error) {
  // These two live outside the lambda because a record that does not hold still has a report to
  // deliver: the lambda has to succeed for the text to be handed over, and the failed verdict is
  // given afterwards.
  bool holds = true;
  std::string first_failure;
  const ectally_status status =
      ectally::safe_call("verify_record", report, error, [&](Text& text) -> Verdict {
        const char* path = require_text(folder, "verify_record", "folder");
        if (sharer == nullptr || sharer->share == nullptr)
          return {ECTALLY_E_NULL_ARGUMENT, "verify_record: sharer is NULL"};
        // The host says how large its struct is. Any other size means that it was built against
        // another layout, and its fields would be read from the wrong places.
        if (sharer->size != sizeof(ectally_ballot_sharer))
          return {ECTALLY_E_ARGUMENT, "verify_record: sharer.size is " +
                                          std::to_string(sharer->size) + ", not sizeof " +
                                          std::to_string(sizeof(ectally_ballot_sharer))};
        ectally::record::RecordReport result;
        try {
          // The callback stands in for verifying the ballots here. It gets the open ballots file
          // and the election's texts, lets the host have the parts verified, and returns what the
          // added parts come to.
          result = ectally::record::verify_record(
              path, [&](int fd, const ectally::record::ElectionTexts& texts,
                        const std::vector<ectally::record::BallotPrint>& watched) {
                struct stat about {};
                const std::uint64_t size =
                    ::fstat(fd, &about) == 0 ? static_cast<std::uint64_t>(about.st_size) : 0;
                ectally_ballot_parts parts(texts);
                // Kept in a named string, so the pointer given to the host stays good for the
                // whole of its call.
                const std::string election = ectally::record::election_text(texts);
                // The parts are looked at as soon as this returns, so the host must have made each
                // of its ectally_ballot_parts_add calls by then. A result other than 0 is reported
                // first, even when a part was refused too.
                if (sharer->share(sharer->context, election.c_str(), size, &parts) != 0)
                  throw ectally::SharingFailed{{ECTALLY_E_READ,
                                                "verify_record: the ballots were not verified: the "
                                                "host's sharing of them failed"}};
                if (parts.refused.status != ECTALLY_OK) throw ectally::SharingFailed{parts.refused};
                return parts.parts.finish(watched);
              });
        } catch (const ectally::record::FolderError& folder_error) {
          // A folder that cannot be read and a sharing that failed say nothing about whether the
          // record holds, so both return before a report is set.
          return {ECTALLY_E_READ, std::string("verify_record: ") + folder_error.what()};
        } catch (ectally::SharingFailed& failed) {
          return std::move(failed.verdict);
        }
        text = result.text().c_str();
        holds = result.holds();
        first_failure = "verify_record: " + result.first_failure();
        return {};
      });
  // From here on the verification ran to its end and the record did not hold. *report stays filled
  // beside ECTALLY_E_PROOF, so the caller has a text to release with this status too.
  if (status != ECTALLY_OK || holds) return status;
  ectally::fill(error, ECTALLY_E_PROOF, first_failure);
  return ECTALLY_E_PROOF;
}

extern "C" ectally_status ectally_verify_ballot_range(const char* folder, const char* election,
                                                      uint64_t start, uint64_t end,
                                                      uint64_t first_line, int32_t threads,
                                                      char** part, ectally_error* error) {
  return ectally::safe_call("verify_ballot_range", part, error, [&](Text& text) -> Verdict {
    const char* path = require_text(folder, "verify_ballot_range", "folder");
    const char* election_given = require_text(election, "verify_ballot_range", "election");
    if (threads < 0)
      return {ECTALLY_E_ARGUMENT, "verify_ballot_range: the thread count is negative"};
    // Equal ends pass as an empty range. Lines are counted from 1, so a first line of 0 is
    // refused.
    if (end < start || first_line == 0)
      return {ECTALLY_E_ARGUMENT, "verify_ballot_range: no range of lines: bytes " +
                                      std::to_string(start) + " to " + std::to_string(end) +
                                      ", first line " + std::to_string(first_line)};
    ectally::record::ElectionTexts texts;
    try {
      // Reads the form that election_text writes, which is what a host was given in its share
      // function. A text that does not parse is the caller's mistake and not a read error.
      texts = ectally::record::election_of_text(election_given);
    } catch (const std::invalid_argument& refusal) {
      return {ECTALLY_E_ARGUMENT, std::string("verify_ballot_range: election: ") + refusal.what()};
    }
    std::string problem;
    ectally::record::FileHandle file;
    try {
      // Failure comes in two ways: a bad folder throws, while a bad ballots file gives a negative
      // handle and leaves its reason in the problem text. Both become ECTALLY_E_READ.
      file = ectally::record::RecordFolder(path).open_regular("ballots", problem);
    } catch (const ectally::record::FolderError& folder_error) {
      return {ECTALLY_E_READ, std::string("verify_ballot_range: ") + folder_error.what()};
    }
    if (file.get() < 0) return {ECTALLY_E_READ, "verify_ballot_range: " + problem};
    // 0 asks for as many threads as there are processors. Either number is then capped at
    // kMostBallotThreads in the call below.
    const unsigned used =
        threads == 0 ? ectally::available_processors() : static_cast<unsigned>(threads);
    ectally::record::BallotPart verified;
    try {
      verified = ectally::record::verify_ballot_range(
          file.get(), start, end, static_cast<std::size_t>(first_line), texts,
          std::min(used, ectally::record::kMostBallotThreads));
    } catch (const std::system_error& failure) {
      // Running out of memory is not a failure to read, so it is turned into the exception that
      // stands for it and leaves by that way.
      if (failure.code().value() == ENOMEM) throw std::bad_alloc();
      return {ECTALLY_E_READ, std::string("verify_ballot_range: ") + failure.what()};
    }
    // The written part is what ectally_ballot_parts_add reads back, on this machine or another.
    const std::string out = ectally::record::part_text(verified);
    text.assign(out.data(), out.size());
    return {};
  });
}

extern "C" ectally_status ectally_ballot_line_tokens(int32_t option_count, int32_t version,
                                                     uint64_t* ballot_tokens,
                                                     uint64_t* proof_tokens, ectally_error* error) {
  char* unused = nullptr;
  const ectally_status status =
      ectally::safe_call("ballot_line_tokens", &unused, error, [&](Text&) -> Verdict {
        // Both pointers are checked before the numbers, and nothing is stored until each check has
        // passed, so a refused call leaves the caller's two values as they were.
        if (ballot_tokens == nullptr || proof_tokens == nullptr)
          return {ECTALLY_E_NULL_ARGUMENT,
                  std::string("ballot_line_tokens: ") +
                      (ballot_tokens == nullptr ? "ballot_tokens" : "proof_tokens") + " is NULL"};
        // The upper bound also keeps the counts small: at 100000 options the ballot has 400000
        // tokens.
        if (option_count < 1 || option_count > 100000)
          return {ECTALLY_E_ARGUMENT, "ballot_line_tokens: option_count " +
                                          std::to_string(option_count) +
                                          " is not an option count from 1 to 100000"};
        if (version != 1 && version != 2)
          return {ECTALLY_E_ARGUMENT, "ballot_line_tokens: version " + std::to_string(version) +
                                          " is no record version (1 or 2)"};
        // The version changes only the proof's count. With 3 options a ballot has 12 tokens in
        // either version.
        const auto options = static_cast<std::size_t>(option_count);
        *ballot_tokens = 4 * options;
        *proof_tokens = version == 2 ? ectally::proof::ballot_proof_tokens_v2(options)
                                     : ectally::proof::ballot_proof_scalars(options);
        return {};
      });
  ectally_free(unused);
  return status;
}
