#pragma once
// The voter's challenge to the device: a ballot is either cast or audited. An audited ballot is
// published with its audit text, the choice and each option's r, so that any other device can
// recompute every pair and see what the ballot encrypted; an audited ballot is never counted.
// Audit text: the choice in decimal (0 when the ballot marks no option), then each option's r
// as canonical radix-64 below n, separated by single spaces. An audited line is the ballot's
// line in the ballots file (ballot, one space, proof), one space, and the audit text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "group/curve.h"
#include "proof/proofs.h"

namespace ectally::proof {

struct AuditableBallot {
  Text ballot;
  Text proof;
  Text audit;  // the ballot's opening: it must be shown only when the voter audits
};

// enc_with_proof's ballot and proof, and the audit text that opens it; with an election id
// `id` the proof is enc_with_proof_v2's, without one (empty) version 1's.
AuditableBallot enc_for_audit(Curve& curve, const Election& election, std::string_view id,
                              std::int32_t choice);

// The audit text of a ballot whose options have the marks `marks` (all ones for the chosen one)
// and the r's `randomness`: no branch or memory index follows either.
Text opening_text(const std::vector<std::uint32_t>& marks, const std::vector<Scalar>& randomness);

// The choice an audited line opens to, once its ballot proof holds and its audit text gives
// back every pair; otherwise `problem` says what fails (naming the token or the option) and
// the choice is -1. `ballot_text` receives the ballot part of the line. The ballot proof is
// version 2's of the election `id`, or version 1's when `id` is empty.
struct AuditOutcome {
  std::int32_t choice = -1;
  std::string problem;
  bool unreadable = false;  // the problem is a text no writer produces, not a failing check
  std::string_view ballot_text;
};
AuditOutcome check_audited_line(const Curve& curve, const Election& election, std::string_view id,
                                std::string_view line);

// The same for a ballot line and its audit text given apart.
AuditOutcome check_audit(const Curve& curve, const Election& election, std::string_view id,
                         std::string_view ballot_line, std::string_view audit);

}  // namespace ectally::proof
