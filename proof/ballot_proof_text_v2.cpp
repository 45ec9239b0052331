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

namespace {

// A bit proof of its four commitments and three scalars, as the text gives them.
BitProof bit_proof(const Point* commitments, const std::vector<Scalar>& scalars) {
  BitProof bit;
  bit.a0 = commitments[0];
  bit.b0 = commitments[1];
  bit.a1 = commitments[2];
  bit.b1 = commitments[3];
  bit.c0 = scalars[0];
  bit.s0 = scalars[1];
  bit.s1 = scalars[2];
  return bit;
}

// The proof read bit proof by bit proof, as its tokens stand: the first fault in the text is the
// one named.
std::string read_in_order(const Curve& curve, const std::vector<std::string_view>& tokens,
                          std::size_t first_token, std::size_t options,
                          std::vector<BitProof>& proof) {
  proof.clear();
  proof.reserve(options + 1);
  std::vector<Point> points;
  std::vector<Scalar> scalars;
  std::string problem;
  for (std::size_t i = 0; i <= options; ++i) {
    const std::size_t first = first_token + i * kBitProofTokensV2;
    problem = read_points(curve, tokens, first, 4, points);
    if (!problem.empty()) return problem;
    problem = read_scalars(tokens, first + 8, 3, scalars);
    if (!problem.empty()) return problem;
    proof.push_back(bit_proof(&points[0], scalars));
  }
  return "";
}

}  // namespace

std::string read_ballot_proof_v2(const Curve& curve, const std::vector<std::string_view>& tokens,
                                 std::size_t first_token, std::size_t options,
                                 std::vector<BitProof>& proof) {
  // All the commitments are decompressed together, their square roots taken in full groups
  // side by side rather than four at a time; a proof with any fault is read again in order,
  // for the name of its first.
  std::vector<std::string_view> commitment_tokens;
  commitment_tokens.reserve(8 * (options + 1));
  for (std::size_t i = 0; i <= options; ++i) {
    const std::size_t first = first_token + i * kBitProofTokensV2;
    for (std::size_t t = 0; t < 8; ++t) commitment_tokens.push_back(tokens.at(first + t));
  }
  std::vector<Point> points;
  std::vector<Scalar> scalars;
  bool clean = read_points(curve, commitment_tokens, 0, 4 * (options + 1), points).empty();
  proof.clear();
  proof.reserve(options + 1);
  for (std::size_t i = 0; clean && i <= options; ++i) {
    clean = read_scalars(tokens, first_token + i * kBitProofTokensV2 + 8, 3, scalars).empty();
    if (!clean) break;
    proof.push_back(bit_proof(&points[4 * i], scalars));
  }
  if (clean) return "";
  return read_in_order(curve, tokens, first_token, options, proof);
}

}  // namespace ectally::proof
