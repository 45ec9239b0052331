#pragma once
// How a step stops: a refusal with its status and one line naming the file, line and token,
// which the boundary of the call hands back.

#include <new>
#include <string>
#include <utility>

#include "base/library_error.h"
#include "base/verdict.h"

namespace ectally::steps {

// Exhausted memory and a failed entropy source are no judgement of the record or of what a
// host hands in: they leave as themselves, so that no step that catches a refusal can take
// them for one.
[[noreturn]] inline void refuse(ectally_status status, std::string message) {
  if (status == ECTALLY_E_OUT_OF_MEMORY) throw std::bad_alloc();
  if (status == ECTALLY_E_ENTROPY) throw LibraryError::entropy_failure();
  throw Refusal{{status, std::move(message)}};
}

}  // namespace ectally::steps
