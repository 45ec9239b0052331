#pragma once
// How a safe call runs: the operation returns its text or throws, and the boundary turns every
// exception into a status and a message, handing the result over only when the call succeeded.

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "api/result_text.h"
#include "api/verdict.h"
#include "base/library_error.h"
#include "base/text.h"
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

inline void fill(ectally_error* error, ectally_status status, const std::string& message) {
  if (error == nullptr) return;
  error->status = status;
  const std::size_t size = std::min(message.size(), sizeof error->message - 1);
  std::memcpy(error->message, message.data(), size);
  error->message[size] = '\0';
}

// Runs one safe call: `operation` returns the result text or throws. Nothing escapes, and the
// result is handed over only when the whole call has succeeded (or, for a tally, when its
// counts are complete).
template <class Operation>
ectally_status safe_call(const char* routine, char** result, ectally_error* error,
                         Operation&& operation) {
  fill(error, ECTALLY_OK, "");
  if (result == nullptr) {
    fill(error, ECTALLY_E_NULL_ARGUMENT, std::string(routine) + ": result is NULL");
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *result = nullptr;
  Failure failure{ECTALLY_OK, ""};
  try {
    Text text;
    failure = operation(text);
    if (failure.status == ECTALLY_OK || failure.status == ECTALLY_E_COUNT_NOT_FOUND)
      *result = toCharStr(text);
  } catch (const LibraryError& library_error) {
    failure.status = status_of(library_error.kind());
    failure.message = library_error.where().empty()
                          ? std::string(routine) + ": " + report_message(library_error)
                          : library_error.where() + " (" + report_message(library_error) + ")";
  } catch (const std::bad_alloc&) {
    failure = {ECTALLY_E_OUT_OF_MEMORY, std::string(routine) + ": Out of space"};
  } catch (const std::length_error&) {
    failure = {ECTALLY_E_OUT_OF_MEMORY, std::string(routine) + ": Out of space"};
  } catch (...) {
    failure = {ECTALLY_E_INTERNAL, std::string(routine) + ": Internal error"};
  }
  fill(error, failure.status, failure.message);
  return failure.status;
}

}  // namespace ectally
