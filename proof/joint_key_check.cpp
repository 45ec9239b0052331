/*
 * Checks trustees' public lines against their key proofs and combines them into the joint key. The
 * checks run in stages, and the first failure returns its own Verdict: line counts, then each
 * line's form and proof, then repeated keys. Only after these does combpk read the same text
 * afresh through token streams. The line helpers return views into the caller's text, which must
 * outlive them.
 */
#include "proof/joint_key_check.h"

#include <map>

#include "election/operations.h"
#include "group/byte_source.h"
#include "group/token_stream.h"
#include "proof/artifact_text.h"
#include "proof/result_check.h"

namespace ectally::proof {

Verdict failed_proof(const std::string& what, const std::string& problem) {
  if (problem.empty()) return {};
  return {ECTALLY_E_PROOF, what + ": " + problem};
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a final line feed `end` is npos and substr takes the rest. An empty line in the
    // middle counts as a line, but "a\n" gives just "a", and an empty text gives none.
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view first_pair(std::string_view line) {
  const std::size_t space = line.find(' ');
  // Cuts at the second space: "x y z" gives "x y". With fewer than two spaces the whole line comes
  // back.
  return space == std::string_view::npos ? line : line.substr(0, line.find(' ', space + 1));
}

Verdict checked_joint_key(const Curve& curve, const char* params, const char* public_lines,
                          const char* key_proofs, Text& text, const KeyProofCheck& verify) {
  const auto lines = lines_of(public_lines);
  const auto proofs = lines_of(key_proofs);
  // Tested before the counts are compared, since no lines and no proofs would agree at zero.
  if (lines.empty()) return {ECTALLY_E_INVALID, "combpk: no public line"};
  if (proofs.size() != lines.size()) {
    return {ECTALLY_E_INVALID, "combpk: " + std::to_string(lines.size()) + " public lines but " +
                                   std::to_string(proofs.size()) + " key proofs"};
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = "public line " + std::to_string(i + 1);
    const std::string line(lines[i]);
    ArtifactForm form;
    artifact_form(ECTALLY_PUBLIC_LINE, 0, form);
    std::vector<Point> points;
    const std::string problem = read_in_order(curve, line, form.form, &points);
    if (!problem.empty()) return {ECTALLY_E_INVALID, name + ": " + form.name + ": " + problem};
    const auto scalars =
        proof_scalars(proofs[i], kKeyProofScalars, ("key proof " + std::to_string(i + 1)).c_str());
    Verdict verdict =
        failed_proof(name + ": its key proof does not hold", verify(i + 1, points, scalars));
    // Stops at the first bad line, so the report names the lowest-numbered one.
    if (verdict.status != ECTALLY_OK) return verdict;
  }
  // A copy of one trustee's line would leave that trustee alone holding the joint key's
  // secret. Version 1's key proofs do not name the trustee, so the copy's proof holds too;
  // version 2's do, yet no A1 may repeat either way.
  std::map<std::string_view, std::size_t> by_a1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto [at, first] = by_a1.emplace(first_pair(lines[i]), i);
    if (first) continue;
    const std::size_t j = at->second;
    return {ECTALLY_E_PROOF, "public line " + std::to_string(i + 1) + ": the same " +
                                 (lines[j] == lines[i] ? "public line" : "A1") +
                                 " as public line " + std::to_string(j + 1) +
                                 ": a copy of that trustee's key"};
  }
  TextSource params_source(params);
  TokenStream params_stream(params_source, "params");
  TextSource lines_source(public_lines);
  TokenStream lines_stream(lines_source, "public_lines");
  // `text` is first written here; the earlier returns leave it as the caller passed it.
  text = combpk(params_stream, lines_stream, Seeding::at_first_draw);
  return without_infinity(text, PointNames::kJointKey);
}

}  // namespace ectally::proof
