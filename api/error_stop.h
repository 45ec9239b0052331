#pragma once
// The end of the process for a library error: the report on standard error, nothing on
// standard output, exit status 2.

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "api/safe_call.h"
#include "base/library_error.h"

namespace ectally {

[[noreturn]] void stop_process(const std::string& report);
// The "Out of space" report of `routine`, written without allocating.
[[noreturn]] void stop_out_of_space(const char* routine) noexcept;

// The faults of the exact face: each leaves the report to stop with.
struct StopFaults {
  const char* routine;
  bool name_token;
  std::string report;
  bool ran_out_of_space = false;

  void library_error(const LibraryError& error) {
    report = error.report();
    const auto kind = error.kind();
    const bool of_a_token = kind == LibraryError::Kind::kInputFormat ||
                            kind == LibraryError::Kind::kNumberTooBig ||
                            kind == LibraryError::Kind::kTooManyDigits;
    if (name_token && of_a_token && !error.where().empty())
      report += "ectally: " + error.where() + "\n";
  }
  void out_of_space() noexcept { ran_out_of_space = true; }
  void internal() { report = LibraryError::internal(routine).report(); }
};

// Runs one operation call at the edge of the library, where a library error, exhausted memory
// or any other exception becomes the error stop: nothing escapes into the host. The process
// ends after the handler has left, so that the exception and everything the call held are
// released first. With `name_token`, a report of a malformed token is followed by one line that
// names the argument and the token. A report that runs out of memory while it is written ends
// the process with the "Out of space" report.
template <class Operation>
auto at_boundary(const char* routine, Operation&& operation, bool name_token = false)
    -> decltype(operation()) {
  std::optional<decltype(operation())> value;
  StopFaults faults{routine, name_token, {}};
  if (run_at_edge([&] { value.emplace(operation()); }, faults)) return std::move(*value);
  if (faults.ran_out_of_space) stop_out_of_space(routine);
  stop_process(faults.report);
}

}  // namespace ectally
