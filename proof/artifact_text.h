#pragma once
// The artifacts of points an election's calls and steps read, each in its writers' form and
// named as a host names it, and the proofs' scalars: one reader for the safe calls and the
// steps, so that both refuse a text in the same words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/verdict.h"
#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/strict_text.h"

namespace ectally::proof {

// The name and form of an artifact of points (ectally_artifact, not the secret line) for
// `option_count` options; false for any other kind.
struct ArtifactForm {
  const char* name = nullptr;
  TextForm form;
};
bool artifact_form(std::int32_t kind, std::size_t option_count, ArtifactForm& out);

// The points of an artifact of `kind`, read in order; a fault is a Refusal
// (ECTALLY_E_INVALID) naming the artifact and the token.
std::vector<Point> artifact_points(const Curve& curve, std::int32_t kind, std::string_view text,
                                   std::size_t option_count);

// The election named by the params and, when given, the joint key.
Election read_election(const Curve& curve, std::string_view params, const std::string_view* joint,
                       std::size_t option_count);

// A proof's scalars read strictly; a Refusal (ECTALLY_E_INVALID) naming `name` and the token.
std::vector<Scalar> proof_scalars(std::string_view text, std::size_t count, const char* name);

}  // namespace ectally::proof
