/*
 * Checks that a text is exactly one well-formed artifact of the given kind and answers with a
 * verdict. A secret line takes a path of its own, which needs neither a layout nor a curve. For
 * the other kinds a layout is looked up first, and the text is then read against it on a curve
 * that the caller lends or that is set up for this one call. The pointer form only finds the
 * length and hands on to the view form.
 */
#include "api/artifact_check.h"

#include <optional>
#include <string_view>

#include "base/constant_time.h"
#include "group/group.h"
#include "proof/artifact_text.h"
#include "proof/strict_text.h"

namespace ectally {
namespace {

Verdict invalid(const char* name, const std::string& problem) {
  return {ECTALLY_E_INVALID, std::string(name) + ": " + problem};
}

// The secret line, read in constant time: no branch and no memory index depends on any of its
// characters, only on its length and on the verdict, which are public.
Verdict check_secret_line(std::string_view text) {
  std::uint32_t well_formed = proof::secret_line_mask(text);
  // The mask comes from secret characters, so it is declassified before the code may branch on it.
  ct::declassify(&well_formed, sizeof well_formed);
  if (well_formed == 0)
    return invalid("secret line",
                   "not a secret line: one radix-64 integer of exactly 256 bits, 44 characters, "
                   "and nothing else");
  return {};
}

}  // namespace

CheckContext::CheckContext() : curve(Seeding::at_first_draw) {}

Verdict check_artifact(std::int32_t kind, const char* text, std::int32_t option_count) {
  // The search stops one character past the right length: that is enough for a longer text to come
  // out as too long and be refused.
  const std::size_t length = kind == ECTALLY_SECRET_LINE
                                 ? ct::public_length(text, kSecretLineLength + 1)
                                 : std::string_view(text).size();
  return check_artifact(kind, std::string_view(text, length), option_count);
}

Verdict check_artifact(std::int32_t kind, std::string_view text, std::int32_t option_count,
                       std::vector<Point>* points, const CheckContext* given) {
  if (option_count < 0) return {ECTALLY_E_ARGUMENT, "check: the option count is negative"};
  const auto options = static_cast<std::size_t>(option_count);
  if (kind == ECTALLY_SECRET_LINE) return check_secret_line(text);
  proof::ArtifactForm layout;
  if (!proof::artifact_form(kind, options, layout))
    return {ECTALLY_E_ARGUMENT, "check: unknown artifact kind"};
  // Filled only when no context was given, and only once the kind is known. It lives until the
  // return, so the reference taken from it stays good.
  std::optional<CheckContext> own;
  const CheckContext& context = given != nullptr ? *given : own.emplace();
  const std::string problem = proof::read_in_order(context.curve, text, layout.form, points);
  if (!problem.empty()) return invalid(layout.name, problem);
  return {};
}

}  // namespace ectally
