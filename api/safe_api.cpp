// The safe calls: the same operations as the exported plain functions, reached directly (never
// through the plain names, which a host may have defined for itself), with every error turned
// into a status and a message instead of the end of the process.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "api/artifact_check.h"
#include "api/call_arguments.h"
#include "api/result_text.h"
#include "api/safe_call.h"
#include "api/strict_artifacts.h"
#include "base/processors.h"
#include "base/verdict.h"
#include "base/wipe.h"
#include "ectally_safe.h"
#include "election/operations.h"
#include "proof/result_check.h"

namespace ectally {
namespace {

// A reader callback of the host as a byte source.
class ReaderSource final : public ByteSource {
 public:
  // The ectally_reader is copied, so the host's struct need not outlive the constructor, but its
  // context pointer is shared and must stay good while pieces are read. One buffer of 65,536 bytes
  // serves the whole stream.
  explicit ReaderSource(const ectally_reader& reader) : reader_(reader), buffer_(new char[kSize]) {}
  // The piece returned is a view of the one buffer, so the next call overwrites it: a consumer
  // must be done with a piece, or have copied it, before asking for another. A callback that
  // returns 0 gives an empty piece.
  std::string_view next_piece() override {
    const std::ptrdiff_t got = reader_.read(reader_.context, buffer_.get(), kSize);
    // A negative count is the host's way to report failure. A count above 65,536 is treated alike,
    // since the view would otherwise reach past the end of the buffer.
    if (got < 0 || static_cast<std::size_t>(got) > kSize) throw LibraryError::input_read();
    return {buffer_.get(), static_cast<std::size_t>(got)};
  }

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  ectally_reader reader_;
  std::unique_ptr<char[]> buffer_;
};

// A reader struct without a read function counts as null too, so next_piece can call it untested.
// The error names the argument the host knows, such as "ballots".
const ectally_reader& require_reader(const ectally_reader* reader, const char* routine,
                                     const char* argument) {
  if (reader == nullptr || reader->read == nullptr)
    throw LibraryError::null_argument(routine, argument);
  return *reader;
}

// A read error names the argument whose reader failed.
template <class Operation>
Text reading(const char* argument, Operation&& operation) {
  // The error is caught by reference and rethrown with a bare throw, so the place added here stays
  // on the same object. A place that was already set is more exact and is kept. For "ballots" the
  // addition reads "ballots: the reader reported an error".
  try {
    return operation();
  } catch (LibraryError& error) {
    if (error.kind() == LibraryError::Kind::kInputRead && error.where().empty())
      error.set_where(std::string(argument) + ": the reader reported an error");
    throw;
  }
}

// dec with a secret line that cannot be read: the message says what kind of fault it is and
// never shows any of its characters.
Text dec_naming_no_secret(const char* secret, TokenStream& aggregate) {
  try {
    return dec(secret_text(secret), aggregate, Seeding::at_first_draw);
  } catch (LibraryError& error) {
    // The secret and the aggregate are parsed in the same call, and an empty place is what marks a
    // fault as the secret's. Just the three kinds that describe an unreadable number are renamed;
    // other errors go on unchanged.
    const auto kind = error.kind();
    const bool from_secret = error.where().empty() && (kind == LibraryError::Kind::kInputFormat ||
                                                       kind == LibraryError::Kind::kNumberTooBig ||
                                                       kind == LibraryError::Kind::kTooManyDigits);
    if (from_secret) error.set_where("secret: not a secret line, which is one radix-64 integer");
    throw;
  }
}

// The counts are moved into the result text first, because the check then reads them there. Its
// verdict depends on the bound, so this must be the same bound the tally searched with.
Verdict counted(Text& text, Text counts, std::uint64_t search_bound) {
  text = std::move(counts);
  return proof::unmatched_counts(text, search_bound);
}

void require_options(std::int32_t option_count, const char* routine) {
  if (option_count < 1) {
    throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": the option count is below 1"}};
  }
}

// An aggregate read strictly without an option count: its tokens say how many options it has.
void require_aggregate(const char* aggregate) {
  // Counts the starts of tokens: a character that is not white space, at the beginning or after
  // white space, opens a new one. "ab c\nd" gives 3. The pointer must already be known not to be
  // null, which ectally_dec sees to.
  std::size_t tokens = 0;
  bool in_token = false;
  for (const char* c = aggregate; *c != '\0'; ++c) {
    // strchr also finds the terminating zero of its list, so this test is right only because the
    // loop stops before *c is zero.
    const bool white = std::strchr(" \t\n\v\f\r", *c) != nullptr;
    if (!white && !in_token) ++tokens;
    in_token = !white;
  }
  if (tokens == 0) throw Refusal{{ECTALLY_E_INVALID, "aggregate: no option"}};
  // Four tokens make an option, and the division rounds up. 8 tokens give (8 + 3) / 4 = 2 options;
  // 9 give 3, so the odd token reaches the check as the start of a third option instead of falling
  // out of the count.
  const std::size_t options = (tokens + 3) / 4;
  // Must come before the cast in the next step, which would not keep a larger value.
  if (options > static_cast<std::size_t>(INT32_MAX))
    throw Refusal{{ECTALLY_E_INVALID, "aggregate: more options than an option count holds"}};
  require_artifact(ECTALLY_AGGREGATE, aggregate, static_cast<std::int32_t>(options));
}

// Runs `operation` over the text that `strict` checks, and finishes the check. An operation
// that stops on a malformed token of its own has read a token that the check refuses: the
// refusal is the answer.
template <class Operation>
Text read_strictly(StrictArtifacts& strict, Operation&& operation) {
  // The result is held back until finish() has returned, because the operation may stop reading
  // before the input ends and the rest still has to be checked. Returning the text straight from
  // operation() would let a bad tail through.
  try {
    Text text = operation();
    strict.finish();
    return text;
  } catch (const LibraryError& error) {
    const auto kind = error.kind();
    // These kinds mean that a token could not be read as a number. If refuse_what_was_read does
    // not throw its own refusal, the original error goes on from the throw below.
    if (kind == LibraryError::Kind::kInputFormat || kind == LibraryError::Kind::kNumberTooBig ||
        kind == LibraryError::Kind::kTooManyDigits)
      strict.refuse_what_was_read();
    throw;
  }
}

// The defaults of the options, which a NULL options pointer means.
constexpr ectally_addec_options kAddecDefaults = ECTALLY_ADDEC_OPTIONS_INIT;
constexpr ectally_tally_options kTallyDefaults = ECTALLY_TALLY_OPTIONS_INIT;

// Shared by the refusal inside a call and the one before a call begins, so that both give the same
// message. It spells out the limit in words, so it must change together with
// ECTALLY_MAX_SEARCH_BOUND.
constexpr const char* kSearchBoundRange = "tally: the search bound is outside 1 to 2^40";

[[noreturn]] void refuse_search_bound() { throw Refusal{{ECTALLY_E_ARGUMENT, kSearchBoundRange}}; }

// A text and a reader of the same argument: the call could read only one of them.
void refuse_text_beside_reader(const char* text, const char* routine, const char* argument) {
  // The pointer alone decides: even an empty text beside a reader is refused, since choosing one
  // silently could drop input the host meant to be read.
  if (text == nullptr) return;
  throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": " + argument +
                                         " is not NULL, yet the options give a reader of them"}};
}

// A call refused before it starts, for an argument outside what it takes.
ectally_status argument_error(const char* message, char** result, ectally_error* error) {
  // The result is set to null so that a host which frees it after a failure does not free an old
  // pointer. A null `result` is tolerated, because nothing has checked it at this point.
  if (result != nullptr) *result = nullptr;
  fill(error, ECTALLY_E_ARGUMENT, message);
  return ECTALLY_E_ARGUMENT;
}

// The tally with its three texts, the partial decryptions as a stream of bytes.
Verdict bounded_tally(Text& text, const char* params, const char* aggregate, ByteSource& partials,
                      std::int32_t option_count, std::uint64_t search_bound) {
  // The order sets which error wins: null arguments, then the option count, then the contents of
  // the parameters and the aggregate. The partial decryptions are touched last, so a host's reader
  // is not called when one of the others is refused.
  return refusing([&] {
    require_text(params, "tally", "params");
    require_text(aggregate, "tally", "aggregate");
    require_options(option_count, "tally");
    require_artifact(ECTALLY_PARAMS, params, 0);
    require_artifact(ECTALLY_AGGREGATE, aggregate, option_count);
    // The two short texts were checked whole just above and are read again here from their
    // beginning.
    TextTokens params_stream(params, "params");
    TextTokens aggregate_stream(aggregate, "aggregate");
    // The partial decryptions may come from a reader and can be read once, so they cannot be
    // checked first and parsed later. StrictArtifacts sits between the source and the token stream
    // and checks what the tally draws through it.
    StrictArtifacts strict(partials, ECTALLY_PARTIAL, option_count, "partials",
                           "partial decryption");
    TokenStream partials_stream(strict, "partials");
    // The layers work from the inside out: read_strictly turns a malformed token into a refusal,
    // reading names a failed reader, and counted judges the finished counts against the bound.
    return counted(text,
                   reading("partials",
                           [&] {
                             return read_strictly(strict, [&] {
                               return tally(params_stream, aggregate_stream, partials_stream,
                                            option_count, search_bound, Seeding::at_first_draw);
                             });
                           }),
                   search_bound);
  });
}

// The limit is inclusive: 1000 options may still use several threads, 1001 run on one whatever the
// caller asked for.
constexpr std::int32_t kMostOptionsOnThreads = 1000;

// The aggregate of ballots read strictly from `ballots`.
Verdict strict_addec(Text& text, ByteSource& ballots, std::int32_t option_count, unsigned threads) {
  return refusing([&] {
    // The count is tested before it is used to choose the number of checkers. With 10 options,
    // `threads` 0 takes available_processors(), and a larger request is cut to kMostAddecThreads.
    require_options(option_count, "addec");
    // Each ballot is checked and its points added up on the checking threads, every point
    // decompressed once: for ballots that the check accepts, the plain addec's sum. Past a
    // thousand options, a thread's own sums would cost more memory than it is worth.
    const unsigned checkers = option_count > kMostOptionsOnThreads ? 1
                              : threads == 0                       ? available_processors()
                                             : std::min(threads, kMostAddecThreads);
    StrictArtifacts strict(ballots, ECTALLY_BALLOT, option_count, "ballots", "ballot", checkers,
                           true);
    // No separate adding step runs: the check itself builds the sums, which is why finish() has to
    // come before sum_text(). Both are inside `reading` so that a failing reader is reported under
    // "ballots".
    text = reading("ballots", [&] {
      strict.finish();
      return strict.sum_text();
    });
    // Valid points can still cancel out when added, so the sum needs this test although each
    // ballot passed its own.
    return proof::without_infinity(text, proof::PointNames::kCiphertexts);
  });
}

}  // namespace
}  // namespace ectally

using ectally::require_text;
using ectally::safe_call;
using ectally::Text;
using ectally::TextTokens;
using ectally::Verdict;

extern "C" {

const char* ectally_version(void) { return ECTALLY_VERSION_STRING; }

// The texts are string literals that live as long as the program; they must not be given to
// ectally_free, which writes to its argument and frees it.
const char* ectally_status_text(ectally_status status) {
  switch (status) {
    case ECTALLY_OK:
      return "success";
    case ECTALLY_E_NULL_ARGUMENT:
      return "null argument";
    case ECTALLY_E_INPUT_FORMAT:
      return "input format error";
    case ECTALLY_E_NUMBER_TOO_BIG:
      return "number of 2^300 or more";
    case ECTALLY_E_TOO_MANY_DIGITS:
      return "number of more than 100 digit positions";
    case ECTALLY_E_OUT_OF_MEMORY:
      return "out of memory";
    case ECTALLY_E_ENTROPY:
      return "entropy source failed";
    case ECTALLY_E_READ:
      return "input read error";
    case ECTALLY_E_INFINITY:
      return "result would hold the point at infinity";
    case ECTALLY_E_COUNT_NOT_FOUND:
      return "count not found below the search bound";
    case ECTALLY_E_INVALID:
      return "invalid artifact";
    case ECTALLY_E_ARGUMENT:
      return "argument out of range";
    case ECTALLY_E_INTERNAL:
      return "internal error";
    case ECTALLY_E_PROOF:
      return "proof does not hold";
    case ECTALLY_E_STEP:
      return "election step out of order";
  }
  // Reached for a number outside the list, which a C host can pass. The switch has no default, so
  // a compiler can warn when a new status lacks its case.
  return "unknown status";
}

// Wiping must come before free, since released memory may keep its contents. The release matches
// the malloc in to_c_text, so texts from another allocator must not come here. Null does nothing.
void ectally_free(char* text) {
  if (text == nullptr) return;
  // The text may hold a secret line: its length is found without a branch on its characters.
  ectally::field::wipe(text, ectally::ct::public_length(text, SIZE_MAX));
  std::free(text);
}

// There is no text to check beforehand, so unlike its neighbours this call needs no refusing();
// what is judged is the result.
ectally_status ectally_param(int32_t seed_input, char** result, ectally_error* error) {
  return safe_call("param", result, error, [&](Text& text) {
    text = ectally::param(seed_input);
    return ectally::proof::without_infinity(text, ectally::proof::PointNames::kParams);
  });
}

ectally_status ectally_keygen(const char* params, char** result, ectally_error* error) {
  return safe_call("keygen", result, error, [&](Text& text) {
    return ectally::refusing([&] {
      // The null test and the check of the contents both finish before keygen runs, so refused
      // parameters never lead to a key.
      ectally::require_artifact(ECTALLY_PARAMS, require_text(params, "keygen", "params"), 0);
      TextTokens params_stream(params, "params");
      text = ectally::keygen(params_stream);
      return ectally::proof::without_infinity(text, ectally::proof::PointNames::kPublicLine);
    });
  });
}

ectally_status ectally_keygen_split(const char* params, char** public_line, char** secret_line,
                                    ectally_error* error) {
  return ectally::safe_call_pair(
      "keygen", public_line, secret_line, "secret_line", error, [&](Text& text, Text& secret) {
        // As in ectally_keygen, the parameters are checked whole before a share is made from them.
        ectally::require_artifact(ECTALLY_PARAMS, require_text(params, "keygen", "params"), 0);
        TextTokens params_stream(params, "params");
        const Text share = ectally::keygen(params_stream);
        // A share is the public line, a newline, then the secret line. "AB\nCD" has its feed at 2,
        // so "AB" goes to the public text and everything from position 3 to the secret. A change
        // to keygen's layout must be matched here.
        const std::size_t feed = share.find('\n');
        text.assign(share, 0, feed);
        secret.assign(share, feed + 1, Text::npos);
        // The secret line is an integer and holds no point, so the public part alone is tested for
        // infinity.
        return ectally::proof::without_infinity(text, ectally::proof::PointNames::kPublicLine);
      });
}

ectally_status ectally_combpk(const char* params, const char* public_lines, char** result,
                              ectally_error* error) {
  return safe_call("combpk", result, error, [&](Text& text) {
    return ectally::refusing([&] {
      // Both pointers are tested before any content is, so a null `public_lines` is reported even
      // when the parameters are also malformed.
      require_text(params, "combpk", "params");
      ectally::TextSource lines_text(require_text(public_lines, "combpk", "public_lines"));
      ectally::require_artifact(ECTALLY_PARAMS, params, 0);
      TextTokens params_stream(params, "params");
      // The number of lines is not given, so they are checked as they pass to combpk and finished
      // by read_strictly, the same arrangement as for the partial decryptions in bounded_tally.
      ectally::StrictArtifacts lines(lines_text, ECTALLY_PUBLIC_LINE, 0, "public_lines",
                                     "public line");
      ectally::TokenStream lines_stream(lines, "public_lines");
      text = ectally::read_strictly(lines, [&] {
        return ectally::combpk(params_stream, lines_stream, ectally::Seeding::at_first_draw);
      });
      return ectally::proof::without_infinity(text, ectally::proof::PointNames::kJointKey);
    });
  });
}

ectally_status ectally_enc(const char* params, const char* joint_key, int32_t choice,
                           int32_t option_count, char** result, ectally_error* error) {
  return safe_call("enc", result, error, [&](Text& text) {
    return ectally::refusing([&] {
      require_text(params, "enc", "params");
      require_text(joint_key, "enc", "joint_key");
      // The count is refused below 1 before any artifact is parsed, and so before enc runs with
      // it.
      ectally::require_options(option_count, "enc");
      ectally::require_artifact(ECTALLY_PARAMS, params, 0);
      ectally::require_artifact(ECTALLY_JOINT_KEY, joint_key, 0);
      TextTokens params_stream(params, "params");
      TextTokens key_stream(joint_key, "joint_key");
      text = ectally::enc(params_stream, key_stream, choice, option_count);
      return ectally::proof::without_infinity(text, ectally::proof::PointNames::kCiphertexts);
    });
  });
}

ectally_status ectally_addec_with(const char* ballots, int32_t option_count,
                                  const ectally_addec_options* options, char** result,
                                  ectally_error* error) {
  return safe_call("addec", result, error, [&](Text& text) {
    return ectally::refusing([&] {
      // `chosen` is a local copy with the defaults settled, so the code below reads its fields
      // without asking whether the host gave options at all.
      const ectally_addec_options chosen =
          ectally::options_or_defaults(options, ectally::kAddecDefaults, "addec");
      if (chosen.ballots_reader == nullptr) {
        ectally::TextSource ballots_text(require_text(ballots, "addec", "ballots"));
        return ectally::strict_addec(text, ballots_text, option_count, chosen.threads);
      }
      // With a reader set, the text must be null. The reader pointer cannot be null here, so what
      // require_reader can still refuse is a struct whose read function is null.
      ectally::refuse_text_beside_reader(ballots, "addec", "ballots");
      ectally::ReaderSource source(
          ectally::require_reader(chosen.ballots_reader, "addec", "ballots"));
      return ectally::strict_addec(text, source, option_count, chosen.threads);
    });
  });
}

ectally_status ectally_addec(const char* ballots, int32_t option_count, char** result,
                             ectally_error* error) {
  return ectally_addec_with(ballots, option_count, nullptr, result, error);
}

// Threads is 0, which strict_addec reads as the number of available processors, up to its limit on
// options.
ectally_status ectally_addec_stream(const ectally_reader* ballots, int32_t option_count,
                                    char** result, ectally_error* error) {
  return ectally_addec_stream_threads(ballots, option_count, 0, result, error);
}

ectally_status ectally_addec_threads(const char* ballots, int32_t option_count, uint32_t threads,
                                     char** result, ectally_error* error) {
  // The size of the options is taken from the variable being declared, which is allowed because
  // sizeof does not evaluate it. The null is the reader, so the text is what gets read.
  const ectally_addec_options options = {sizeof options, threads, nullptr};
  return ectally_addec_with(ballots, option_count, &options, result, error);
}

ectally_status ectally_addec_stream_threads(const ectally_reader* ballots, int32_t option_count,
                                            uint32_t threads, char** result, ectally_error* error) {
  // A NULL reader is read as no ballots at all, which the call names as it always has.
  const ectally_addec_options options = {sizeof options, threads, ballots};
  // The text is null on purpose: a text given beside a reader would be refused.
  return ectally_addec_with(nullptr, option_count, &options, result, error);
}

ectally_status ectally_dec(const char* secret, const char* aggregate, char** result,
                           ectally_error* error) {
  return safe_call("dec", result, error, [&](Text& text) {
    return ectally::refusing([&] {
      const char* secret_line = require_text(secret, "dec", "secret");
      ectally::require_text(aggregate, "dec", "aggregate");
      // The secret is checked before the aggregate, so when both are malformed the refusal is
      // about the secret.
      ectally::require_artifact(ECTALLY_SECRET_LINE, secret_line, 0);
      // This signature has no option count, so the number of options is worked out from the
      // aggregate itself.
      ectally::require_aggregate(aggregate);
      TextTokens aggregate_stream(aggregate, "aggregate");
      text = ectally::dec_naming_no_secret(secret_line, aggregate_stream);
      return ectally::proof::without_infinity(text, ectally::proof::PointNames::kPartials);
    });
  });
}

// Takes the partial decryptions either as a text or from the reader in the options, never from
// both, and hands bounded_tally a byte source in either case, so both forms meet the same checks
// and errors.
ectally_status ectally_tally_with(const char* params, const char* aggregate, const char* partials,
                                  int32_t option_count, const ectally_tally_options* options,
                                  char** result, ectally_error* error) {
  return safe_call("tally", result, error, [&](Text& text) {
    return ectally::refusing([&] {
      const ectally_tally_options chosen =
          ectally::options_or_defaults(options, ectally::kTallyDefaults, "tally");
      // A bound of 0 in the options means kSearchBound. The value is unsigned and 0 has been
      // replaced by then, so only the upper limit needs a test.
      const std::uint64_t bound =
          chosen.search_bound == 0 ? ectally::kSearchBound : chosen.search_bound;
      if (bound > ECTALLY_MAX_SEARCH_BOUND) ectally::refuse_search_bound();
      if (chosen.partials_reader == nullptr) {
        ectally::TextSource partials_text(require_text(partials, "tally", "partials"));
        return ectally::bounded_tally(text, params, aggregate, partials_text, option_count, bound);
      }
      ectally::refuse_text_beside_reader(partials, "tally", "partials");
      ectally::ReaderSource source(
          ectally::require_reader(chosen.partials_reader, "tally", "partials"));
      return ectally::bounded_tally(text, params, aggregate, source, option_count, bound);
    });
  });
}

ectally_status ectally_tally(const char* params, const char* aggregate, const char* partials,
                             int32_t option_count, char** result, ectally_error* error) {
  return ectally_tally_with(params, aggregate, partials, option_count, nullptr, result, error);
}

ectally_status ectally_tally_stream(const char* params, const char* aggregate,
                                    const ectally_reader* partials, int32_t option_count,
                                    char** result, ectally_error* error) {
  // The 0 is the search bound and selects the default; a null reader leads ectally_tally_with to
  // report a null "partials".
  const ectally_tally_options options = {sizeof options, 0, partials};
  return ectally_tally_with(params, aggregate, nullptr, option_count, &options, result, error);
}

ectally_status ectally_tally_bounded(const char* params, const char* aggregate,
                                     const char* partials, int32_t option_count,
                                     uint64_t search_bound, char** result, ectally_error* error) {
  // A bound of 0 is the default of the options, but a refusal here: it is refused before the
  // call begins, as it always was.
  if (search_bound < 1 || search_bound > ECTALLY_MAX_SEARCH_BOUND)
    return ectally::argument_error(ectally::kSearchBoundRange, result, error);
  const ectally_tally_options options = {sizeof options, search_bound, nullptr};
  return ectally_tally_with(params, aggregate, partials, option_count, &options, result, error);
}

ectally_status ectally_tally_bounded_stream(const char* params, const char* aggregate,
                                            const ectally_reader* partials, int32_t option_count,
                                            uint64_t search_bound, char** result,
                                            ectally_error* error) {
  // Refused before any part of the call starts, so the host's reader is not called for a bound of
  // 0 or one above 2^40.
  if (search_bound < 1 || search_bound > ECTALLY_MAX_SEARCH_BOUND)
    return ectally::argument_error(ectally::kSearchBoundRange, result, error);
  const ectally_tally_options options = {sizeof options, search_bound, partials};
  return ectally_tally_with(params, aggregate, nullptr, option_count, &options, result, error);
}

// Gives a verdict and no text, hence verdict_call and no result pointer. `kind` and `option_count`
// go to check_artifact as the host gave them; just the text is tested for null first.
ectally_status ectally_check(int32_t kind, const char* text, int32_t option_count,
                             ectally_error* error) {
  return ectally::verdict_call("check", error, [&] {
    return ectally::check_artifact(kind, require_text(text, "check", "text"), option_count);
  });
}

}  // extern "C"
