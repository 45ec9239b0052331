#pragma once
// Strict validation of one artifact: it must be exactly what the writers produce.

#include <cstdint>
#include <string_view>
#include <vector>

#include "front/verdict.h"
#include "group/curve.h"
#include "group/openssl_ptr.h"

namespace ectally {

// ECTALLY_OK when `text` is a well-formed artifact of `kind` for `option_count` options;
// ECTALLY_E_INVALID naming the first wrong token otherwise; ECTALLY_E_ARGUMENT for an unknown
// kind or a negative option count. With `points`, a well-formed text's points are left there,
// each decompressed once by the check itself. A caller checking many artifacts gives them one
// `context`, which would otherwise be set up for each.
struct CheckContext {
  CheckContext();
  Curve curve;
  BnPtr p;
};
Verdict check_artifact(ectally_artifact kind, std::string_view text, std::int32_t option_count,
                       std::vector<Point>* points = nullptr, const CheckContext* context = nullptr);

}  // namespace ectally
