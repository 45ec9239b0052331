#include "steps/election_proofs.h"

#include <cstring>
#include <string_view>

#include "base/constant_time.h"
#include "ectally_proof.h"
#include "group/curve.h"
#include "group/radix64.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"

namespace ectally::steps {
namespace {

// A text the library allocated, released (and so wiped) when it goes.
class Owned {
 public:
  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { ectally_free(text_); }
  char** out() { return &text_; }
  std::string string() const { return text_ == nullptr ? std::string() : std::string(text_); }

 private:
  char* text_ = nullptr;
};

void must(ectally_status status, const ectally_error& error, const std::string& what) {
  if (status == ECTALLY_OK) return;
  refuse(status, what.empty() ? std::string(error.message) : what + ": " + error.message);
}

// One text of points read in order, as a host's artifact is: the problem names the artifact.
std::vector<Point> artifact_points(const Curve& curve, const char* name, std::string_view text,
                                   const proof::TextForm& form) {
  std::vector<Point> points;
  const std::string problem = proof::read_in_order(curve, text, form, &points);
  if (!problem.empty()) refuse(ECTALLY_E_INVALID, std::string(name) + ": " + problem);
  return points;
}

proof::Election points_of(const Curve& curve, const ElectionNames& election,
                          const std::string* joint) {
  proof::Election points;
  const std::vector<Point> g_h =
      artifact_points(curve, record::kParamsFile, election.params, {2, 0, false, true});
  points.g = g_h[0];
  points.h = g_h[1];
  if (joint != nullptr)
    points.joint = artifact_points(curve, "joint key", *joint, {3, 0, false, false})[0];
  points.option_count = static_cast<std::size_t>(election.options);
  return points;
}

std::size_t options_of(const ElectionNames& election) {
  return static_cast<std::size_t>(election.options);
}

void require_held(const char* what, const std::string& problem) {
  if (!problem.empty()) refuse(ECTALLY_E_PROOF, std::string(what) + ": " + problem);
}

// The election as its key proofs name it: params alone, no option count.
proof::Election key_points(const Curve& curve, const ElectionNames& election) {
  proof::Election points = points_of(curve, election, nullptr);
  points.option_count = 0;
  return points;
}

// A proof's scalars read strictly: refused naming `name` and the token.
std::vector<proof::Scalar> proof_scalars(std::string_view text, std::size_t count,
                                         const char* name) {
  std::vector<proof::Scalar> scalars;
  const std::string problem = proof::read_scalar_text(text, count, scalars);
  if (!problem.empty()) refuse(ECTALLY_E_INVALID, std::string(name) + ": " + problem);
  return scalars;
}

// Runs `check`; a refusal is named by `what` (a record's file and line) when it is given.
template <class Check>
void naming(const std::string& what, Check&& check) {
  try {
    check();
  } catch (Refusal& refusal) {
    if (what.empty()) throw;
    refuse(refusal.verdict.status, what + ": " + refusal.verdict.message);
  }
}

// Which artifact a result is, to name its point at infinity as the proving calls name it.
enum class PointNames { kPublicLine, kCiphertexts, kPartials };

std::string point_name(PointNames names, std::size_t pair) {
  switch (names) {
    case PointNames::kPublicLine:
      return "A" + std::to_string(pair + 1);
    case PointNames::kCiphertexts:
      return "option " + std::to_string(pair / 2 + 1) + (pair % 2 == 0 ? " C1" : " C2");
    case PointNames::kPartials:
      break;
  }
  return "the entry of option " + std::to_string(pair + 1);
}

// A point at infinity in a result is written with an empty x token, which no reader reads back:
// refused, naming the point. A key share's secret line, after its public line's three pairs,
// is no pair.
void require_finite(const Text& text, PointNames names) {
  const std::size_t pairs_at_most = names == PointNames::kPublicLine ? 3 : text.size();
  std::size_t at = 0;
  for (std::size_t pair = 0; pair < pairs_at_most && at < text.size(); ++pair) {
    if (text[at] == ' ' || text[at] == '\n')
      refuse(ECTALLY_E_INFINITY,
             point_name(names, pair) +
                 " of the result is the point at infinity, whose text cannot be read back");
    for (int token = 0; token < 2; ++token) {
      while (at < text.size() && text[at] != ' ' && text[at] != '\n') ++at;
      ++at;
    }
  }
}

}  // namespace

// The proofs of one record version.
class ElectionProofs {
 public:
  virtual ~ElectionProofs() = default;
  virtual proof::ProvedText prove_key(Curve& curve, const ElectionNames& election,
                                      const proof::Election& points,
                                      std::int32_t trustee) const = 0;
  virtual std::string verify_key(const Curve& curve, const ElectionNames& election,
                                 const proof::Election& points, std::int32_t trustee,
                                 const std::vector<Point>& line,
                                 const std::vector<proof::Scalar>& scalars) const = 0;
  virtual ectally_status joint_key(const ElectionNames& election, const std::string& lines,
                                   const std::string& proofs, char** joint,
                                   ectally_error& error) const = 0;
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
  std::string verify_key(const Curve& curve, const ElectionNames&, const proof::Election& points,
                         std::int32_t, const std::vector<Point>& line,
                         const std::vector<proof::Scalar>& scalars) const override {
    return proof::verify_key_proof(curve, points, line, scalars);
  }
  ectally_status joint_key(const ElectionNames& election, const std::string& lines,
                           const std::string& proofs, char** joint,
                           ectally_error& error) const override {
    return ectally_combpk_checked(election.params.c_str(), lines.c_str(), proofs.c_str(), joint,
                                  &error);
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
  ectally_status joint_key(const ElectionNames& election, const std::string& lines,
                           const std::string& proofs, char** joint,
                           ectally_error& error) const override {
    return ectally_combpk_checked_v2(election.params.c_str(), election.election_id.c_str(),
                                     lines.c_str(), proofs.c_str(), joint, &error);
  }
  proof::ProvedText prove_ballot(Curve& curve, const ElectionNames& election,
                                 const proof::Election& points,
                                 std::int32_t choice) const override {
    return proof::enc_with_proof_v2(curve, points, election.election_id, choice);
  }
  std::string check_ballot(const Curve& curve, const ElectionNames& election,
                           const proof::Election& points, const std::string& ballot,
                           const std::vector<Point>& pairs, const std::string& proof,
                           std::string& unread) const override {
    std::vector<proof::BitProof> bits;
    unread = proof::read_ballot_proof_v2(curve, proof, options_of(election), bits);
    if (!unread.empty()) return {};
    return proof::verify_ballot_proof_v2(curve, points, election.election_id, ballot, pairs, bits);
  }
  proof::ProvedText prove_partial(Curve& curve, const ElectionNames& election,
                                  const proof::Election& points, std::int32_t trustee,
                                  const SecretScalar& secret,
                                  const std::vector<Point>& sums) const override {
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

const ElectionProofs& proofs_of(const record::RecordVersion& version) {
  static const FirstProofs first;
  static const SecondProofs second;
  if (&version == &record::RecordVersion::second()) return second;
  return first;
}

}  // namespace

ElectionNames election_names(record::Election election) {
  ElectionNames names;
  static_cast<record::Election&>(names) = std::move(election);
  names.proofs = &proofs_of(*names.version);
  return names;
}

proof::Election election_points(const ElectionNames& election, const std::string* joint) {
  const Curve curve(Seeding::at_first_draw);
  return points_of(curve, election, joint);
}

std::vector<std::pair<std::string, std::string>> version_files() {
  Owned id;
  ectally_error error{};
  must(ectally_election_id(id.out(), &error), error, "");
  return {{record::kVersionFile, record::RecordVersion::newest().tag()},
          {record::kElectionIdFile, id.string()}};
}

Proved prove_key(const ElectionNames& election, std::int32_t trustee) {
  Curve curve;
  const proof::Election points = key_points(curve, election);
  proof::ProvedText proved = election.proofs->prove_key(curve, election, points, trustee);
  require_finite(proved.artifact, PointNames::kPublicLine);
  return {std::move(proved.artifact), std::string(proved.proof.c_str())};
}

void check_key(const ElectionNames& election, std::int32_t trustee, const std::string& public_line,
               const std::string& proof, const std::string& what) {
  naming(what, [&] {
    const Curve curve(Seeding::at_first_draw);
    const proof::Election points = key_points(curve, election);
    const std::vector<Point> line =
        artifact_points(curve, "public line", public_line, {3, 0, false, false});
    const std::vector<proof::Scalar> scalars =
        proof_scalars(proof, proof::kKeyProofScalars, "key proof");
    require_held("key proof",
                 election.proofs->verify_key(curve, election, points, trustee, line, scalars));
  });
}

std::string joint_key(const ElectionNames& election, const std::string& public_lines,
                      const std::string& key_proofs) {
  Owned joint;
  ectally_error error{};
  must(election.proofs->joint_key(election, public_lines, key_proofs, joint.out(), error), error,
       "");
  return joint.string();
}

Proved prove_ballot(const ElectionNames& election, const std::string& joint, std::int32_t choice) {
  Curve curve;
  const proof::Election points = points_of(curve, election, &joint);
  proof::ProvedText proved = election.proofs->prove_ballot(curve, election, points, choice);
  require_finite(proved.artifact, PointNames::kCiphertexts);
  return {std::move(proved.artifact), std::string(proved.proof.c_str())};
}

void check_ballot(const ElectionNames& election, const std::string& joint,
                  const std::string& ballot, const std::string& proof) {
  const Curve curve(Seeding::at_first_draw);
  const proof::Election points = points_of(curve, election, &joint);
  const std::vector<Point> pairs =
      artifact_points(curve, "ballot", ballot, {2 * options_of(election), 0, false, false});
  std::string unread;
  const std::string problem =
      election.proofs->check_ballot(curve, election, points, ballot, pairs, proof, unread);
  if (!unread.empty()) refuse(ECTALLY_E_INVALID, "ballot proof: " + unread);
  require_held("ballot proof", problem);
}

SecretScalar secret_scalar_of(const Text& line) {
  const std::string_view text(line.c_str(),
                              ct::public_length(line.c_str(), proof::kSecretLineLength + 1));
  // Only the verdict is looked at: no branch or index depends on the line's characters.
  std::uint32_t well_formed = proof::secret_line_mask(text);
  ct::declassify(&well_formed, sizeof well_formed);
  if (well_formed == 0)
    refuse(ECTALLY_E_INVALID,
           "secret line: not a secret line: one radix-64 integer of exactly 256 bits, 44 "
           "characters, and nothing else");
  SecretScalar secret;
  read_radix64(text.substr(0, proof::kSecretLineLength), secret);
  return secret;
}

Proved prove_partial(const ElectionNames& election, const proof::Election& points,
                     std::int32_t trustee, const SecretScalar& secret,
                     const std::string& aggregate) {
  Curve curve;
  const std::vector<Point> sums = artifact_points(curve, record::kAggregateFile, aggregate,
                                                  {2 * options_of(election), 0, false, false});
  proof::ProvedText proved =
      election.proofs->prove_partial(curve, election, points, trustee, secret, sums);
  require_finite(proved.artifact, PointNames::kPartials);
  return {std::move(proved.artifact), std::string(proved.proof.c_str())};
}

void check_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                   const std::string& public_line, const std::string& aggregate,
                   const std::string& partial, const std::string& proof, const std::string& what) {
  naming(what, [&] {
    const Curve curve(Seeding::at_first_draw);
    const std::size_t options = options_of(election);
    const proof::Election points = points_of(curve, election, &joint);
    const Point a1 = artifact_points(curve, "public line", public_line, {3, 0, false, false})[0];
    const std::vector<Point> sums =
        artifact_points(curve, record::kAggregateFile, aggregate, {2 * options, 0, false, false});
    const std::vector<Point> entries =
        artifact_points(curve, "partial decryption", partial, {options, 0, true, false});
    const std::vector<proof::Scalar> scalars =
        proof_scalars(proof, proof::partial_proof_scalars(options), "partial proof");
    require_held("partial proof", election.proofs->verify_partial(curve, election, points, trustee,
                                                                  a1, sums, entries, scalars));
  });
}

}  // namespace ectally::steps
