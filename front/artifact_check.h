#pragma once
// Strict validation of one artifact: it must be exactly what the writers produce.

#include <cstddef>
#include <cstdint>

#include "front/verdict.h"

namespace ectally {

// A secret scalar has exactly 256 bits: "A", one of "I" to "P", then 42 digits.
constexpr std::size_t kSecretLineLength = 44;

// ECTALLY_OK when `text` is a well-formed artifact of `kind` for `option_count` options;
// ECTALLY_E_INVALID naming the first wrong token otherwise; ECTALLY_E_ARGUMENT for a kind that
// is no ectally_artifact value or a negative option count. The kind is a plain integer: a host
// may pass any, and only the known ones are ever read as the enumeration.
Verdict check_artifact(std::int32_t kind, const char* text, std::int32_t option_count);

}  // namespace ectally
