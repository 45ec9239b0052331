#pragma once
// Version 2 of the proofs. The same statements as version 1 (proof/proofs.h), with three
// bindings added: every challenge names the election id first; the key share and partial
// decryption proofs name the trustee's index K, so a copy of one trustee's key or partial
// decryption fails as another trustee's; every option's proof names the SHA-256 of its whole
// ballot text, so an option proof lifted from another ballot fails. A ballot proof carries its
// commitments (proof/ballot_proof_text_v2.h), so its equations can be checked in batches.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "group/curve.h"
#include "proof/proof_steps.h"
#include "proof/proofs.h"

namespace ectally::proof {

inline constexpr char kKeyTagV2[] = "ectally-key-2";
inline constexpr char kKeyExponentsTagV2[] = "ectally-key2-2";
inline constexpr char kOptionTagV2[] = "ectally-option-2";
inline constexpr char kSumTagV2[] = "ectally-sum-2";
inline constexpr char kPartialTagV2[] = "ectally-partial-2";

// keygen's key share and its proof for trustee `trustee` (from 1) of the election `id`.
ProvedText keygen_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                                std::size_t trustee);
// "" when the proof ("c s c' s'") holds for trustee `trustee`'s public line; otherwise what fails.
std::string verify_key_proof_v2(const Curve& curve, const Election& election, std::string_view id,
                                std::size_t trustee, const std::vector<Point>& public_line,
                                const std::vector<Scalar>& proof);

// enc's ballot for `choice` and its version-2 proof; the choice steers no branch and no index.
ProvedText enc_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                             std::int32_t choice);

// The version-2 ballot proof of the pairs of every option, given each r and m as a mask (all
// ones for 1, 0 for 0), for the ballot text `ballot_text`. What enc_with_proof_v2 proves
// with; a pair whose m is neither gets a proof that fails.
Text prove_ballot_v2(Curve& curve, const Election& election, std::string_view id,
                     std::string_view ballot_text, const std::vector<Point>& pairs,
                     const std::vector<Scalar>& randomness,
                     const std::vector<std::uint32_t>& marks);
// The same with the tables of g and Y that the ballot's encryption made.
Text prove_ballot_v2(Curve& curve, const Election& election, const SecretBases& bases,
                     std::string_view id, std::string_view ballot_text,
                     const std::vector<Point>& pairs, const std::vector<Scalar>& randomness,
                     const std::vector<std::uint32_t>& marks);

// The challenge of option `option` (from 1) of a ballot whose text hashes to `ballot_digest`,
// or of the options' sum when `option` is 0, for the pair (C1, C2) and the bit proof's
// commitments.
Scalar bit_challenge_v2(const Curve& curve, const Text& context, std::string_view ballot_digest,
                        std::size_t option, const Point& c1, const Point& c2, const BitProof& bit);
// The same with the pair and the four commitments as the texts a strict reading accepted,
// "x1 p1 x2 p2" and "x1 p1 ... x4 p4": canonical, so each is the text its points are written
// as, and hashed as it was read.
Scalar bit_challenge_v2(const Curve& curve, const Text& context, std::string_view ballot_digest,
                        std::size_t option, std::string_view pair_text,
                        std::string_view commitments_text);
// The items every ballot challenge of the election begins with: id, g, h, Y, n.
Text ballot_context_v2(const Curve& curve, const Election& election, std::string_view id);

// "" when the proof holds for the ballot (its text and its 2n points); otherwise the option
// that fails. Fills each bit proof's c1.
std::string verify_ballot_proof_v2(const Curve& curve, const Election& election,
                                   std::string_view id, std::string_view ballot_text,
                                   const std::vector<Point>& ballot, std::vector<BitProof>& proof);
// The same with the wide tables of g and Y that one verifier makes once for the election.
std::string verify_ballot_proof_v2(const Curve& curve, const Election& election,
                                   const BallotBases& bases, std::string_view id,
                                   std::string_view ballot_text, const std::vector<Point>& ballot,
                                   std::vector<BitProof>& proof);

// dec's partial decryption by trustee `trustee` with the secret x1, and its version-2 proof.
ProvedText dec_with_proof_v2(Curve& curve, const Election& election, std::string_view id,
                             std::size_t trustee, const SecretScalar& secret,
                             const std::vector<Point>& aggregate);
// "" when the proof holds for trustee `trustee` with A1; otherwise the option that fails.
std::string verify_partial_proof_v2(const Curve& curve, const Election& election,
                                    std::string_view id, std::size_t trustee, const Point& a1,
                                    const std::vector<Point>& aggregate,
                                    const std::vector<Point>& partial,
                                    const std::vector<Scalar>& proof);

}  // namespace ectally::proof
