// The timing check: run under valgrind, with every secret scalar's bytes marked undefined, so
// that valgrind reports each branch and memory index that depends on a secret. The scalars of
// keygen and enc are marked by the library as they are drawn, a secret file's bytes as the
// library reads them; the voter's choice and a trustee's secret text are marked here. Each
// operation runs on the inside and through the entry points a host calls: the plain functions, the
// safe calls and the proving calls, with the results released as a host releases them.
//   ctime_check OPERATION
//   ctime_check vote-setup FOLDER, then ctime_check vote FOLDER
//   ctime_check steps-before STEP FOLDER, then ctime_check STEP FOLDER (the election's steps)
// runs that one operation, so that each one's reports stand alone (valgrind reports a stack only
// the first time it is met). The phase name goes to standard error before valgrind's reports.
// An operation named with the suffix -lanes runs with the products by tables forced onto the
// eight-lane algorithm on plain words (valgrind runs no AVX-512), and `lanes` runs that
// algorithm alone on eight marked scalars.
// `selfcheck` branches on a marked byte on purpose: the check must report it, or the marking
// does not reach valgrind and a clean run would prove nothing.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/choice_text.h"
#include "base/constant_time.h"
#include "ectally.h"
#include "ectally_audit.h"
#include "ectally_credential.h"
#include "ectally_election.h"
#include "ectally_proof.h"
#include "ectally_safe.h"
#include "ectally_threshold.h"
#include "election/operations.h"
#include "field/fixed_base_lanes.h"
#include "group/byte_source.h"
#include "group/group.h"
#include "group/token_stream.h"
#include "proof/ballot_audit.h"
#include "proof/credential.h"
#include "proof/proof_steps.h"
#include "proof/proofs.h"
#include "proof/proofs_v2.h"
#include "proof/signature.h"
#include "proof/strict_text.h"
#include "proof/threshold.h"
#include "proof/threshold_share.h"
#include "steps/threshold_parts.h"
#include "steps/trustee_secret.h"

namespace {

class Tokens {
 public:
  explicit Tokens(std::string text) : text_(std::move(text)), source_(text_), stream_(source_) {}
  operator ectally::TokenStream&() { return stream_; }

 private:
  std::string text_;
  ectally::TextSource source_;
  ectally::TokenStream stream_;
};

// A trustee's secret line, marked secret.
std::string marked_secret() {
  std::string secret = "AKmVsQ3dPj0n8Jq2ZxT5wLcYbE7uHf1GiR9oNa4Ds6Ue";
  ectally::ct::classify(secret.data(), secret.size());
  return secret;
}

std::int32_t marked_choice() {
  std::int32_t choice = 2;
  ectally::ct::classify(&choice, sizeof choice);
  return choice;
}

// A safe call's status, which is public: a call that fails ends the check.
void must(ectally_status status, const ectally_error& error) {
  ectally::ct::declassify(&status, sizeof status);
  if (status != ECTALLY_OK) {
    std::fprintf(stderr, "ctime_check: %s\n", error.message);
    std::exit(3);
  }
}

// An open election of one trustee in `folder`, for the vote: made outside valgrind, since its
// key generation writes a secret file, which is no part of the vote.
void make_open_election(const std::string& folder) {
  const std::string record = folder + "/record";
  ectally_error error{};
  char* summary = nullptr;
  must(ectally_election_new(record.c_str(), 3, "", &error), error);
  must(ectally_election_keygen(record.c_str(), 1, (folder + "/secret").c_str(), &error), error);
  must(ectally_election_open(record.c_str(), &summary, &error), error);
  ectally_free(summary);
}

// `ectally vote`'s path: the choice's line as typed, marked secret, read into a choice and cast.
void vote_in_folder(const std::string& folder) {
  unsigned char typed[] = "2\r\n";
  ectally::ct::classify(typed, sizeof typed - 1);
  std::int32_t choice = 0;
  if (ectally::ct::read_typed_choice(typed, sizeof typed - 1, false, 3, choice) !=
      ectally::ct::TypedChoice::kChoice) {
    std::fprintf(stderr, "ctime_check: the typed choice was not read as one\n");
    std::exit(3);
  }
  ectally_error error{};
  char* line = nullptr;
  char* code = nullptr;
  must(ectally_election_vote((folder + "/record").c_str(), choice, &line, &code, &error), error);
  ectally_free(line);
  ectally_free(code);
}

// The election's steps through their calls, on a record in FOLDER/record and secret files
// FOLDER/s1 to FOLDER/s3. `ctime_check steps-before STEP FOLDER`, outside valgrind, brings the
// record to where trustee 1's step is due (the other trustees' steps are no part of the
// check), and `ctime_check STEP FOLDER` runs trustee 1's step under it: the library reads each
// secret file with all its bytes marked, and its draws are marked as they are made.
const char* const kSteps[] = {"step-keygen", "step-decrypt",          "step-commit",
                              "step-reveal", "step-shares",           "step-check-shares",
                              "step-answer", "step-threshold-decrypt"};

bool is_step(const std::string& operation) {
  for (const char* step : kSteps)
    if (operation == step) return true;
  return false;
}

struct StepFolder {
  std::string record, secrets;
  std::string secret(int trustee) const { return secrets + "/s" + std::to_string(trustee); }
};

void vote_and_close(const std::string& record) {
  ectally_error error{};
  std::string lines;
  for (const std::int32_t choice : {1, 3, 2}) {
    char* line = nullptr;
    char* code = nullptr;
    must(ectally_election_vote(record.c_str(), choice, &line, &code, &error), error);
    lines += std::string(line) + "\n";
    ectally_free(line);
    ectally_free(code);
  }
  char* text = nullptr;
  must(ectally_election_add(record.c_str(), lines.c_str(), &text, &error), error);
  ectally_free(text);
  must(ectally_election_close(record.c_str(), &text, &error), error);
  ectally_free(text);
}

// The other trustees' part before trustee 1's `step`. Trustee 2 complains of a missing share
// from trustee 1, so that trustee 1 has a complaint to answer.
void steps_before(const std::string& step, const StepFolder& f) {
  ectally_error error{};
  char* text = nullptr;
  const auto each_other = [&](auto call) {
    for (const int k : {2, 3}) must(call(k, f.secret(k).c_str()), error);
  };
  if (step == "step-keygen") {
    must(ectally_election_new(f.record.c_str(), 3, "", &error), error);
  } else if (step == "step-decrypt") {
    must(ectally_election_open(f.record.c_str(), &text, &error), error);
    ectally_free(text);
    vote_and_close(f.record);
  } else if (step == "step-commit") {
    must(ectally_threshold_new(f.record.c_str(), 3, 3, 2, "", &error), error);
    each_other([&](int k, const char* s) {
      return ectally_threshold_commit(f.record.c_str(), k, s, &error);
    });
  } else if (step == "step-reveal") {
    each_other([&](int k, const char* s) {
      return ectally_threshold_reveal(f.record.c_str(), k, s, &error);
    });
  } else if (step == "step-shares") {
    each_other([&](int k, const char* s) {
      const ectally_status status = ectally_threshold_shares(f.record.c_str(), k, s, &text, &error);
      ectally_free(text);
      return status;
    });
  } else if (step == "step-check-shares") {
    std::remove((f.record + "/trustee-1.share-for-2").c_str());
    each_other([&](int k, const char* s) {
      const ectally_status status =
          ectally_threshold_check_shares(f.record.c_str(), k, s, k == 2 ? 1 : 0, &text, &error);
      ectally_free(text);
      return status;
    });
  } else if (step == "step-threshold-decrypt") {
    must(ectally_election_open(f.record.c_str(), &text, &error), error);
    ectally_free(text);
    vote_and_close(f.record);
  }
}

// Trustee 1's step.
void step_of_trustee_1(const std::string& step, const StepFolder& f) {
  ectally_error error{};
  char* text = nullptr;
  const char* record = f.record.c_str();
  const std::string secret = f.secret(1);
  if (step == "step-keygen") {
    must(ectally_election_keygen(record, 1, secret.c_str(), &error), error);
  } else if (step == "step-decrypt" || step == "step-threshold-decrypt") {
    must(ectally_election_decrypt(record, 1, secret.c_str(), &error), error);
  } else if (step == "step-commit") {
    must(ectally_threshold_commit(record, 1, secret.c_str(), &error), error);
  } else if (step == "step-reveal") {
    must(ectally_threshold_reveal(record, 1, secret.c_str(), &error), error);
  } else if (step == "step-shares") {
    must(ectally_threshold_shares(record, 1, secret.c_str(), &text, &error), error);
  } else if (step == "step-check-shares") {
    must(ectally_threshold_check_shares(record, 1, secret.c_str(), 0, &text, &error), error);
  } else if (step == "step-answer") {
    must(ectally_threshold_answer(record, 1, secret.c_str(), &text, &error), error);
    if (std::string(text).find("published") == std::string::npos) {
      std::fprintf(stderr, "ctime_check: trustee 1 had no complaint to answer\n");
      std::exit(3);
    }
  }
  ectally_free(text);
}

constexpr char kElectionId[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// The operations through the entry points a host calls. g stands in for the joint key (its
// three points g, h, g) and the pair (g, h) for an aggregate.
bool public_entry(const std::string& operation, const std::string& params) {
  const std::string joint_key =
      params + " " + params.substr(0, params.find(' ', params.find(' ') + 1));
  const std::string aggregate = params + " " + params + " " + params;
  ectally_error error;
  char* first = nullptr;
  char* second = nullptr;
  if (operation == "public-keygen") {
    must(ectally_keygen(params.c_str(), &first, &error), error);
  } else if (operation == "public-keygen-proved") {
    must(ectally_keygen_proved(params.c_str(), &first, &second, &error), error);
  } else if (operation == "public-enc") {
    must(ectally_enc(params.c_str(), joint_key.c_str(), marked_choice(), 3, &first, &error), error);
  } else if (operation == "public-enc-proved") {
    must(ectally_enc_proved(params.c_str(), joint_key.c_str(), marked_choice(), 3, &first, &second,
                            &error),
         error);
  } else if (operation == "public-keygen-proved-v2") {
    must(ectally_keygen_proved_v2(params.c_str(), kElectionId, 2, &first, &second, &error), error);
  } else if (operation == "public-enc-proved-v2") {
    must(ectally_enc_proved_v2(params.c_str(), kElectionId, joint_key.c_str(), marked_choice(), 3,
                               &first, &second, &error),
         error);
  } else if (operation == "public-dec-proved-v2") {
    must(ectally_dec_proved_v2(params.c_str(), kElectionId, joint_key.c_str(), 2,
                               marked_secret().c_str(), aggregate.c_str(), 3, &first, &second,
                               &error),
         error);
  } else if (operation == "public-dec") {
    must(ectally_dec(marked_secret().c_str(), aggregate.c_str(), &first, &error), error);
  } else if (operation == "public-dec-proved") {
    must(ectally_dec_proved(params.c_str(), joint_key.c_str(), marked_secret().c_str(),
                            aggregate.c_str(), 3, &first, &second, &error),
         error);
  } else if (operation == "public-check-secret") {
    must(ectally_check(ECTALLY_SECRET_LINE, marked_secret().c_str(), 0, &error), error);
  } else if (operation == "public-keygen-split") {
    must(ectally_keygen_split(params.c_str(), &first, &second, &error), error);
  } else if (operation == "public-enc-audited" || operation == "public-enc-audited-v2") {
    char* audit = nullptr;
    must(ectally_enc_audited(
             params.c_str(), operation == "public-enc-audited" ? nullptr : kElectionId,
             joint_key.c_str(), marked_choice(), 3, &first, &second, &audit, &error),
         error);
    ectally_free(audit);
  } else if (operation == "secret-line-search") {
    // A key share given whole where public lines belong: the search for its secret line, which
    // keeps the secret out of the refusal, looks at every byte alike.
    const std::string lines =
        params + " " + params.substr(0, params.find(' ')) + " 0\n" + marked_secret() + "\n";
    std::uint32_t holds = ectally::proof::secret_line_token_mask(lines);
    ectally::ct::declassify(&holds, sizeof holds);
    if (holds == 0) {
      std::fprintf(stderr, "ctime_check: the secret line was not found\n");
      std::exit(3);
    }
  } else if (operation == "plain-keygen") {
    first = keygen(params.c_str());
  } else if (operation == "plain-enc") {
    first = enc(params.c_str(), joint_key.c_str(), marked_choice(), 3);
  } else if (operation == "plain-dec") {
    first = dec(marked_secret().c_str(), aggregate.c_str());
  } else {
    return false;
  }
  ectally_free(first);
  ectally_free(second);
  return true;
}

// A trustee's secret file of a 2-of-3 election once it has checked its shares, as its text: x1,
// the one coefficient, the reveal's public texts, the shares from dealers 1 and 2 (its own)
// and, for a trustee that has decrypted, x'_L. Every byte is marked, as the library marks a
// secret file's bytes as it reads them: the reading looks only at where the separators stand.
std::string marked_trustee_file(const std::string& params, bool decrypted) {
  const std::string digits = "AKmVsQ3dPj0n8Jq2ZxT5wLcYbE7uHf1GiR9oNa4Ds6Ue";
  std::string text = "ectally-trustee 2\n";
  const auto item = [&](const std::string& name, std::size_t rotation) {
    text += name;
    text += digits.substr(0, 1) + digits.substr(1 + rotation) + digits.substr(1, rotation);
    text += '\n';
  };
  item("x1 ", 0);
  if (decrypted) {
    item("decryption ", 7);
  } else {
    item("coefficients ", 3);
    text += "public " + params + " " + params.substr(0, params.find(' ')) + "\n";
    text += "key-proof AAAB AAAC\ncommitments " + params + "\ncommitment-proofs AAAB AAAC\n";
    item("share 1 ", 11);
    item("share 2 ", 19);
    text += "checked\n";
  }
  ectally::ct::classify(text.data(), text.size());
  return text;
}

// The threshold trustee's secret file read, its polynomial rebuilt for the shares and answers,
// and the file written again; with `decrypt`, its share of the joint secret summed from its
// dealers' shares (dealer 3's published in answer to a complaint), checked against its
// verification key, used for a proved partial decryption and kept alone in the file.
void trustee_secret_phase(const std::string& params, bool decrypt, ectally::Text& result) {
  namespace steps = ectally::steps;
  const std::string text = marked_trustee_file(params, false);
  steps::TrusteeSecret secret = steps::read_trustee_secret_text(text, "ctime", 2);
  if (!decrypt) {
    const ectally::proof::Polynomial polynomial =
        steps::threshold::polynomial_of(secret, 2, "ctime");
    result = steps::secret_text(secret);
    return;
  }
  ectally::Curve curve;
  std::vector<ectally::Point> points;
  ectally::proof::read_point_text(curve, params, 2, false, points);
  const ectally::proof::Election election{points[0], points[1], points[0], 3};
  const ectally::proof::Scalar x = steps::threshold::decryption_share(
      secret, {1, 2, 3}, {{3, ectally::proof::small_scalar(7)}}, "ctime");
  ectally::Point key;
  ectally::proof::multiply_secret(curve, key, election.g, x);
  if (curve.equal(key, election.g)) result = "the key of 1";
  {
    const ectally::SecretScalar wide = ectally::proof::scalar_to_secret(x);
    const std::vector<ectally::Point> aggregate = {points[0], points[1], points[0],
                                                   points[1], points[0], points[1]};
    result +=
        ectally::proof::dec_with_proof_v2(curve, election, kElectionId, 2, wide, aggregate).proof;
  }
  steps::TrusteeSecret kept;
  kept.trustee = 2;
  kept.x1 = secret.x1;
  kept.decrypting = true;
  kept.decryption = x;
  result += steps::secret_text(kept);
  // The kept file read again, as the trustee's next decryption reads it.
  const steps::TrusteeSecret again =
      steps::read_trustee_secret_text(marked_trustee_file(params, true), "ctime", 2);
  result += again.decrypting ? " decrypting" : "";
}

// Eight products by the tables of g and h side by side in the lane algorithm, the scalars drawn
// as secrets; and the same through the many-product call, a base at infinity among them.
void lanes_phase(const std::string& params, ectally::Text& result) {
  namespace field = ectally::field;
  ectally::Curve curve;
  std::vector<ectally::Point> points;
  ectally::proof::read_point_text(curve, params, 2, false, points);
  const field::FixedBase g(points[0].value()), h(points[1].value()), none(field::kInfinity);
  std::vector<ectally::SecretScalar> drawn;
  for (int l = 0; l < 8; ++l) drawn.push_back(curve.random_scalar());
  field::Scalar k[8];
  const field::Scalar* k_of[8];
  const field::FixedBase* bases[8];
  const field::FixedBase::Table* tables[8];
  field::detail::LaneDigits digits;
  for (int l = 0; l < 8; ++l) {
    k[l] = field::reduce(drawn[static_cast<std::size_t>(l)].value());
    k_of[l] = &k[l];
    bases[l] = l == 7 ? &none : l % 2 == 0 ? &g : &h;
    tables[l] = &(l % 2 == 0 ? g : h).table();
    field::detail::set_lane_digits(digits, l, k[l]);
  }
  field::G1 out[8];
  field::detail::multiply_eight_portable(tables, digits, out);
  field::FixedBase::multiply_many(bases, k_of, out, 8);
  ectally::ct::declassify(out, sizeof out);  // products are public by design
  field::wipe(&digits, sizeof digits);
  result = field::is_infinity(out[7]) != 0 ? "infinity" : "not infinity";
}

// A voter's credential: a drawn code (the library marks its bytes as drawn) and a typed one,
// marked here, each read, derived into its key and public credential, and a ballot signed.
void credential_phase(const std::string& params, ectally::Text& result) {
  namespace proof = ectally::proof;
  ectally::Curve curve(ectally::Seeding::at_first_draw);
  std::vector<ectally::Point> points;
  if (!proof::read_point_text(curve, params, 2, false, points).empty()) std::exit(3);
  const std::string base_hash(64, 'a');
  std::string typed = std::string(proof::draw_credential_code().text());
  std::string typed_too = "0123-4567-89AB-CDEF-GHJK-MNPQ-RSCT";
  ectally::ct::classify(typed_too.data(), typed_too.size());
  for (const std::string* text : {&typed, &typed_too}) {
    proof::CredentialCode code;
    if (!proof::credential_code_problem(*text, code).empty()) std::exit(3);
    proof::Scalar key;
    if (!proof::credential_key(code, base_hash, key)) std::exit(3);
    const ectally::Point credential = proof::public_credential(curve, points[0], key);
    ectally::append_point(result, curve, credential);
    result += ' ';
    result += proof::sign(curve, points[0], base_hash, key, "a ballot");
    result += ' ';
  }
  ectally::field::wipe(typed.data(), typed.size());
  ectally::field::wipe(typed_too.data(), typed_too.size());
  // A set of three through its call, the codes handed back as a host takes them.
  char* codes = nullptr;
  char* list = nullptr;
  ectally_error error{};
  must(ectally_credentials_make(params.c_str(), base_hash.c_str(), 3, &codes, &list, &error),
       error);
  result += list;
  ectally_free(codes);
  ectally_free(list);
}

}  // namespace

int main(int argc, char** argv) {
  std::string operation = argc > 1 ? argv[1] : "";
  const std::string phase = operation;
  const std::string lanes_suffix = "-lanes";
  if (operation.size() > lanes_suffix.size() &&
      operation.compare(operation.size() - lanes_suffix.size(), lanes_suffix.size(),
                        lanes_suffix) == 0) {
    setenv("ECTALLY_PORTABLE_LANES", "1", 1);
    operation.resize(operation.size() - lanes_suffix.size());
  }
  // The vote's operations take the folder of their election.
  if ((operation == "vote-setup" || operation == "vote") && argc != 3) {
    std::fprintf(stderr, "usage: ctime_check %s FOLDER\n", operation.c_str());
    return 2;
  }
  if (operation == "vote-setup") {
    make_open_election(argv[2]);
    return 0;
  }
  if (operation == "steps-before" || is_step(operation)) {
    const bool before = operation == "steps-before";
    if (argc != (before ? 4 : 3)) {
      std::fprintf(stderr,
                   "usage: ctime_check steps-before STEP FOLDER | ctime_check STEP FOLDER\n");
      return 2;
    }
    const std::string folder = argv[before ? 3 : 2];
    const StepFolder steps{folder + "/record", folder};
    if (before) {
      steps_before(argv[2], steps);
      return 0;
    }
    std::fprintf(stderr, "@@ phase %s\n", phase.c_str());
    step_of_trustee_1(operation, steps);
    std::fprintf(stderr, "@@ phase done\n");
    return 0;
  }
  // Public inputs with no secret behind them: g and h, with g standing in for the joint key
  // and the pair (g, h) for an aggregate.
  const std::string params = ectally::param(1).c_str();
  std::fprintf(stderr, "@@ phase %s\n", phase.c_str());
  ectally::Text result;
  if (operation == "keygen") {
    Tokens in(params);
    result = ectally::keygen(in);
  } else if (operation == "enc") {
    // The voter's choice is as secret as the randomness.
    std::int32_t choice = 2;
    ectally::ct::classify(&choice, sizeof choice);
    Tokens in(params), key(params);
    result = ectally::enc(in, key, choice, 3);
  } else if (operation == "dec") {
    std::string secret = "AKmVsQ3dPj0n8Jq2ZxT5wLcYbE7uHf1GiR9oNa4Ds6Ue";
    ectally::ct::classify(secret.data(), secret.size());
    Tokens aggregate(params + " " + params);
    result = ectally::dec(secret, aggregate);
  } else if (operation == "vote") {
    vote_in_folder(argv[2]);
  } else if (operation == "selfcheck") {
    volatile unsigned char secret = 1;
    ectally::ct::classify(const_cast<unsigned char*>(&secret), 1);
    if (secret == 1) result = "marked";
  } else if (operation == "keygen-proved" || operation == "enc-proved" ||
             operation == "dec-proved" || operation == "keygen-proved-v2" ||
             operation == "enc-proved-v2" || operation == "dec-proved-v2" ||
             operation == "enc-audit" || operation == "enc-audit-v2") {
    // The provers: their nonces, simulated challenges and responses are drawn as secrets.
    ectally::Curve curve;
    ectally::proof::Election election;
    std::vector<ectally::Point> points;
    ectally::proof::read_point_text(curve, params, 2, false, points);
    election.g = points[0];
    election.h = points[1];
    election.joint = points[0];
    election.option_count = 3;
    const bool v2 = operation.size() > 3 && operation.compare(operation.size() - 3, 3, "-v2") == 0;
    const std::string kind = v2 ? operation.substr(0, operation.size() - 3) : operation;
    if (kind == "keygen-proved") {
      result = v2 ? ectally::proof::keygen_with_proof_v2(curve, election, kElectionId, 2).proof
                  : ectally::proof::keygen_with_proof(curve, election).proof;
    } else if (kind == "enc-proved") {
      std::int32_t choice = 2;
      ectally::ct::classify(&choice, sizeof choice);
      result = v2 ? ectally::proof::enc_with_proof_v2(curve, election, kElectionId, choice).proof
                  : ectally::proof::enc_with_proof(curve, election, choice).proof;
    } else if (kind == "enc-audit") {
      // The opening of a ballot that may yet be cast: its choice digits are as secret as r.
      std::int32_t choice = 2;
      ectally::ct::classify(&choice, sizeof choice);
      result = ectally::proof::enc_for_audit(curve, election, v2 ? kElectionId : "", choice).audit;
    } else {
      const ectally::SecretScalar secret = curve.random_scalar();
      std::vector<ectally::Point> aggregate = {points[0], points[1], points[0],
                                               points[1], points[0], points[1]};
      result =
          v2 ? ectally::proof::dec_with_proof_v2(curve, election, kElectionId, 2, secret, aggregate)
                   .proof
             : ectally::proof::dec_with_proof(curve, election, secret, aggregate).proof;
    }
  } else if (operation == "threshold") {
    // A 3-of-5 trustee's dealing: its x1 and coefficients are drawn as secrets, committed to
    // with their proofs, and its share for trustee 2 is evaluated, sealed, opened with trustee
    // 2's x1 (drawn as a secret) and checked.
    ectally::Curve curve;
    std::vector<ectally::Point> points;
    ectally::proof::read_point_text(curve, params, 2, false, points);
    const ectally::proof::Election election{points[0], points[1], points[0], 1};
    const ectally::SecretScalar x1 = curve.random_scalar();
    const ectally::proof::Polynomial polynomial = ectally::proof::draw_polynomial(curve, x1, 3);
    const ectally::proof::Commitments commitments =
        ectally::proof::commit_polynomial(curve, election, kElectionId, 1, polynomial);
    const ectally::SecretScalar receiver_x1 = curve.random_scalar();
    ectally::Point dealer_a1, receiver_a1;
    curve.multiply(dealer_a1, points[0], x1);
    curve.multiply(receiver_a1, points[0], receiver_x1);
    const ectally::proof::Scalar share = ectally::proof::evaluate_share(polynomial, 2);
    const ectally::Text sealed =
        ectally::proof::seal_share(curve, election, kElectionId, 1, 2, receiver_a1, share);
    ectally::proof::Scalar opened;
    const std::string problem = ectally::proof::open_share(curve, kElectionId, 1, 2, receiver_x1,
                                                           {sealed.data(), sealed.size()}, opened);
    const bool holds =
        ectally::proof::share_matches(curve, election, dealer_a1, commitments.points, 2, opened);
    result = commitments.proof;
    result += problem.empty() && holds ? " opened" : " refused";
  } else if (operation == "credential") {
    credential_phase(params, result);
  } else if (operation == "lanes") {
    setenv("ECTALLY_PORTABLE_LANES", "1", 1);
    lanes_phase(params, result);
  } else if (operation == "trustee-secret" || operation == "threshold-decrypt") {
    trustee_secret_phase(params, operation == "threshold-decrypt", result);
  } else if (!public_entry(operation, params)) {
    std::fprintf(stderr, "usage: ctime_check OPERATION (see scripts/ctime_check.sh)\n");
    return 2;
  }
  std::fprintf(stderr, "@@ phase done\n");
  return 0;
}
