/*
 * Keeps one constant per record version and finds the right one for a reader. first() and second()
 * each own a static object, and all() strings their addresses into a list ended by nullptr. Both
 * lookups, the list of tags and the two size limits walk that list, so a version added there is
 * taken into account by them without further change. Versions cannot be copied, so a caller may
 * hold the address and compare versions by it.
 */
#include "record/version.h"

#include <algorithm>
#include <cstring>

#include "proof/ballot_proof_text_v2.h"
#include "proof/proofs_v2.h"

namespace ectally::record {

namespace {

// Version 1's proofs name neither the election nor the trustee.
std::string key_proof_v1(const Curve& curve, const proof::Election& election, std::string_view,
                         std::size_t, const std::vector<Point>& line,
                         const std::vector<proof::Scalar>& proof) {
  return proof::verify_key_proof(curve, election, line, proof);
}

std::string partial_proof_v1(const Curve& curve, const proof::Election& election, std::string_view,
                             std::size_t, const Point& a1, const std::vector<Point>& aggregate,
                             const std::vector<Point>& partial,
                             const std::vector<proof::Scalar>& proof) {
  return proof::verify_partial_proof(curve, election, a1, aggregate, partial, proof);
}

// Version 1's bit proof: four scalars an option, and four for the sum.
constexpr std::size_t kBitProofScalarsV1 = 4;

}  // namespace

// The nullptr tag makes tagged() and known_tags() pass over this version; written("1") still finds
// it.
const RecordVersion& RecordVersion::first() {
  static constexpr RecordVersion version(
      Row{1, nullptr, false, false, false, kBitProofScalarsV1, key_proof_v1, partial_proof_v1});
  return version;
}

const RecordVersion& RecordVersion::second() {
  static constexpr RecordVersion version(Row{2, "ectally-record-2", true, true, true,
                                             proof::kBitProofTokensV2, proof::verify_key_proof_v2,
                                             proof::verify_partial_proof_v2});
  return version;
}

const RecordVersion* const* RecordVersion::all() {
  static const RecordVersion* const versions[] = {&first(), &second(), nullptr};
  return versions;
}

// The match is exact, so the line feed of a `version` file must be cut off before the call.
const RecordVersion* RecordVersion::tagged(std::string_view text) {
  for (const RecordVersion* const* v = all(); *v != nullptr; ++v)
    if ((*v)->tag_ != nullptr && text == (*v)->tag_) return *v;
  return nullptr;
}

// Compares text instead of parsing a number: "2" is found, while "02", "+2" and "" give nullptr.
const RecordVersion* RecordVersion::written(std::string_view text) {
  for (const RecordVersion* const* v = all(); *v != nullptr; ++v)
    if (text == std::to_string((*v)->number_)) return *v;
  return nullptr;
}

std::string RecordVersion::known_tags() {
  std::string known;
  for (const RecordVersion* const* v = all(); *v != nullptr; ++v)
    if ((*v)->tag_ != nullptr)
      known += (known.empty() ? "\"" : ", \"") + std::string((*v)->tag_) + "\"";
  return known;
}

// The longest tag, "ectally-record-2", has 16 characters, which gives 18: its line feed and one
// byte over.
std::size_t RecordVersion::version_file_size() {
  std::size_t longest = 0;
  for (const RecordVersion* const* v = all(); *v != nullptr; ++v)
    if ((*v)->tag_ != nullptr) longest = std::max(longest, std::strlen((*v)->tag_));
  return longest + 2;
}

// With 2 options version 1 needs 8 + 4 * 3 = 20 tokens and version 2 needs 8 + 11 * 3 = 41, so the
// answer is 41.
std::size_t RecordVersion::most_ballot_line_tokens(std::size_t options) {
  std::size_t most = 0;
  for (const RecordVersion* const* v = all(); *v != nullptr; ++v)
    most = std::max(most, (*v)->ballot_line_tokens(options));
  return most;
}

}  // namespace ectally::record
