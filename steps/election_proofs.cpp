/*
 * Makes and checks the key, ballot and partial decryption proofs of an election in the form its
 * record version asks for. election_names ties an election to the proofs object of its version,
 * and the proving and checking functions call through that pointer, so an election must pass
 * through it first. A check reads the texts into points and scalars, hands them to the version's
 * method and turns a problem it returns into a refusal. A proving function looks for a point at
 * infinity before it gives its result out.
 */
#include "steps/election_proofs.h"

#include <cstring>
#include <string_view>

#include "base/constant_time.h"
#include "group/curve.h"
#include "group/radix64.h"
#include "proof/artifact_text.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/election_id.h"
#include "proof/joint_key_check.h"
#include "proof/proofs_v2.h"
#include "proof/result_check.h"
#include "proof/strict_text.h"

namespace ectally::steps {
namespace {

std::size_t options_of(const ElectionNames& election) {
  return static_cast<std::size_t>(election.options);
}

// A missing joint key is passed on as nullptr and not as an empty text, so that "no key yet" stays
// distinct from a key file with nothing in it.
proof::Election points_of(const Curve& curve, const ElectionNames& election,
                          const std::string* joint) {
  const std::string_view joint_text = joint == nullptr ? std::string_view() : *joint;
  return proof::read_election(curve, election.params, joint == nullptr ? nullptr : &joint_text,
                              options_of(election));
}

// The verifying methods return "" for a proof that holds, so any other text becomes a refusal with
// ECTALLY_E_PROOF, prefixed with the kind of proof.
void require_held(const char* what, const std::string& problem) {
  if (!problem.empty()) refuse(ECTALLY_E_PROOF, std::string(what) + ": " + problem);
}

// The election as its key proofs name it: params alone, no option count.
proof::Election key_points(const Curve& curve, const ElectionNames& election) {
  proof::Election points = points_of(curve, election, nullptr);
  // prove_key, check_key and joint_key all take their points from here, so a key is proved and
  // checked over the same election. Clearing the count in only one of them would set the two sides
  // apart.
  points.option_count = 0;
  return points;
}

// Runs `check`; a refusal is named by `what` (a record's file and line) when it is given.
template <class Check>
void naming(const std::string& what, Check&& check) {
  try {
    check();
  } catch (Refusal& refusal) {
    // The bare throw sends on the same refusal, unchanged, when there is no file to name.
    if (what.empty()) throw;
    refuse(refusal.verdict.status, what + ": " + refusal.verdict.message);
  }
}

// A point at infinity in a result is written with an empty x token, which no reader reads back.
void require_finite(const Text& text, proof::PointNames names) {
  const Verdict verdict = proof::without_infinity(text, names);
  if (verdict.status != ECTALLY_OK) refuse(verdict.status, verdict.message);
}

}  // namespace

// The proofs of one record version.
class ElectionProofs {
 public:
  virtual ~ElectionProofs() = default;
  // The trustee's index is passed whatever the version, so that callers need not ask which one
  // they have; version 1 ignores it.
  virtual proof::ProvedText prove_key(Curve& curve, const ElectionNames& election,
                                      const proof::Election& points,
                                      std::int32_t trustee) const = 0;
  // The line and the scalars arrive already read, because a key proof is read the same way in both
  // versions. check_ballot gets the proof as text instead, since one version reads plain scalars
  // from it and the other reads bit proofs.
  virtual std::string verify_key(const Curve& curve, const ElectionNames& election,
                                 const proof::Election& points, std::int32_t trustee,
                                 const std::vector<Point>& line,
                                 const std::vector<proof::Scalar>& scalars) const = 0;
  virtual proof::ProvedText prove_ballot(Curve& curve, const ElectionNames& election,
                                         const proof::Election& points,
                                         std::int32_t choice) const = 0;
  // "" or the problem of the proof's text (ECTALLY_E_INVALID), then of the proof itself.
  virtual std::string check_ballot(const Curve& curve, const ElectionNames& election,
                                   const proof::Election& points, const std::string& ballot,
                                   const std::vector<Point>& pairs, const std::string& proof,
                                   std::string& unread) const = 0;
  virtual proof::ProvedText prove_partial(Curve& curve, const ElectionNames& election,
                                          const proof::Election& points, std::int32_t trustee,
                                          const SecretScalar& secret,
                                          const std::vector<Point>& sums) const = 0;
  // Returns "" when the proof holds. `sums` and `entries` must be read with the same option count,
  // as check_partial does, so that they match up.
  virtual std::string verify_partial(const Curve& curve, const ElectionNames& election,
                                     const proof::Election& points, std::int32_t trustee,
                                     const Point& a1, const std::vector<Point>& sums,
                                     const std::vector<Point>& entries,
                                     const std::vector<proof::Scalar>& scalars) const = 0;
};

namespace {

// Version 1: the challenges name the election's params and key only.
class FirstProofs final : public ElectionProofs {
 public:
  proof::ProvedText prove_key(Curve& curve, const ElectionNames&, const proof::Election& points,
                              std::int32_t) const override {
    return proof::keygen_with_proof(curve, points);
  }
  // Neither the election's names nor the trustee reach the check, so under version 1 the answer is
  // the same whatever index is passed.
  std::string verify_key(const Curve& curve, const ElectionNames&, const proof::Election& points,
                         std::int32_t, const std::vector<Point>& line,
                         const std::vector<proof::Scalar>& scalars) const override {
    return proof::verify_key_proof(curve, points, line, scalars);
  }
  proof::ProvedText prove_ballot(Curve& curve, const ElectionNames&, const proof::Election& points,
                                 std::int32_t choice) const override {
    return proof::enc_with_proof(curve, points, choice);
  }
  std::string check_ballot(const Curve& curve, const ElectionNames& election,
                           const proof::Election& points, const std::string&,
                           const std::vector<Point>& pairs, const std::string& proof,
                           std::string& unread) const override {
    std::vector<proof::Scalar> scalars;
    unread =
        proof::read_scalar_text(proof, proof::ballot_proof_scalars(options_of(election)), scalars);
    // The empty return here does not mean that the proof holds. The caller has to look at `unread`
    // first.
    if (!unread.empty()) return {};
    return proof::verify_ballot_proof(curve, points, pairs, scalars);
  }
  proof::ProvedText prove_partial(Curve& curve, const ElectionNames&, const proof::Election& points,
                                  std::int32_t, const SecretScalar& secret,
                                  const std::vector<Point>& sums) const override {
    return proof::dec_with_proof(curve, points, secret, sums);
  }
  std::string verify_partial(const Curve& curve, const ElectionNames&,
                             const proof::Election& points, std::int32_t, const Point& a1,
                             const std::vector<Point>& sums, const std::vector<Point>& entries,
                             const std::vector<proof::Scalar>& scalars) const override {
    return proof::verify_partial_proof(curve, points, a1, sums, entries, scalars);
  }
};

// Version 2: every challenge names the election id, and a trustee's the trustee's index.
class SecondProofs final : public ElectionProofs {
 public:
  proof::ProvedText prove_key(Curve& curve, const ElectionNames& election,
                              const proof::Election& points, std::int32_t trustee) const override {
    return proof::keygen_with_proof_v2(curve, points, election.election_id,
                                       static_cast<std::size_t>(trustee));
  }
  std::string verify_key(const Curve& curve, const ElectionNames& election,
                         const proof::Election& points, std::int32_t trustee,
                         const std::vector<Point>& line,
                         const std::vector<proof::Scalar>& scalars) const override {
    return proof::verify_key_proof_v2(curve, points, election.election_id,
                                      static_cast<std::size_t>(trustee), line, scalars);
  }
  proof::ProvedText prove_ballot(Curve& curve, const ElectionNames& election,
                                 const proof::Election& points,
                                 std::int32_t choice) const override {
    return proof::enc_with_proof_v2(curve, points, election.election_id, choice);
  }
  // `ballot` and `pairs` have to be the same ballot, once as text and once as points; the free
  // check_ballot sees to that by reading the pairs from this very text.
  std::string check_ballot(const Curve& curve, const ElectionNames& election,
                           const proof::Election& points, const std::string& ballot,
                           const std::vector<Point>& pairs, const std::string& proof,
                           std::string& unread) const override {
    std::vector<proof::BitProof> bits;
    unread = proof::read_ballot_proof_v2(curve, proof, options_of(election), bits);
    // As in version 1, an empty return together with a filled `unread` means the proof was never
    // checked.
    if (!unread.empty()) return {};
    return proof::verify_ballot_proof_v2(curve, points, election.election_id, ballot, pairs, bits);
  }
  proof::ProvedText prove_partial(Curve& curve, const ElectionNames& election,
                                  const proof::Election& points, std::int32_t trustee,
                                  const SecretScalar& secret,
                                  const std::vector<Point>& sums) const override {
    // The index becomes part of the challenge, so a proof made as trustee 2 must also be checked
    // as trustee 2; under another index it does not hold.
    return proof::dec_with_proof_v2(curve, points, election.election_id,
                                    static_cast<std::size_t>(trustee), secret, sums);
  }
  std::string verify_partial(const Curve& curve, const ElectionNames& election,
                             const proof::Election& points, std::int32_t trustee, const Point& a1,
                             const std::vector<Point>& sums, const std::vector<Point>& entries,
                             const std::vector<proof::Scalar>& scalars) const override {
    return proof::verify_partial_proof_v2(curve, points, election.election_id,
                                          static_cast<std::size_t>(trustee), a1, sums, entries,
                                          scalars);
  }
};

// Comparing addresses is enough because a RecordVersion cannot be copied and second() returns the
// same object each time. Whatever is not second() gets version 1's proofs, so a new version needs
// its own line here. The two objects are static, so the pointer election_names stores stays good
// for as long as elections are in use.
const ElectionProofs& proofs_of(const record::RecordVersion& version) {
  static const FirstProofs first;
  static const SecondProofs second;
  if (&version == &record::RecordVersion::second()) return second;
  return first;
}

}  // namespace

ElectionNames election_names(record::Election election) {
  ElectionNames names;
  // Assigning through the base reference fills the record's part of `names` and leaves `proofs`
  // alone, which is set next.
  static_cast<record::Election&>(names) = std::move(election);
  // Reads the version from `names`, because `election` has been moved from by now. The version
  // must not be null.
  names.proofs = &proofs_of(*names.version);
  return names;
}

// The curve lasts only for this call, and the caller goes on with one of its own, as audit_ballot
// does. Pass nullptr for `joint` while the election has no joint key.
proof::Election election_points(const ElectionNames& election, const std::string* joint) {
  const Curve curve(Seeding::at_first_draw);
  return points_of(curve, election, joint);
}

// Gives file names with their contents. The newest version must have a tag, since a std::string
// cannot be made from nullptr. The id is drawn anew on each call, so a record's files should come
// from a single call.
std::vector<std::pair<std::string, std::string>> version_files() {
  return {{record::kVersionFile, record::RecordVersion::newest().tag()},
          {record::kElectionIdFile, proof::draw_election_id()}};
}

Proved prove_key(const ElectionNames& election, std::int32_t trustee) {
  // Proving needs a Curve it may change, so this one is not const; the checks make do with a const
  // one.
  Curve curve;
  const proof::Election points = key_points(curve, election);
  proof::ProvedText proved = election.proofs->prove_key(curve, election, points, trustee);
  // Has to come before the move below, which leaves nothing to look at. It also means that a
  // result its readers would refuse is never returned.
  require_finite(proved.artifact, proof::PointNames::kPublicLine);
  return {std::move(proved.artifact), std::string(proved.proof.c_str())};
}

// The index matters from version 2 on, where the challenge names it. All the work runs inside
// naming(), so a text that cannot be read is reported under `what` just like a proof that fails.
void check_key(const ElectionNames& election, std::int32_t trustee, const std::string& public_line,
               const std::string& proof, const std::string& what) {
  naming(what, [&] {
    const Curve curve(Seeding::at_first_draw);
    const proof::Election points = key_points(curve, election);
    const std::vector<Point> line =
        proof::artifact_points(curve, ECTALLY_PUBLIC_LINE, public_line, 0);
    // The proof's text is read in full before anything is verified, so a malformed one is refused
    // as such and not as a failed proof.
    const std::vector<proof::Scalar> scalars =
        proof::proof_scalars(proof, proof::kKeyProofScalars, "key proof");
    require_held("key proof",
                 election.proofs->verify_key(curve, election, points, trustee, line, scalars));
  });
}

// checked_joint_key goes through the lines and proofs and calls back for the proof check, which
// keeps the version's rule out of it. The callback answers as verify_key does, with "" for a proof
// that holds.
std::string joint_key(const ElectionNames& election, const std::string& public_lines,
                      const std::string& key_proofs) {
  const Curve curve(Seeding::at_first_draw);
  const proof::Election points = key_points(curve, election);
  Text joint;
  const Verdict verdict = proof::checked_joint_key(
      curve, election.params.c_str(), public_lines.c_str(), key_proofs.c_str(), joint,
      [&](std::size_t trustee, const std::vector<Point>& line,
          const std::vector<proof::Scalar>& scalars) {
        return election.proofs->verify_key(curve, election, points,
                                           static_cast<std::int32_t>(trustee), line, scalars);
      });
  // The verdict is tested before `joint` is used, and its own status is passed on, so callers can
  // still tell the kinds of refusal apart.
  if (verdict.status != ECTALLY_OK) refuse(verdict.status, verdict.message);
  return std::string(joint.c_str());
}

// Unlike a key proof, a ballot is proved over points that carry the joint key and the option
// count, so the joint key must exist by now.
Proved prove_ballot(const ElectionNames& election, const std::string& joint, std::int32_t choice) {
  Curve curve;
  const proof::Election points = points_of(curve, election, &joint);
  proof::ProvedText proved = election.proofs->prove_ballot(curve, election, points, choice);
  require_finite(proved.artifact, proof::PointNames::kCiphertexts);
  return {std::move(proved.artifact), std::string(proved.proof.c_str())};
}

// Problems come out in a fixed order: first a ballot that cannot be read, then a proof that cannot
// be read (ECTALLY_E_INVALID), then a proof that does not hold (ECTALLY_E_PROOF). In version 1
// with 2 options, a proof of 11 scalars instead of 4 * 3 = 12 stops at the second.
void check_ballot(const ElectionNames& election, const std::string& joint,
                  const std::string& ballot, const std::string& proof) {
  const Curve curve(Seeding::at_first_draw);
  const proof::Election points = points_of(curve, election, &joint);
  const std::vector<Point> pairs =
      proof::artifact_points(curve, ECTALLY_BALLOT, ballot, options_of(election));
  std::string unread;
  const std::string problem =
      election.proofs->check_ballot(curve, election, points, ballot, pairs, proof, unread);
  // Must stay ahead of require_held: `problem` is empty for an unread proof too, and would pass as
  // one that holds.
  if (!unread.empty()) refuse(ECTALLY_E_INVALID, "ballot proof: " + unread);
  require_held("ballot proof", problem);
}

// Handles a secret, so the line's characters must not steer a branch or an index, and the refusal
// describes the expected form without repeating what was given.
SecretScalar secret_scalar_of(const Text& line) {
  // The view may run one character past the 44 of a secret line, so that secret_line_mask can see
  // whether something follows them.
  const std::string_view text(line.c_str(),
                              ct::public_length(line.c_str(), proof::kSecretLineLength + 1));
  // Only the verdict is looked at: no branch or index depends on the line's characters.
  std::uint32_t well_formed = proof::secret_line_mask(text);
  // The verdict is released just before the branch on it. The refusal would tell the caller that
  // one bit anyway, while the line itself stays secret.
  ct::declassify(&well_formed, sizeof well_formed);
  if (well_formed == 0)
    refuse(ECTALLY_E_INVALID,
           "secret line: not a secret line: one radix-64 integer of exactly 256 bits, 44 "
           "characters, and nothing else");
  SecretScalar secret;
  // Reached only once the form has been accepted. The cut to 44 characters drops the extra one
  // that the view may hold.
  read_radix64(text.substr(0, proof::kSecretLineLength), secret);
  return secret;
}

// The points come from the caller here. They should be read with the joint key and the option
// count, because check_partial reads its own that way and the two sides must agree.
Proved prove_partial(const ElectionNames& election, const proof::Election& points,
                     std::int32_t trustee, const SecretScalar& secret,
                     const std::string& aggregate) {
  Curve curve;
  const std::vector<Point> sums =
      proof::artifact_points(curve, ECTALLY_AGGREGATE, aggregate, options_of(election));
  proof::ProvedText proved =
      election.proofs->prove_partial(curve, election, points, trustee, secret, sums);
  require_finite(proved.artifact, proof::PointNames::kPartials);
  return {std::move(proved.artifact), std::string(proved.proof.c_str())};
}

// `public_line` must be that of the same trustee as `trustee`. When several texts are bad, the
// first one read is the one reported: the public line, the aggregate, the partial, then the proof.
void check_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                   const std::string& public_line, const std::string& aggregate,
                   const std::string& partial, const std::string& proof, const std::string& what) {
  naming(what, [&] {
    const Curve curve(Seeding::at_first_draw);
    const std::size_t options = options_of(election);
    const proof::Election points = points_of(curve, election, &joint);
    // Only the first point of the line, A1, takes part in this proof. The 0 is the option count,
    // which a public line does not depend on.
    const Point a1 = proof::artifact_points(curve, ECTALLY_PUBLIC_LINE, public_line, 0)[0];
    const std::vector<Point> sums =
        proof::artifact_points(curve, ECTALLY_AGGREGATE, aggregate, options);
    const std::vector<Point> entries =
        proof::artifact_points(curve, ECTALLY_PARTIAL, partial, options);
    // The number of scalars expected grows out of the option count, so the count used here must be
    // the one the sums and entries were read with.
    const std::vector<proof::Scalar> scalars =
        proof::proof_scalars(proof, proof::partial_proof_scalars(options), "partial proof");
    require_held("partial proof", election.proofs->verify_partial(curve, election, points, trustee,
                                                                  a1, sums, entries, scalars));
  });
}

}  // namespace ectally::steps
