#include "steps/election_proofs.h"

#include <cstring>

#include "base/constant_time.h"
#include "ectally_proof.h"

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
  const char* get() const { return text_; }
  Text text() const { return text_ == nullptr ? Text() : Text(text_); }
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

const char* id_of(const ElectionNames& election) { return election.election_id.c_str(); }

}  // namespace

std::size_t ElectionNames::ballot_proof_tokens() const {
  const auto n = static_cast<std::size_t>(options);
  return version2() ? 11 * (n + 1) : 4 * (n + 1);
}

std::vector<std::pair<std::string, std::string>> version_files() {
  Owned id;
  ectally_error error{};
  must(ectally_election_id(id.out(), &error), error, "");
  return {{"version", kRecordVersion2}, {"election-id", id.string()}};
}

Proved prove_key(const ElectionNames& election, std::int32_t trustee) {
  Owned share, proof;
  ectally_error error{};
  const char* params = election.params.c_str();
  must(election.version2() ? ectally_keygen_proved_v2(params, id_of(election), trustee, share.out(),
                                                      proof.out(), &error)
                           : ectally_keygen_proved(params, share.out(), proof.out(), &error),
       error, "");
  return {share.secret_text(kLargestKeyShare), proof.string()};
}

void check_key(const ElectionNames& election, std::int32_t trustee, const std::string& public_line,
               const std::string& proof, const std::string& what) {
  ectally_error error{};
  const char* params = election.params.c_str();
  must(election.version2() ? ectally_verify_key_v2(params, id_of(election), trustee,
                                                   public_line.c_str(), proof.c_str(), &error)
                           : ectally_verify_key(params, public_line.c_str(), proof.c_str(), &error),
       error, what);
}

std::string joint_key(const ElectionNames& election, const std::string& public_lines,
                      const std::string& key_proofs) {
  Owned joint;
  ectally_error error{};
  const char* params = election.params.c_str();
  must(election.version2()
           ? ectally_combpk_checked_v2(params, id_of(election), public_lines.c_str(),
                                       key_proofs.c_str(), joint.out(), &error)
           : ectally_combpk_checked(params, public_lines.c_str(), key_proofs.c_str(), joint.out(),
                                    &error),
       error, "");
  return joint.string();
}

Proved prove_ballot(const ElectionNames& election, const std::string& joint, std::int32_t choice) {
  Owned ballot, proof;
  ectally_error error{};
  const char* params = election.params.c_str();
  must(election.version2()
           ? ectally_enc_proved_v2(params, id_of(election), joint.c_str(), choice, election.options,
                                   ballot.out(), proof.out(), &error)
           : ectally_enc_proved(params, joint.c_str(), choice, election.options, ballot.out(),
                                proof.out(), &error),
       error, "");
  return {ballot.text(), proof.string()};
}

void check_ballot(const ElectionNames& election, const std::string& joint,
                  const std::string& ballot, const std::string& proof) {
  ectally_error error{};
  const char* params = election.params.c_str();
  must(election.version2()
           ? ectally_verify_ballot_v2(params, id_of(election), joint.c_str(), ballot.c_str(),
                                      proof.c_str(), election.options, &error)
           : ectally_verify_ballot(params, joint.c_str(), ballot.c_str(), proof.c_str(),
                                   election.options, &error),
       error, "");
}

Proved prove_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                     const char* secret, const std::string& aggregate) {
  Owned partial, proof;
  ectally_error error{};
  const char* params = election.params.c_str();
  must(election.version2()
           ? ectally_dec_proved_v2(params, id_of(election), joint.c_str(), trustee, secret,
                                   aggregate.c_str(), election.options, partial.out(), proof.out(),
                                   &error)
           : ectally_dec_proved(params, joint.c_str(), secret, aggregate.c_str(), election.options,
                                partial.out(), proof.out(), &error),
       error, "");
  return {partial.text(), proof.string()};
}

void check_partial(const ElectionNames& election, const std::string& joint, std::int32_t trustee,
                   const std::string& public_line, const std::string& aggregate,
                   const std::string& partial, const std::string& proof, const std::string& what) {
  ectally_error error{};
  const char* params = election.params.c_str();
  must(election.version2()
           ? ectally_verify_partial_v2(params, id_of(election), joint.c_str(), trustee,
                                       public_line.c_str(), aggregate.c_str(), partial.c_str(),
                                       proof.c_str(), election.options, &error)
           : ectally_verify_partial(params, joint.c_str(), public_line.c_str(), aggregate.c_str(),
                                    partial.c_str(), proof.c_str(), election.options, &error),
       error, what);
}

}  // namespace ectally::steps
