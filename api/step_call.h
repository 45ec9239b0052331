#pragma once
// The boundary of an election step's C call: a refused step becomes its status and message, and
// a file that fails becomes ECTALLY_E_READ with the system's reason, unless the reason is
// exhausted memory: that is the status of exhausted memory, as everywhere.

#include <cerrno>
#include <new>
#include <utility>

#include "api/safe_call.h"
#include "base/atomic_file.h"
#include "record/record_files.h"
#include "steps/election_proofs.h"

namespace ectally {

template <class Step>
ectally_status step_call(const char* routine, char** result, ectally_error* error, Step&& step) {
  return safe_call(routine, result, error, [&](Text& text) -> Verdict {
    try {
      step(text);
      return {};
    } catch (Refusal& failure) {
      return std::move(failure.verdict);
    } catch (const FileError& failure) {
      if (failure.error() == ENOMEM) throw std::bad_alloc();
      return {ECTALLY_E_READ, failure.what()};
    } catch (const record::FolderError& failure) {
      if (failure.error() == ENOMEM) throw std::bad_alloc();
      return {ECTALLY_E_READ, failure.what()};
    }
  });
}

// A step with no text to hand back.
template <class Step>
ectally_status quiet_step_call(const char* routine, ectally_error* error, Step&& step) {
  char* unused = nullptr;
  const ectally_status status = step_call(routine, &unused, error, [&](Text&) { step(); });
  ectally_free(unused);
  return status;
}

}  // namespace ectally
