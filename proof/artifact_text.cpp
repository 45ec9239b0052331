/*
 * Turns the texts of election artifacts into curve points and scalars for the proof code. A table
 * of forms by kind drives one point reader, and the election's parameters and joint key are read
 * through it. The readers report a fault as a non-empty string, which becomes a thrown Refusal
 * that starts with the artifact's name.
 */
#include "proof/artifact_text.h"

#include "ectally_safe.h"

namespace ectally::proof {

// The first number counts points, each written as two tokens: a ballot of 3 options is 6 points,
// 12 tokens. A secret line holds no points, so it gets false like an unknown kind, with `out`
// untouched.
bool artifact_form(std::int32_t kind, std::size_t option_count, ArtifactForm& out) {
  switch (kind) {
    case ECTALLY_PARAMS:
      out = {"params", {2, 0, false, true}};
      return true;
    case ECTALLY_PUBLIC_LINE:
      out = {"public line", {3, 0, false, false}};
      return true;
    case ECTALLY_JOINT_KEY:
      out = {"joint key", {3, 0, false, false}};
      return true;
    case ECTALLY_BALLOT:
      out = {"ballot", {2 * option_count, 0, false, false}};
      return true;
    case ECTALLY_AGGREGATE:
      out = {"aggregate", {2 * option_count, 0, false, false}};
      return true;
    case ECTALLY_PARTIAL:
      out = {"partial decryption", {option_count, 0, true, false}};
      return true;
    default:
      return false;
  }
}

std::vector<Point> artifact_points(const Curve& curve, std::int32_t kind, std::string_view text,
                                   std::size_t option_count) {
  ArtifactForm layout;
  if (!artifact_form(kind, option_count, layout))
    throw Refusal{{ECTALLY_E_ARGUMENT, "check: unknown artifact kind"}};
  std::vector<Point> points;
  const std::string problem = read_in_order(curve, text, layout.form, &points);
  if (!problem.empty())
    throw Refusal{{ECTALLY_E_INVALID, std::string(layout.name) + ": " + problem}};
  return points;
}

Election read_election(const Curve& curve, std::string_view params, const std::string_view* joint,
                       std::size_t option_count) {
  Election election;
  const std::vector<Point> g_h = artifact_points(curve, ECTALLY_PARAMS, params, 0);
  election.g = g_h[0];
  election.h = g_h[1];
  // All three points must read well, though only the first is kept; with a NULL `joint` the field
  // stays as constructed.
  if (joint != nullptr) election.joint = artifact_points(curve, ECTALLY_JOINT_KEY, *joint, 0)[0];
  election.option_count = option_count;
  return election;
}

std::vector<Scalar> proof_scalars(std::string_view text, std::size_t count, const char* name) {
  std::vector<Scalar> scalars;
  const std::string problem = read_scalar_text(text, count, scalars);
  if (!problem.empty()) throw Refusal{{ECTALLY_E_INVALID, std::string(name) + ": " + problem}};
  return scalars;
}

}  // namespace ectally::proof
