/*
 * Encrypts a choice and passes the result to a caller's prover, with one set of tables of g and Y
 * serving both steps. The artifact is complete before the prover runs, because the prover gets a
 * view of its text.
 */
#include "proof/proved_ballot.h"

#include "base/library_error.h"
#include "base/memory.h"
#include "group/point_codec.h"

namespace ectally::proof {

ProvedText enc_with_ballot_proof(Curve& curve, const Election& election, std::int32_t choice,
                                 std::size_t points_per_option, const BallotProver& prove) {
  const std::size_t options = election.option_count;
  if (options == 0) throw LibraryError::internal("enc");
  check_memory(memory_for(options, points_per_option * (kPointFootprint + kMaxPointText + 1)),
               "enc");

  ProvedText out;
  reserve_text(out.artifact, options * 2 * (kMaxPointText + 1), "enc");
  const SecretBases bases(election.g, election.joint);
  EncryptedOptions ballot;
  encrypt_options(curve, election.g, bases, choice, options, ballot);
  append_points(out.artifact, curve, ballot.pairs);

  // Scalars wipe themselves when they go, as the ballot's own r do.
  std::vector<Scalar> randomness;
  randomness.reserve(options);
  for (const SecretScalar& r : ballot.randomness) randomness.push_back(scalar_from_secret(r));
  // The opening holds only references and a view into this function's locals, so a prover must not
  // keep it after returning.
  out.proof = prove(BallotOpening{
      bases, {out.artifact.data(), out.artifact.size()}, ballot.pairs, randomness, ballot.marks});
  return out;
}

}  // namespace ectally::proof
