#pragma once
// What a call, a check or an election step concludes: a status and, when it is not ECTALLY_OK,
// one line for a person naming the file, the line and the token. A refusal carries its verdict
// from wherever the reading stops to the boundary of the call; it is the one refusal type of
// every layer.

#include <string>

#include "ectally_safe.h"

namespace ectally {

struct Verdict {
  ectally_status status = ECTALLY_OK;
  std::string message;
};

// Thrown where a call or a step cannot go on; the boundary returns its verdict.
struct Refusal {
  Verdict verdict;
};

}  // namespace ectally
