#pragma once
// The end of the process for a library error: the report on standard error, nothing on
// standard output, exit status 2.

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "base/library_error.h"

namespace ectally {

[[noreturn]] void stop_process(const std::string& report);
// The "Out of space" report of `routine`, written without allocating.
[[noreturn]] void stop_out_of_space(const char* routine) noexcept;

// Runs one operation call at the edge of the library, where a library error, exhausted memory
// or any other exception becomes the error stop: nothing escapes into the host. The process
// ends after the handler has left, so that the exception and everything the call held are
// released first. With `name_token`, a report of a malformed token is followed by one line that
// names the argument and the token.
template <class Operation>
auto at_boundary(const char* routine, Operation&& operation, bool name_token = false)
    -> decltype(operation()) {
  std::string report;
  bool out_of_space = false;
  // The report is made inside a try of its own: memory that runs out while it is written ends
  // the process with the "Out of space" report, never an exception out of the call.
  try {
    try {
      return operation();
    } catch (const LibraryError& error) {
      report = error.report();
      const auto kind = error.kind();
      const bool of_a_token = kind == LibraryError::Kind::kInputFormat ||
                              kind == LibraryError::Kind::kNumberTooBig ||
                              kind == LibraryError::Kind::kTooManyDigits;
      if (name_token && of_a_token && !error.where().empty())
        report += "ectally: " + error.where() + "\n";
    } catch (const std::bad_alloc&) {
      out_of_space = true;
    } catch (const std::length_error&) {
      out_of_space = true;
    } catch (...) {
      report = LibraryError::internal(routine).report();
    }
  } catch (...) {
    out_of_space = true;
  }
  if (out_of_space) stop_out_of_space(routine);
  stop_process(report);
}

}  // namespace ectally
