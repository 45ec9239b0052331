#include "proof/ballot_audit.h"

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/memory.h"
#include "base/wipe.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "group/radix64.h"
#include "group/strict_tokens.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/proofs_v2.h"
#include "proof/proved_ballot.h"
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

// All ones when a equals b, else 0.
std::uint32_t same(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t d = a ^ b;
  return ((d | (0 - d)) >> 31) - 1;
}

// Drops the bytes of `text` whose `keep` is 0 and closes the gaps, in the same steps for every
// pattern: each kept byte moves left by the number of dropped bytes before it, one bit of that
// count per round from the lowest. Two kept bytes never meet in a round, since their counts
// differ by less than their distance. Returns the number dropped.
std::uint32_t close_gaps(Text& text,
                         std::vector<std::uint32_t, WipingAllocator<std::uint32_t>>& keep) {
  const std::size_t size = text.size();
  std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> shift(size);
  std::uint32_t dropped = 0;
  for (std::size_t i = 0; i < size; ++i) {
    shift[i] = dropped & keep[i];
    dropped += ~keep[i] & 1;
  }
  for (std::size_t step = 1; step < size; step *= 2) {
    for (std::size_t i = step; i < size; ++i) {
      const std::uint32_t move =
          keep[i] & (0 - ((shift[i] / static_cast<std::uint32_t>(step)) & 1));
      const std::size_t to = i - step;
      const auto byte_mask = static_cast<unsigned char>(move);
      text[to] = static_cast<char>((static_cast<unsigned char>(text[i]) & byte_mask) |
                                   (static_cast<unsigned char>(text[to]) & ~byte_mask));
      shift[to] = (shift[i] & move) | (shift[to] & ~move);
      keep[to] = (keep[i] & move) | (keep[to] & ~move);
      keep[i] &= ~move;
    }
  }
  return dropped;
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

// A ballot that is cast keeps its opening secret, and the lengths of the number and of each r
// follow their values, so the text is written in fixed places first (ten digit positions,
// and each r as 44 digits) and then closed over the number's leading zeros and each r's leading
// groups of "AAAA" (three zero bytes) without a branch or an index on them.
Text opening_text(const std::vector<std::uint32_t>& marks, const std::vector<Scalar>& randomness) {
  constexpr std::size_t kPositions = 10;  // the digits of 2^32 - 1
  constexpr std::size_t kScalarDigits = 44;
  std::uint32_t marked = 0;
  for (std::size_t i = 0; i < marks.size(); ++i)
    marked |= marks[i] & static_cast<std::uint32_t>(i + 1);
  const std::size_t size = kPositions + randomness.size() * (kScalarDigits + 1);
  Text text;
  reserve_text(text, size, "enc");
  text.resize(kPositions);
  // A division by the constant 10 is a product and a shift, whatever the value.
  for (std::size_t i = kPositions; i-- > 0;) {
    text[i] = static_cast<char>('0' + marked % 10);
    marked /= 10;
  }
  for (const Scalar& r : randomness) {
    text.push_back(' ');
    append_secret_radix64(text, scalar_to_secret(r));
  }
  std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> keep(size, ~std::uint32_t{0});
  std::uint32_t leading = ~std::uint32_t{0};
  for (std::size_t i = 0; i + 1 < kPositions; ++i) {
    leading &= same(static_cast<unsigned char>(text[i]), '0');
    keep[i] = ~leading;
  }
  for (std::size_t first = kPositions + 1; first < size; first += kScalarDigits + 1) {
    leading = ~std::uint32_t{0};
    for (std::size_t group = first; group < first + kScalarDigits; group += 4) {
      for (std::size_t i = group; i < group + 4; ++i)
        leading &= same(static_cast<unsigned char>(text[i]), 'A');
      for (std::size_t i = group; i < group + 4; ++i) keep[i] = ~leading;
    }
  }
  std::uint32_t dropped = close_gaps(text, keep);
  // The text's length is what whoever is shown the text sees first.
  ct::declassify(&dropped, sizeof dropped);
  text.resize(size - dropped);
  return text;
}

AuditableBallot enc_for_audit(Curve& curve, const Election& election, std::string_view id,
                              std::int32_t choice) {
  AuditableBallot out;
  ProvedText proved =
      enc_with_ballot_proof(curve, election, choice, 14, [&](const BallotOpening& opened) {
        Text proof = id.empty()
                         ? prove_ballot(curve, election, opened.bases, opened.pairs,
                                        opened.randomness, opened.marks)
                         : prove_ballot_v2(curve, election, opened.bases, id, opened.ballot_text,
                                           opened.pairs, opened.randomness, opened.marks);
        out.audit = opening_text(opened.marks, opened.randomness);
        return proof;
      });
  out.ballot = std::move(proved.artifact);
  out.proof = std::move(proved.proof);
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
