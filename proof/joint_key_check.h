#pragma once
// The joint key of trustees' public lines, made only when every line's key proof holds and no
// trustee's key is there twice: the one check of the key proving calls and the steps.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/verdict.h"
#include "group/curve.h"
#include "proof/scalar.h"

namespace ectally::proof {

// "" for a proof that holds; otherwise ECTALLY_E_PROOF with `what` and the problem.
Verdict failed_proof(const std::string& what, const std::string& problem);

// The lines of a text of one item per line; a final line feed ends the last line.
std::vector<std::string_view> lines_of(std::string_view text);

// One trustee's key proof check: "" or what fails, for trustee `trustee` (from 1).
using KeyProofCheck = std::function<std::string(
    std::size_t trustee, const std::vector<Point>& public_line, const std::vector<Scalar>& proof)>;

// combpk of the public lines, one per line, after every line's key proof, in the same order in
// `key_proofs`, holds under `verify` and no A1 repeats.
Verdict checked_joint_key(const Curve& curve, const char* params, const char* public_lines,
                          const char* key_proofs, Text& text, const KeyProofCheck& verify);

// The first point token pair of a line (a public line's A1), as written.
std::string_view first_pair(std::string_view line);

}  // namespace ectally::proof
