#pragma once
// The arguments of a call at the C boundary: each text read in place as a token stream of its
// own, named for error messages (a null pointer is the caller's mistake), and its options.

#include <limits>
#include <string>
#include <string_view>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/verdict.h"
#include "group/byte_source.h"
#include "group/token_stream.h"

namespace ectally {

// Throws the null-argument error of `routine` when `text` is null.
inline const char* require_text(const char* text, const char* routine, const char* argument) {
  if (text == nullptr) throw LibraryError::null_argument(routine, argument);
  return text;
}

// A secret text as a view, its length found without a branch on any of its characters.
inline std::string_view secret_text(const char* text) {
  return {text, ct::public_length(text, std::numeric_limits<std::size_t>::max())};
}

// A call's options: the host's struct, whose first field is its size, or `defaults` for NULL.
// A size that this library does not know is refused: reading the struct as one of another size
// would read fields the host never wrote, or miss some it did.
template <class Options>
Options options_or_defaults(const Options* given, const Options& defaults, const char* routine) {
  if (given == nullptr) return defaults;
  if (given->size != sizeof(Options)) {
    throw Refusal{{ECTALLY_E_ARGUMENT, std::string(routine) + ": options: a size of " +
                                           std::to_string(given->size) +
                                           " bytes, which this library does not know"}};
  }
  return *given;
}

// A caller's text read as a token stream, in place: the text is only read, never copied.
class TextTokens {
 public:
  TextTokens(const char* text, const char* argument) : source_(text), tokens_(source_, argument) {}
  operator TokenStream&() { return tokens_; }

 private:
  TextSource source_;
  TokenStream tokens_;
};

}  // namespace ectally
