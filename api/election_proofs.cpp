/*
 * Runs the proving and checking steps of an election through the library's C calls and turns the
 * results into C++ values. Each step hands its arguments, a cleared error record and, where text
 * comes back, Owned holders to one library call, and must looks at the status before a result is
 * read. Proving steps return an artifact with its proof, while checking steps return nothing and
 * speak only through must. No state is kept from one step to the next.
 */
#include "api/election_proofs.h"

#include <cstring>

#include "ectally_proof.h"

namespace ectally::steps {
namespace {

// A text the library allocated, released (and so wiped) when it goes.
class Owned {
 public:
  Owned() = default;
  // Two holders of one pointer would free it twice, so copies are barred.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { ectally_free(text_); }
  char** out() { return &text_; }
  const char* get() const { return text_; }
  // A null pointer gives an empty value, since a std::string built from null is undefined.
  Text text() const { return text_ == nullptr ? Text() : Text(text_); }
  std::string string() const { return text_ == nullptr ? std::string() : std::string(text_); }

 private:
  char* text_ = nullptr;
};

// The error comes by reference, so must reads the message that the call in its first argument
// wrote, in whatever order the arguments are evaluated. With `what` as "key 2" and the message
// "bad", refuse gets "key 2: bad".
void must(ectally_status status, const ectally_error& error, const std::string& what) {
  if (status == ECTALLY_OK) return;
  refuse(status, what.empty() ? std::string(error.message) : what + ": " + error.message);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> version_files() { return {}; }

Proved prove_key(const ElectionNames& election, std::int32_t) {
  Owned share, proof;
  ectally_error error{};
  must(ectally_keygen_proved(election.params.c_str(), share.out(), proof.out(), &error), error, "");
  return {share.text(), proof.string()};
}

void check_key(const ElectionNames& election, std::int32_t, const std::string& public_line,
               const std::string& proof, const std::string& what) {
  ectally_error error{};
  must(ectally_verify_key(election.params.c_str(), public_line.c_str(), proof.c_str(), &error),
       error, what);
}

std::string joint_key(const ElectionNames& election, const std::string& public_lines,
                      const std::string& key_proofs) {
  Owned joint;
  ectally_error error{};
  must(ectally_combpk_checked(election.params.c_str(), public_lines.c_str(), key_proofs.c_str(),
                              joint.out(), &error),
       error, "");
  return joint.string();
}

Proved prove_ballot(const ElectionNames& election, const std::string& joint, std::int32_t choice) {
  Owned ballot, proof;
  ectally_error error{};
  must(ectally_enc_proved(election.params.c_str(), joint.c_str(), choice, election.options,
                          ballot.out(), proof.out(), &error),
       error, "");
  return {ballot.text(), proof.string()};
}

void check_ballot(const ElectionNames& election, const std::string& joint,
                  const std::string& ballot, const std::string& proof) {
  ectally_error error{};
  must(ectally_verify_ballot(election.params.c_str(), joint.c_str(), ballot.c_str(), proof.c_str(),
                             election.options, &error),
       error, "");
}

// The secret goes on as the caller's own pointer, so this step makes no std::string copy of it.
Proved prove_partial(const ElectionNames& election, const std::string& joint, std::int32_t,
                     const char* secret, const std::string& aggregate) {
  Owned partial, proof;
  ectally_error error{};
  must(ectally_dec_proved(election.params.c_str(), joint.c_str(), secret, aggregate.c_str(),
                          election.options, partial.out(), proof.out(), &error),
       error, "");
  return {partial.text(), proof.string()};
}

// Five of the strings share one type, so a swapped pair would still compile: keep the order of the
// library call.
void check_partial(const ElectionNames& election, const std::string& joint, std::int32_t,
                   const std::string& public_line, const std::string& aggregate,
                   const std::string& partial, const std::string& proof, const std::string& what) {
  ectally_error error{};
  must(ectally_verify_partial(election.params.c_str(), joint.c_str(), public_line.c_str(),
                              aggregate.c_str(), partial.c_str(), proof.c_str(), election.options,
                              &error),
       error, what);
}

}  // namespace ectally::steps
