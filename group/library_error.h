#pragma once
// The library error stop. Inside the library it is this exception, carrying the exact report
// text; the exported functions and the command line turn it into the report on standard error
// and the end of the process, while tests and fuzzers can catch it.

#include <exception>
#include <string>

namespace ectally {

class LibraryError : public std::exception {
 public:
  // A character outside the radix-64 alphabet, or a digit to the right of more than two "=".
  static LibraryError input_format();
  // A radix-64 text whose value is 2^300 or more.
  static LibraryError number_too_big();
  // A radix-64 text with more than 100 digit positions.
  static LibraryError too_many_digits();
  // Memory exhausted while `routine` was allocating.
  static LibraryError out_of_space(const std::string& routine);
  // The random generator could not be seeded from the operating system.
  static LibraryError entropy_failure();
  // A text argument's source failed for a reason other than a clean end of input.
  static LibraryError input_read();

  // The whole report: a line feed, then each line ended by a line feed.
  const std::string& report() const noexcept { return report_; }
  const char* what() const noexcept override { return report_.c_str(); }

 private:
  explicit LibraryError(std::string report) : report_(std::move(report)) {}
  std::string report_;
};

// OpenSSL calls made with valid arguments fail only when an allocation fails.
inline void check_alloc(bool ok, const char* routine) {
  if (!ok) throw LibraryError::out_of_space(routine);
}

}  // namespace ectally
