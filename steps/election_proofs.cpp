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
  // A text with a secret in it, a key share: its length is public, its characters are not.
  Text secret_text(std::size_t most) const {
    return text_ == nullptr ? Text() : Text(text_, ct::public_length(text_, most));
  }

 private:
  char* text_ = nullptr;
};

void must(ectally_status status, const ectally_error& error, const std::string& what) {
  if (status == ECTALLY_OK) return;
  refuse(status, what.empty() ? std::string(error.message) : what + ": " + error.message);
}

// A key share: a public line of three points, a line feed and the secret line, far below this.
constexpr std::size_t kLargestKeyShare = 1024;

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
      artifact_points(curve, "params", election.params, {2, 0, false, true});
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

// A point at infinity in a result is written with an empty x token, which no reader reads back:
// refused, naming the point as the proving call names it. Reached only by a secret that is a
// multiple of the group's order.
void require_finite(const Text& text, bool ciphertexts) {
  std::size_t at = 0;
  for (std::size_t pair = 0; at < text.size(); ++pair) {
    if (text[at] == ' ' || text[at] == '\n')
      refuse(
          ECTALLY_E_INFINITY,
          (ciphertexts ? "option " + std::to_string(pair / 2 + 1) + (pair % 2 == 0 ? " C1" : " C2")
                       : "the entry of option " + std::to_string(pair + 1)) +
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
  virtual Proved prove_key(const ElectionNames& election, std::int32_t trustee) const = 0;
  virtual ectally_status check_key(const ElectionNames& election, std::int32_t trustee,
                                   const std::string& public_line, const std::string& proof,
                                   ectally_error& error) const = 0;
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
  virtual ectally_status check_partial(const ElectionNames& election, const std::string& joint,
                                       std::int32_t trustee, const std::string& public_line,
                                       const std::string& aggregate, const std::string& partial,
                                       const std::string& proof, ectally_error& error) const = 0;
};

namespace {

// Version 1: the challenges name the election's params and key only.
class FirstProofs final : public ElectionProofs {
 public:
  Proved prove_key(const ElectionNames& election, std::int32_t) const override {
    Owned share, proof;
    ectally_error error{};
    must(ectally_keygen_proved(election.params.c_str(), share.out(), proof.out(), &error), error,
         "");
    return {share.secret_text(kLargestKeyShare), proof.string()};
  }
  ectally_status check_key(const ElectionNames& election, std::int32_t,
                           const std::string& public_line, const std::string& proof,
                           ectally_error& error) const override {
    return ectally_verify_key(election.params.c_str(), public_line.c_str(), proof.c_str(), &error);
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
  ectally_status check_partial(const ElectionNames& election, const std::string& joint,
                               std::int32_t, const std::string& public_line,
                               const std::string& aggregate, const std::string& partial,
                               const std::string& proof, ectally_error& error) const override {
    return ectally_verify_partial(election.params.c_str(), joint.c_str(), public_line.c_str(),
                                  aggregate.c_str(), partial.c_str(), proof.c_str(),
                                  election.options, &error);
  }
};

// Version 2: every challenge names the election id, and a trustee's the trustee's index.
class SecondProofs final : public ElectionProofs {
 public:
  Proved prove_key(const ElectionNames& election, std::int32_t trustee) const override {
    Owned share, proof;
    ectally_error error{};
    must(ectally_keygen_proved_v2(election.params.c_str(), election.election_id.c_str(), trustee,
                                  share.out(), proof.out(), &error),
         error, "");
    return {share.secret_text(kLargestKeyShare), proof.string()};
  }
  ectally_status check_key(const ElectionNames& election, std::int32_t trustee,
                           const std::string& public_line, const std::string& proof,
                           ectally_error& error) const override {
    return ectally_verify_key_v2(election.params.c_str(), election.election_id.c_str(), trustee,
                                 public_line.c_str(), proof.c_str(), &error);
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
  ectally_status check_partial(const ElectionNames& election, const std::string& joint,
                               std::int32_t trustee, const std::string& public_line,
                               const std::string& aggregate, const std::string& partial,
                               const std::string& proof, ectally_error& error) const override {
    return ectally_verify_partial_v2(election.params.c_str(), election.election_id.c_str(),
                                     joint.c_str(), trustee, public_line.c_str(), aggregate.c_str(),
                                     partial.c_str(), proof.c_str(), election.options, &error);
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
  return election.proofs->prove_key(election, trustee);
}

void check_key(const ElectionNames& election, std::int32_t trustee, const std::string& public_line,
               const std::string& proof, const std::string& what) {
  ectally_error error{};
  must(election.proofs->check_key(election, trustee, public_line, proof, error), error, what);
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
  require_finite(proved.artifact, true);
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
  const std::vector<Point> sums =
      artifact_points(curve, "aggregate", aggregate, {2 * options_of(election), 0, false, false});
  proof::ProvedText proved =
      election.proofs->prove_partial(curve, election, points, trustee, secret, sums);
  require_finite(proved.artifact, false);
  return {std::move(proved.artifact), std::string(proved.proof.c_str())};
}

void check_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                   const std::string& public_line, const std::string& aggregate,
                   const std::string& partial, const std::string& proof, const std::string& what) {
  ectally_error error{};
  must(election.proofs->check_partial(election, joint, trustee, public_line, aggregate, partial,
                                      proof, error),
       error, what);
}

}  // namespace ectally::steps
