// The calls that let a cluster share out a file of ballots: where it may be cut into parts of
// whole ballots, each part then summed on a machine of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "api/call_arguments.h"
#include "api/safe_call.h"
#include "ectally_proof.h"
#include "election/run_cutter.h"
#include "group/byte_source.h"
#include "record/record_files.h"

namespace ectally {
namespace {

// Counts the bytes of every piece handed on: the length of the text as it was read.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& source) : source_(source) {}
  std::string_view next_piece() override {
    const std::string_view piece = source_.next_piece();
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
    std::uint64_t target = step;
    bool first = true;
    while (cutter.next()) {
      if (first || cutter.run_start() < target) {
        first = false;
        continue;
      }
      if (!found.empty()) found += ' ';
      found += std::to_string(cutter.run_start());
      target = cutter.run_start() + step;
    }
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
