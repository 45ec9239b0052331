#pragma once
// Strict validation of one artifact: it must be exactly what the writers produce.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/verdict.h"
#include "group/curve.h"
#include "proof/strict_text.h"

namespace ectally {

using proof::kSecretLineLength;

// ECTALLY_OK when `text` is a well-formed artifact of `kind` for `option_count` options;
// ECTALLY_E_INVALID naming the first wrong token otherwise; ECTALLY_E_ARGUMENT for a kind that
// is no ectally_artifact value or a negative option count. The kind is a plain integer: a host
// may pass any, and only the known ones are ever read as the enumeration. With `points`, a
// well-formed text's points are left there, each decompressed once by the check itself. A
// caller checking many artifacts gives them one `context`, which would otherwise be set up for
// each. A secret line must come with a length found without a branch on its characters.
struct CheckContext {
  CheckContext();
  Curve curve;
};
Verdict check_artifact(std::int32_t kind, std::string_view text, std::int32_t option_count,
                       std::vector<Point>* points = nullptr, const CheckContext* context = nullptr);
// The same for a NUL-terminated text, whose end is found in constant time for a secret line.
Verdict check_artifact(std::int32_t kind, const char* text, std::int32_t option_count);

}  // namespace ectally
