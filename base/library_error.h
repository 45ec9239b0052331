#pragma once
// The library error. Inside the library it is this exception, carrying the exact report text;
// the exported functions and the command line turn it into the report on standard error and
// the end of the process, the safe calls into a status and a message a person can act on,
// and tests and fuzzers can catch it.

#include <exception>
#include <string>

namespace ectally {

class LibraryError : public std::exception {
 public:
  enum class Kind {
    kInputFormat,    // a character outside the radix-64 alphabet, or left of more than two "="
    kNumberTooBig,   // a radix-64 value of 2^300 or more
    kTooManyDigits,  // a radix-64 text with more than 100 digit positions
    kOutOfSpace,     // memory exhausted
    kEntropy,        // the operating system's entropy source failed
    kInputRead,      // a text argument's source failed before its end
    kNullArgument,   // a text argument that is a null pointer
    kInternal,       // an exception that none of the above describes
  };

  static LibraryError input_format();
  static LibraryError number_too_big();
  static LibraryError too_many_digits();
  // Memory exhausted while `routine` was allocating.
  static LibraryError out_of_space(const std::string& routine);
  static LibraryError entropy_failure();
  static LibraryError input_read();
  // `routine` was given a null pointer for its text argument `argument`.
  static LibraryError null_argument(const std::string& routine, const std::string& argument);
  static LibraryError internal(const std::string& routine);

  Kind kind() const noexcept { return kind_; }
  // The whole report: a line feed, then each line ended by a line feed. Callers and stored
  // logs match on these texts word for word, so they never change.
  const std::string& report() const noexcept { return report_; }
  const char* what() const noexcept override { return report_.c_str(); }

  // Where the error arose, for a person: which argument and token, and what is wrong with it.
  // Empty until the reader that met it says.
  const std::string& where() const noexcept { return where_; }
  void set_where(std::string where) { where_ = std::move(where); }

 private:
  LibraryError(Kind kind, std::string report) : kind_(kind), report_(std::move(report)) {}
  Kind kind_;
  std::string report_;
  std::string where_;
};

// OpenSSL calls made with valid arguments fail only when an allocation fails.
inline void check_alloc(bool ok, const char* routine) {
  if (!ok) throw LibraryError::out_of_space(routine);
}

}  // namespace ectally
