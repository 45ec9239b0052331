#pragma once
// The cores of the election operations, on points already read: what the plain calls, the safe
// calls, the provers and the record verifier share, so that each operation is written once.
// The draws come from the curve's generator in the order the plain operations make them, and
// the texts are the plain operations' own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "group/group.h"

namespace ectally {

// The tables of g and Y for one call's secret products: made once, they serve every option's
// r*g and r*Y and the nonces of the call's proofs. Making both costs one to one and a half
// products, and each product by a table about 0.6 of one without.
struct SecretBases {
  SecretBases(const Point& g_point, const Point& joint_point) : g(g_point), joint(joint_point) {}
  BaseTable g;
  BaseTable joint;
};

// keygen: x1 and then x2 drawn, and the public line A1 = x1*g, A2 = x2*g, A3 = x2*h.
struct KeyShare {
  SecretScalar x1;
  SecretScalar x2;
  std::vector<Point> public_line;
};
KeyShare draw_key_share(Curve& curve, const Point& g, const Point& h);
// The same with g's table, which the caller's other products by g share.
KeyShare draw_key_share(Curve& curve, const BaseTable& g, const Point& h);
// keygen's text: the public line, a line feed and x1.
Text key_share_text(const Curve& curve, KeyShare& share);

// combpk: one public line's A1, A2 and A3 added into the sums S1, S2 and S3.
void add_public_line(const Curve& curve, std::vector<Point>& sums, const Point& a1, const Point& a2,
                     const Point& a3);
// combpk's text once every public line is in the sums: g goes into S3.
Text joint_key_text(const Curve& curve, std::vector<Point>& sums, const Point& g);

// enc's ballot before it is written: for each option in turn r drawn, and (r*g, r*Y) with g
// added to C2 under the option's mark. The choice steers no branch and no memory index.
struct EncryptedOptions {
  EncryptedOptions() = default;
  EncryptedOptions(const EncryptedOptions&) = delete;
  EncryptedOptions& operator=(const EncryptedOptions&) = delete;
  ~EncryptedOptions();
  std::vector<Point> pairs;              // C1 and C2 of option 1, then of option 2, ...
  std::vector<SecretScalar> randomness;  // each option's r
  std::vector<std::uint32_t> marks;      // all ones for the chosen option, 0 for the others
};
// A choice outside 1..options, compared as given, marks no option.
void encrypt_options(Curve& curve, const Point& g, const Point& joint, std::int32_t choice,
                     std::size_t options, EncryptedOptions& ballot);
// The same with the tables of g and Y, which the caller's proofs share.
void encrypt_options(Curve& curve, const Point& g, const SecretBases& bases, std::int32_t choice,
                     std::size_t options, EncryptedOptions& ballot);

// addec: a ballot's C1 and C2 of option `option` (from 0) added into the aggregate's sums,
// sums[2 * option] and sums[2 * option + 1].
inline void add_option_pair(const Curve& curve, std::vector<Point>& sums, std::size_t option,
                            const Point& c1, const Point& c2) {
  curve.add(sums[2 * option], sums[2 * option], c1);
  curve.add(sums[2 * option + 1], sums[2 * option + 1], c2);
}
// addec: every pair of `pairs` (a ballot's, or the sums of other ballots) added in.
void add_pairs(const Curve& curve, std::vector<Point>& sums, const std::vector<Point>& pairs);

// dec: the entry -(x*C1) of one pair of the aggregate.
void partial_entry(const Curve& curve, Point& entry, const Point& c1, const SecretScalar& x);
// dec's text: each entry followed by one space.
Text partial_text(const Curve& curve, std::vector<Point>& entries);

// tally: for each option, the smallest m below `bound` with m*g equal to its sum (C2 plus every
// trustee's entry), or the bound itself when there is none.
std::vector<std::uint64_t> decrypted_counts(const Curve& curve, const Point& g,
                                            std::vector<Point>& sums, std::uint64_t bound);
// The room a count below or at `bound` takes in tally's text, with the space after it.
std::size_t count_text_size(std::uint64_t bound);
// tally's text of the counts, appended.
void append_counts(Text& out, const std::vector<std::uint64_t>& counts);

}  // namespace ectally
