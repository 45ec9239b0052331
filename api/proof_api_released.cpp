// The released proving and verifying calls of both versions, each a thin wrapper of the call
// with options that gives the same texts, statuses and messages: hosts built against them keep
// linking and keep their behaviour.
#include "ectally_proof.h"

namespace {

// Fills the options for the version-2 wrappers below. The id is kept as a pointer, not copied, so
// the host's text must stay alive for the whole forwarded call. Neither the id nor the trustee is
// tested here.
ectally_proof_options second_version(const char* election_id, int32_t trustee) {
  // The braces fill the fields by position, so this order must follow the struct's declaration:
  // its own size, the version, the election id, the trustee.
  return {sizeof(ectally_proof_options), 2, election_id, trustee};
}

}  // namespace

extern "C" {

ectally_status ectally_keygen_proved(const char* params, char** share, char** proof,
                                     ectally_error* error) {
  // Null options ask for the defaults, so there is no election id or trustee index to pass on.
  return ectally_keygen_proved_with(params, nullptr, share, proof, error);
}

ectally_status ectally_verify_key(const char* params, const char* public_line, const char* proof,
                                  ectally_error* error) {
  return ectally_verify_key_with(params, public_line, proof, nullptr, error);
}

ectally_status ectally_combpk_checked(const char* params, const char* public_lines,
                                      const char* key_proofs, char** result, ectally_error* error) {
  // The calls with options take their inputs first, then the options, then the outputs and the
  // error, which is why the null stands before the result here.
  return ectally_combpk_checked_with(params, public_lines, key_proofs, nullptr, result, error);
}

ectally_status ectally_enc_proved(const char* params, const char* joint_key, int32_t choice,
                                  int32_t option_count, char** ballot, char** proof,
                                  ectally_error* error) {
  // The ballot and the proof are outputs here and follow the options; in ectally_verify_ballot the
  // same two names are inputs and come before them.
  return ectally_enc_proved_with(params, joint_key, choice, option_count, nullptr, ballot, proof,
                                 error);
}

ectally_status ectally_verify_ballot(const char* params, const char* joint_key, const char* ballot,
                                     const char* proof, int32_t option_count,
                                     ectally_error* error) {
  return ectally_verify_ballot_with(params, joint_key, ballot, proof, option_count, nullptr, error);
}

ectally_status ectally_dec_proved(const char* params, const char* joint_key, const char* secret,
                                  const char* aggregate, int32_t option_count, char** partial,
                                  char** proof, ectally_error* error) {
  // Neighbouring arguments share the type const char*, so a swapped pair would still compile:
  // joint key, secret and aggregate must keep this order.
  return ectally_dec_proved_with(params, joint_key, secret, aggregate, option_count, nullptr,
                                 partial, proof, error);
}

ectally_status ectally_verify_partial(const char* params, const char* joint_key,
                                      const char* public_line, const char* aggregate,
                                      const char* partial, const char* proof, int32_t option_count,
                                      ectally_error* error) {
  // Six texts of one type go through in a row, and the compiler cannot tell them apart; the order
  // is the same as in this function's own parameters.
  return ectally_verify_partial_with(params, joint_key, public_line, aggregate, partial, proof,
                                     option_count, nullptr, error);
}

ectally_status ectally_keygen_proved_v2(const char* params, const char* election_id,
                                        int32_t trustee, char** share, char** proof,
                                        ectally_error* error) {
  // The options are a local of this wrapper, so the pointer given to the next call is good until
  // that call returns and must not be kept.
  const ectally_proof_options options = second_version(election_id, trustee);
  return ectally_keygen_proved_with(params, &options, share, proof, error);
}

ectally_status ectally_verify_key_v2(const char* params, const char* election_id, int32_t trustee,
                                     const char* public_line, const char* proof,
                                     ectally_error* error) {
  // The trustee goes on as the host gave it. For a call that takes an index, proof_version refuses
  // anything below 1, so 0 does not mean "no trustee" there.
  const ectally_proof_options options = second_version(election_id, trustee);
  return ectally_verify_key_with(params, public_line, proof, &options, error);
}

ectally_status ectally_combpk_checked_v2(const char* params, const char* election_id,
                                         const char* public_lines, const char* key_proofs,
                                         char** result, ectally_error* error) {
  // This signature has no trustee, so the field is set to 0, the one value proof_version accepts
  // for a version-2 call that takes no index.
  const ectally_proof_options options = second_version(election_id, 0);
  return ectally_combpk_checked_with(params, public_lines, key_proofs, &options, result, error);
}

ectally_status ectally_enc_proved_v2(const char* params, const char* election_id,
                                     const char* joint_key, int32_t choice, int32_t option_count,
                                     char** ballot, char** proof, ectally_error* error) {
  // Encrypting belongs to a voter's choice and not to a trustee, hence the 0 again; the election
  // id is the one thing added to the version-1 arguments.
  const ectally_proof_options options = second_version(election_id, 0);
  return ectally_enc_proved_with(params, joint_key, choice, option_count, &options, ballot, proof,
                                 error);
}

ectally_status ectally_verify_ballot_v2(const char* params, const char* election_id,
                                        const char* joint_key, const char* ballot,
                                        const char* proof, int32_t option_count,
                                        ectally_error* error) {
  // These are the same options that ectally_enc_proved_v2 builds from the same id: version 2, that
  // id, trustee 0.
  const ectally_proof_options options = second_version(election_id, 0);
  return ectally_verify_ballot_with(params, joint_key, ballot, proof, option_count, &options,
                                    error);
}

ectally_status ectally_dec_proved_v2(const char* params, const char* election_id,
                                     const char* joint_key, int32_t trustee, const char* secret,
                                     const char* aggregate, int32_t option_count, char** partial,
                                     char** proof, ectally_error* error) {
  // The trustee stands between the joint key and the secret in this signature but travels inside
  // the options, so it is absent from the argument list below.
  const ectally_proof_options options = second_version(election_id, trustee);
  return ectally_dec_proved_with(params, joint_key, secret, aggregate, option_count, &options,
                                 partial, proof, error);
}

ectally_status ectally_verify_partial_v2(const char* params, const char* election_id,
                                         const char* joint_key, int32_t trustee,
                                         const char* public_line, const char* aggregate,
                                         const char* partial, const char* proof,
                                         int32_t option_count, ectally_error* error) {
  // Built as in ectally_dec_proved_v2, so equal ids and trustees give the proving and the
  // verifying call equal options.
  const ectally_proof_options options = second_version(election_id, trustee);
  return ectally_verify_partial_with(params, joint_key, public_line, aggregate, partial, proof,
                                     option_count, &options, error);
}

}  // extern "C"
