/*
 * Writes and reads the text of version-2 bit proofs. Reading takes groups of 11 tokens, one group
 * per option and a last one for the sum, either from a text of its own or from inside a longer
 * token list.
 */
#include "proof/ballot_proof_text_v2.h"

#include "group/point_codec.h"
#include "proof/strict_text.h"

namespace ectally::proof {

void append_bit_proof_v2(Text& out, const Curve& curve, const BitProof& bit) {
  for (const Point* commitment : {&bit.a0, &bit.b0, &bit.a1, &bit.b1}) {
    if (!out.empty()) out += ' ';
    append_point(out, curve, *commitment);
  }
  // The scalars go out in the order the reader assigns them, c0, s0, s1; a change here must be
  // made there too.
  append_published(out, bit.c0);
  append_published(out, bit.s0);
  append_published(out, bit.s1);
}

std::string read_ballot_proof_v2(const Curve& curve, std::string_view text, std::size_t options,
                                 std::vector<BitProof>& proof) {
  std::vector<std::string_view> tokens;
  std::string problem = split_tokens(text, false, tokens);
  if (!problem.empty()) return problem;
  const std::size_t expected = ballot_proof_tokens_v2(options);
  // The token overload does not compare the count itself, so it is settled before the call.
  if (tokens.size() != expected)
    return std::to_string(tokens.size()) + " tokens where " + std::to_string(expected) + " belong";
  return read_ballot_proof_v2(curve, tokens, 0, options, proof);
}

std::string read_ballot_proof_v2(const Curve& curve, const std::vector<std::string_view>& tokens,
                                 std::size_t first_token, std::size_t options,
                                 std::vector<BitProof>& proof) {
  // After a failure `proof` still holds the groups read before it, so it is meaningful only when
  // the result is empty.
  proof.clear();
  proof.reserve(options + 1);
  std::vector<Point> points;
  std::vector<Scalar> scalars;
  std::string problem;
  for (std::size_t i = 0; i <= options; ++i) {
    // Four points fill the first 8 tokens of a group and three scalars the rest. With 3 options
    // and a proof starting at token 12, the third option's group starts at 34 and its scalars at
    // 42.
    const std::size_t first = first_token + i * kBitProofTokensV2;
    problem = read_points(curve, tokens, first, 4, points);
    if (!problem.empty()) return problem;
    problem = read_scalars(tokens, first + 8, 3, scalars);
    if (!problem.empty()) return problem;
    BitProof& bit = proof.emplace_back(curve);
    bit.a0 = points[0];
    bit.b0 = points[1];
    bit.a1 = points[2];
    bit.b1 = points[3];
    bit.c0 = scalars[0];
    bit.s0 = scalars[1];
    bit.s1 = scalars[2];
  }
  return "";
}

}  // namespace ectally::proof
