/*
 * Chooses the row of version rules that the verifier's checks follow, by the text of a `version`
 * file or by a number. Both lookups search one constant table and return references into it, which
 * stay valid as long as the program runs. Text that matches no row is thrown as a Fault, an
 * unknown number as a LibraryError.
 */
#include "record/check_version.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/library_error.h"
#include "group/error_place.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/proofs_v2.h"
#include "record/record_checks.h"

namespace ectally::record {

namespace {

// Version 1's proofs name neither the election nor the trustee.
std::string key_proof_v1(const Curve& curve, const proof::Election& election, std::string_view,
                         std::size_t, const std::vector<Point>& line,
                         const std::vector<proof::Scalar>& proof) {
  return proof::verify_key_proof(curve, election, line, proof);
}

// Drops the id and the trustee's index, which version 1's check does not take, so that both rows
// fit the same function pointer type.
std::string partial_proof_v1(const Curve& curve, const proof::Election& election, std::string_view,
                             std::size_t, const Point& a1, const std::vector<Point>& aggregate,
                             const std::vector<Point>& partial,
                             const std::vector<proof::Scalar>& proof) {
  return proof::verify_partial_proof(curve, election, a1, aggregate, partial, proof);
}

constexpr RecordVersion kVersions[] = {
    {1, nullptr, false, false, false, proof::ballot_proof_scalars, key_proof_v1, partial_proof_v1},
    {2, "ectally-record-2", true, true, true, proof::ballot_proof_tokens_v2,
     proof::verify_key_proof_v2, proof::verify_partial_proof_v2},
};

}  // namespace

const RecordVersion& version_in(const ArtifactText& file) {
  if (file.missing) {
    // The table must keep a row without a tag: if none were left, a missing file would fall
    // through to line_of below.
    for (const RecordVersion& version : kVersions)
      if (version.tag == nullptr) return version;
  }
  const std::string& text = line_of(file);
  std::string known;
  for (const RecordVersion& version : kVersions) {
    if (version.tag == nullptr) continue;
    if (text == version.tag) return version;
    known += (known.empty() ? "\"" : ", \"") + std::string(version.tag) + "\"";
  }
  throw Fault{"version line 1: \"" + printable(text.substr(0, 24)) +
              "\" is no record version known here (" + known +
              ", or no version file for version 1)"};
}

const RecordVersion& record_version(int number) {
  for (const RecordVersion& version : kVersions)
    if (version.number == number) return version;
  throw LibraryError::internal("record_version");
}

std::size_t version_file_size() {
  std::size_t longest = 0;
  for (const RecordVersion& version : kVersions)
    if (version.tag != nullptr) longest = std::max(longest, std::strlen(version.tag));
  // The one tag in the table has 16 characters, which makes the limit 18 bytes.
  return longest + 2;
}

}  // namespace ectally::record
