#pragma once
// The edge of every exported call: one catch ladder (run_at_edge), whose faults become a
// status and a message on the own face (safe_call and the calls built on it) or the report of
// the error stop on the exact face (api/error_stop.h). A result is handed over only when the
// call succeeded.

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

// The one edge of every exported call, of both faces: `operation` runs, and whatever stops it
// reaches exactly one handler of `faults` (a library error, exhausted memory, anything else),
// inside the catch, so that nothing escapes into the host. A handler that runs out of memory
// itself ends in `faults.out_of_space()`, which must not allocate. True when the operation ran
// through.
template <class Operation, class Faults>
bool run_at_edge(Operation&& operation, Faults& faults) noexcept {
  try {
    try {
      operation();
      return true;
    } catch (const LibraryError& library_error) {
      faults.library_error(library_error);
    } catch (const std::bad_alloc&) {
      faults.out_of_space();
    } catch (const std::length_error&) {
      faults.out_of_space();
    } catch (...) {
      faults.internal();
    }
  } catch (...) {
    faults.out_of_space();
  }
  return false;
}

// The faults of the own face: each becomes a status and a message, written without
// allocating or inside a try of its own.
struct StatusFaults {
  const char* routine;
  ectally_error* error;
  ectally_status status = ECTALLY_E_INTERNAL;

  void library_error(const LibraryError& library_error) noexcept {
    status = fill_library_error(error, routine, library_error);
  }
  void out_of_space() noexcept {
    status = ECTALLY_E_OUT_OF_MEMORY;
    fill(error, status, {routine, ": Out of space"});
  }
  void internal() noexcept {
    status = ECTALLY_E_INTERNAL;
    fill(error, status, {routine, ": Internal error"});
  }
};

// Runs a call's body: a refusal is its verdict.
template <class Body>
Verdict refusing(Body&& body) {
  try {
    return body();
  } catch (Refusal& refusal) {
    return std::move(refusal.verdict);
  }
}

// Runs one safe call: `operation` returns its verdict, its text left in the Text it is given,
// or throws. The result is handed over only when the whole call has succeeded (or, for a
// tally, when its counts are complete).
template <class Operation>
ectally_status safe_call(const char* routine, char** result, ectally_error* error,
                         Operation&& operation) noexcept {
  fill(error, ECTALLY_OK, "");
  if (result == nullptr) {
    fill(error, ECTALLY_E_NULL_ARGUMENT, {routine, ": result is NULL"});
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *result = nullptr;
  StatusFaults faults{routine, error};
  ectally_status status = ECTALLY_OK;
  const bool ran = run_at_edge(
      [&] {
        Text text;
        const Verdict verdict = operation(text);
        if (verdict.status == ECTALLY_OK || verdict.status == ECTALLY_E_COUNT_NOT_FOUND)
          *result = to_c_text(text);
        fill(error, verdict.status, verdict.message);
        status = verdict.status;
      },
      faults);
  return ran ? status : faults.status;
}

// A safe call with two results, such as a ballot and its proof: both are handed over, or
// neither. `operation` fills both texts; a refusal is its verdict.
template <class Operation>
ectally_status safe_call_pair(const char* routine, char** first, char** second,
                              const char* second_name, ectally_error* error,
                              Operation&& operation) noexcept {
  if (second == nullptr) {
    if (first != nullptr) *first = nullptr;
    fill(error, ECTALLY_E_NULL_ARGUMENT, {routine, ": ", second_name, " is NULL"});
    return ECTALLY_E_NULL_ARGUMENT;
  }
  *second = nullptr;
  char* copy = nullptr;
  const ectally_status status = safe_call(routine, first, error, [&](Text& text) {
    Text second_text;
    const Verdict verdict = refusing([&] { return operation(text, second_text); });
    if (verdict.status == ECTALLY_OK) copy = to_c_text(second_text);
    return verdict;
  });
  // The first result could not be handed over after the second was copied: that copy goes.
  if (status != ECTALLY_OK) {
    ectally_free(copy);
    return status;
  }
  *second = copy;
  return status;
}

// A call whose only answer is its status; a refusal is its verdict.
template <class Check>
ectally_status verdict_call(const char* routine, ectally_error* error, Check&& check) noexcept {
  char* unused = nullptr;
  const ectally_status status =
      safe_call(routine, &unused, error, [&](Text&) { return refusing(check); });
  ectally_free(unused);
  return status;
}

}  // namespace ectally
