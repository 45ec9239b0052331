#pragma once
// What a safe call or a check concludes: a status and, when it is not ECTALLY_OK, a message
// for a person.

#include <string>

#include "ectally_safe.h"

namespace ectally {

struct Verdict {
  ectally_status status = ECTALLY_OK;
  std::string message;
};

}  // namespace ectally
