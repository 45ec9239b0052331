#pragma once
// The text of a version-2 ballot proof: for each option, then for the sum of the options,
// "a0 b0 a1 b1 c0 s0 s1": the four commitments as point token pairs, then three scalars. The
// commitments travel in the text (rather than being recomputed from challenges and responses)
// so that a verifier can check many ballots' equations at once.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "group/curve.h"
#include "proof/proof_steps.h"

namespace ectally::proof {

inline constexpr std::size_t kBitProofTokensV2 = 11;
inline std::size_t ballot_proof_tokens_v2(std::size_t options) {
  return kBitProofTokensV2 * (options + 1);
}

// Appends one bit proof's seven items, after one space unless `out` is empty; c1 is left out.
void append_bit_proof_v2(Text& out, const Curve& curve, const BitProof& bit);

// Reads a whole version-2 ballot proof of `options` options strictly: "" or the problem,
// naming the token by its position from 1. Each BitProof's c1 is left zero: the verifier
// derives it from the challenge.
std::string read_ballot_proof_v2(const Curve& curve, std::string_view text, std::size_t options,
                                 std::vector<BitProof>& proof);
// The same from tokens[first], tokens[first + 1], ...: a record's ballot line holds the ballot's
// tokens, then its proof's.
std::string read_ballot_proof_v2(const Curve& curve, const std::vector<std::string_view>& tokens,
                                 std::size_t first, std::size_t options,
                                 std::vector<BitProof>& proof);

}  // namespace ectally::proof
