#pragma once
// The end of the process for a library error: the report on standard error, nothing on
// standard output, exit status 2.

#include <cstdio>
#include <exception>
#include <new>

#include "group/library_error.h"

namespace ectally {

[[noreturn]] void stop_process(const LibraryError& error);

// Runs one operation call at the edge of the library, where a library error or exhausted
// memory becomes the error stop.
template <class Operation>
auto at_boundary(const char* routine, Operation&& operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const LibraryError& error) {
    stop_process(error);
  } catch (const std::bad_alloc&) {
    stop_process(LibraryError::out_of_space(routine));
  }
}

}  // namespace ectally
