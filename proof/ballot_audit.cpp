#include "proof/ballot_audit.h"

#include "base/library_error.h"
#include "base/memory.h"
#include "base/wipe.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "group/strict_tokens.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"

namespace ectally::proof {
namespace {

// The choice token: decimal 0..options with no leading zero; "" or what is wrong.
std::string choice_problem(std::string_view token, std::size_t options, std::int32_t& choice) {
  const bool digits = !token.empty() && token.size() <= 10 &&
                      token.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || (token.size() > 1 && token[0] == '0'))
    return token_name(1, token) + ": a choice that is no decimal number without leading zeros";
  const unsigned long long value = std::stoull(std::string(token));
  if (value > options)
    return token_name(1, token) + ": a choice above the option count " + std::to_string(options);
  choice = static_cast<std::int32_t>(value);
  return "";
}

// Every option's pair recomputed from its r and the choice; "" or the first option that differs.
std::string reopened_problem(const Curve& curve, const Election& election,
                             const std::vector<Point>& ballot,
                             const std::vector<Scalar>& randomness, std::int32_t choice) {
  Point c1, c2;
  for (std::size_t i = 0; i < election.option_count; ++i) {
    const SecretScalar r = scalar_to_secret(randomness[i]);
    curve.multiply(c1, election.g, r);
    curve.multiply(c2, election.joint, r);
    // The opening is public now: the marked option may be found by a branch.
    if (static_cast<std::size_t>(choice) == i + 1) curve.add(c2, c2, election.g);
    if (!curve.equal(c1, ballot[2 * i]) || !curve.equal(c2, ballot[2 * i + 1]))
      return "option " + std::to_string(i + 1) +
             ": the audit text's r and choice do not give the ballot's pair";
  }
  return "";
}

std::size_t proof_tokens(std::string_view id, std::size_t options) {
  return id.empty() ? ballot_proof_scalars(options) : ballot_proof_tokens_v2(options);
}

AuditOutcome checked(const Curve& curve, const Election& election, std::string_view id,
                     const std::vector<std::string_view>& tokens, std::size_t audit_first,
                     std::string_view line) {
  AuditOutcome outcome;
  const std::size_t options = election.option_count;
  const std::size_t ballot_tokens = 4 * options;
  std::vector<Point> points;
  std::vector<Scalar> proof;
  std::vector<BitProof> bits;
  std::vector<Scalar> randomness;
  std::int32_t choice = -1;
  outcome.problem = read_points(curve, tokens, 0, 2 * options, points);
  if (outcome.problem.empty()) {
    outcome.problem =
        id.empty() ? read_scalars(tokens, ballot_tokens, ballot_proof_scalars(options), proof)
                   : read_ballot_proof_v2(curve, tokens, ballot_tokens, options, bits);
  }
  if (outcome.problem.empty()) {
    // Token names in the audit text count from its own first token.
    const std::vector<std::string_view> audit(
        tokens.begin() + static_cast<std::ptrdiff_t>(audit_first), tokens.end());
    std::string problem = choice_problem(audit[0], options, choice);
    if (problem.empty()) problem = read_scalars(audit, 1, options, randomness);
    if (!problem.empty()) outcome.problem = "audit text: " + problem;
  }
  if (!outcome.problem.empty()) {
    outcome.unreadable = true;
    return outcome;
  }
  const std::string_view last = tokens[ballot_tokens - 1];
  const std::string_view ballot_text =
      line.substr(0, static_cast<std::size_t>(last.data() + last.size() - line.data()));
  outcome.problem = id.empty()
                        ? verify_ballot_proof(curve, election, points, proof)
                        : verify_ballot_proof_v2(curve, election, id, ballot_text, points, bits);
  if (outcome.problem.empty()) {
    const std::string problem = reopened_problem(curve, election, points, randomness, choice);
    if (!problem.empty()) outcome.problem = "audit text: " + problem;
  }
  if (!outcome.problem.empty()) return outcome;
  outcome.ballot_text = ballot_text;
  outcome.choice = choice;
  return outcome;
}

}  // namespace

AuditableBallot enc_for_audit(Curve& curve, const Election& election, std::string_view id,
                              std::int32_t choice) {
  const std::size_t options = election.option_count;
  if (options == 0) throw LibraryError::internal("enc");
  check_memory(memory_for(options, 14 * (kPointFootprint + kMaxPointText + 1)), "enc");

  AuditableBallot out;
  reserve_text(out.ballot, options * 2 * (kMaxPointText + 1), "enc");
  EncryptedOptions ballot;
  encrypt_options(curve, election.g, election.joint, choice, options, ballot);
  append_points(out.ballot, curve, ballot.pairs);

  std::vector<Scalar> randomness;
  randomness.reserve(options);
  for (const SecretScalar& r : ballot.randomness) randomness.push_back(scalar_from_secret(r));
  out.proof = id.empty()
                  ? prove_ballot(curve, election, ballot.pairs, randomness, ballot.marks)
                  : prove_ballot_v2(curve, election, id, {out.ballot.data(), out.ballot.size()},
                                    ballot.pairs, randomness, ballot.marks);

  // The opening: the marked option's number found under masks, then each r. Its decimal digits
  // are the one place whose length follows the choice: the text exists to reveal it.
  std::uint32_t marked = 0;
  for (std::size_t i = 0; i < options; ++i)
    marked |= ballot.marks[i] & static_cast<std::uint32_t>(i + 1);
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + marked % 10);
    marked /= 10;
  } while (marked != 0);
  while (count > 0) out.audit.push_back(digits[--count]);
  field::wipe(digits, sizeof digits);
  for (const Scalar& r : randomness) {
    out.audit.push_back(' ');
    append_scalar(out.audit, r);
  }
  return out;
}

AuditOutcome check_audited_line(const Curve& curve, const Election& election, std::string_view id,
                                std::string_view line) {
  std::vector<std::string_view> tokens;
  const std::size_t options = election.option_count;
  const std::size_t audit_first = 4 * options + proof_tokens(id, options);
  AuditOutcome outcome;
  outcome.problem = split_tokens(line, false, tokens);
  if (outcome.problem.empty() && tokens.size() != audit_first + 1 + options)
    outcome.problem = std::to_string(tokens.size()) + " tokens where " +
                      std::to_string(audit_first + 1 + options) +
                      " belong (the ballot's, its proof's, then its audit text's)";
  if (!outcome.problem.empty()) {
    outcome.unreadable = true;
    return outcome;
  }
  return checked(curve, election, id, tokens, audit_first, line);
}

AuditOutcome check_audit(const Curve& curve, const Election& election, std::string_view id,
                         std::string_view ballot_line, std::string_view audit) {
  std::string line(ballot_line);
  line += ' ';
  line += audit;
  AuditOutcome outcome = check_audited_line(curve, election, id, line);
  outcome.ballot_text = outcome.problem.empty() ? ballot_line.substr(0, outcome.ballot_text.size())
                                                : std::string_view();
  return outcome;
}

}  // namespace ectally::proof
