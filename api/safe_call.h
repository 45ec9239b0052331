#pragma once
// How a safe call runs: the operation returns its text or throws, and the boundary turns every
// exception into a status and a message, handing the result over only when the call succeeded.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "api/result_text.h"
#include "base/library_error.h"
#include "base/text.h"
#include "base/verdict.h"
#include "ectally_safe.h"

namespace ectally {

using Failure = Verdict;

inline ectally_status status_of(LibraryError::Kind kind) {
  switch (kind) {
    case LibraryError::Kind::kInputFormat:
      return ECTALLY_E_INPUT_FORMAT;
    case LibraryError::Kind::kNumberTooBig:
      return ECTALLY_E_NUMBER_TOO_BIG;
    case LibraryError::Kind::kTooManyDigits:
      return ECTALLY_E_TOO_MANY_DIGITS;
    case LibraryError::Kind::kOutOfSpace:
      return ECTALLY_E_OUT_OF_MEMORY;
    case LibraryError::Kind::kEntropy:
      return ECTALLY_E_ENTROPY;
    case LibraryError::Kind::kInputRead:
      return ECTALLY_E_READ;
    case LibraryError::Kind::kNullArgument:
      return ECTALLY_E_NULL_ARGUMENT;
    case LibraryError::Kind::kInternal:
      return ECTALLY_E_INTERNAL;
  }
  return ECTALLY_E_INTERNAL;
}

// The last line of a report, which says what happened: "Input format error" and so on.
inline std::string report_message(const LibraryError& error) {
  std::string report = error.report();
  if (!report.empty() && report.back() == '\n') report.pop_back();
  return report.substr(report.rfind('\n') + 1);
}

// Copies the message's parts, cut to the room there is: no allocation, so that a boundary can
// report even when memory has run out.
inline void fill(ectally_error* error, ectally_status status,
                 std::initializer_list<std::string_view> parts) noexcept {
  if (error == nullptr) return;
  error->status = status;
  std::size_t size = 0;
  for (const std::string_view part : parts) {
    const std::size_t take = std::min(part.size(), sizeof error->message - 1 - size);
    std::memcpy(error->message + size, part.data(), take);
    size += take;
  }
  error->message[size] = '\0';
}

inline void fill(ectally_error* error, ectally_status status, std::string_view message) noexcept {
  fill(error, status, std::initializer_list<std::string_view>{message});
}

// The message of a library error, or, when memory runs out while it is written, the status of
// exhausted memory.
inline ectally_status fill_library_error(ectally_error* error, const char* routine,
                                         const LibraryError& library_error) noexcept {
  const ectally_status status = status_of(library_error.kind());
  try {
    fill(error, status,
         library_error.where().empty()
             ? std::string(routine) + ": " + report_message(library_error)
             : library_error.where() + " (" + report_message(library_error) + ")");
    return status;
  } catch (...) {
    fill(error, ECTALLY_E_OUT_OF_MEMORY, {routine, ": Out of space"});
    return ECTALLY_E_OUT_OF_MEMORY;
  }
}

// Runs one safe call: `operation` returns the result text or throws. Nothing escapes, and the
// result is handed over only when the whole call has succeeded (or, for a tally, when its
// counts are complete).
template <class Operation>
ectally_status safe_call(const char* routine, char** result, ectally_error* error,
                         Operation&& operation) noexcept {
  fill(error, ECTALLY_OK, "");
  if (result == nullptr) {
    fill(error, ECTALLY_E_NULL_ARGUMENT, {routine, ": result is NULL"});
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *result = nullptr;
  // Every handler reports without allocating, or inside a try of its own: nothing that runs
  // out of memory here can leave the call.
  try {
    Text text;
    const Failure failure = operation(text);
    if (failure.status == ECTALLY_OK || failure.status == ECTALLY_E_COUNT_NOT_FOUND)
      *result = toCharStr(text);
    fill(error, failure.status, failure.message);
    return failure.status;
  } catch (const LibraryError& library_error) {
    return fill_library_error(error, routine, library_error);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (...) {
    fill(error, ECTALLY_E_INTERNAL, {routine, ": Internal error"});
    return ECTALLY_E_INTERNAL;
  }
  fill(error, ECTALLY_E_OUT_OF_MEMORY, {routine, ": Out of space"});
  return ECTALLY_E_OUT_OF_MEMORY;
}

}  // namespace ectally
