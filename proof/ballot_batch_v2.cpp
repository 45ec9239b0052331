#include "proof/ballot_batch_v2.h"

#include <cstdint>

#include "field/fp.h"
#include "field/multi_multiply.h"
#include "group/point_codec.h"
#include "proof/ballot_proof_text_v2.h"
#include "proof/digest.h"
#include "proof/os_random.h"
#include "proof/proofs_v2.h"

namespace ectally::proof {
namespace {

constexpr std::size_t kWeightBytes = 16;  // 128-bit weights
constexpr std::size_t kSeedBytes = 32;

// A scalar's limbs as bytes, lowest first, for the batch's transcript.
void append_scalar(std::string& out, const Scalar& value) {
  for (const std::uint64_t limb : value.limb)
    for (int i = 0; i < 8; ++i) out += static_cast<char>((limb >> (8 * i)) & 0xff);
}

// A weight below 2^128, so below n as it stands: set as two limbs, with no reduction to pay
// for.
Scalar weight_of(const unsigned char* bytes) {
  Scalar weight;
  for (std::size_t i = 0; i < kWeightBytes; ++i)
    weight.limb[i / 8] |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i % 8));
  // A zero weight would drop its equation from the check.
  if ((weight.limb[0] | weight.limb[1]) == 0) weight.limb[0] = 1;
  return weight;
}

}  // namespace

#ifdef ECTALLY_VERIFY
void check_batch_weight(const Scalar& weight) {
  const std::uint64_t any = weight.limb[0] | weight.limb[1] | weight.limb[2] | weight.limb[3];
  field::detail::check_holds(std::uint64_t{0} - static_cast<std::uint64_t>(any != 0),
                             "BallotBatchV2::failing", "drew a zero weight");
}
#endif

namespace {

// The text of `count` tokens from `first` of a line split at single spaces, the spaces between
// them included.
std::string_view tokens_text(const std::vector<std::string_view>& tokens, std::size_t first,
                             std::size_t count) {
  const std::string_view& last = tokens[first + count - 1];
  return {tokens[first].data(),
          static_cast<std::size_t>(last.data() + last.size() - tokens[first].data())};
}

}  // namespace

BallotBatchV2::BallotBatchV2(const Curve& curve, const Election& election,
                             std::string_view election_id)
    : curve_(curve),
      election_(election),
      context_(ballot_context_v2(curve, election, election_id)),
      options_(election.option_count),
      terms_(4 * (election.option_count + 1) + 2 * election.option_count) {}

Sha256Digest BallotBatchV2::add(std::string_view ballot_text,
                                const std::vector<std::string_view>& tokens,
                                const std::vector<Point>& ballot, std::vector<BitProof>& proof) {
  const Sha256Digest raw_digest = sha256(ballot_text, "verify");
  const std::string digest = lower_hex(raw_digest.data(), raw_digest.size());
  transcript_ += digest;
  std::vector<Point> sums(2, Point());
  for (std::size_t i = 0; i < options_; ++i) {
    curve_.add(sums[0], sums[0], ballot[2 * i]);
    curve_.add(sums[1], sums[1], ballot[2 * i + 1]);
  }
  // Only the sum's pair is written for its challenge: every other point is hashed as the token
  // pair it was read from.
  curve_.make_affine_var(sums);  // public: the challenge writes them
  Text sum_text;
  append_point(sum_text, curve_, sums[0]);
  sum_text += ' ';
  append_point(sum_text, curve_, sums[1]);
  const std::size_t proof_first = 4 * options_;
  for (std::size_t k = 0; k <= options_; ++k) {
    const bool is_sum = k == options_;
    BitProof& bit = proof[k];
    const std::string_view pair =
        is_sum ? std::string_view(sum_text.data(), sum_text.size()) : tokens_text(tokens, 4 * k, 4);
    const Scalar c = bit_challenge_v2(curve_, context_, digest, is_sum ? 0 : k + 1, pair,
                                      tokens_text(tokens, proof_first + kBitProofTokensV2 * k, 8));
    bit.c1 = scalar_sub(c, bit.c0);
    // The challenge binds the ballot and the commitments; with c0, s0 and s1 the transcript
    // holds every number the bit proof's equations are made of.
    for (const Scalar& value : {c, bit.c0, bit.s0, bit.s1}) append_scalar(transcript_, value);
    for (const Scalar* value : {&bit.c0, &bit.c1, &bit.s0, &bit.s1})
      proof_values_.push_back(*value);
    for (const Point* commitment : {&bit.a0, &bit.b0, &bit.a1, &bit.b1})
      points_.push_back(commitment->value());
  }
  for (const Point& point : ballot) points_.push_back(point.value());
  ++count_;
  return raw_digest;
}

void BallotBatchV2::clear() {
  count_ = 0;
  transcript_.clear();
  points_.clear();
  proof_values_.clear();
}

std::vector<std::size_t> BallotBatchV2::failing() {
  std::vector<std::size_t> out;
  if (count_ == 0) return out;
  const std::size_t equations = 4 * (options_ + 1);
  // The seed makes the weights unknown to whoever made the proofs; hashed with the batch's
  // transcript they stay tied to these very proofs even when the system's source is broken
  // (all zeros, a constant): then the check is still as strong as a challenge is.
  std::string input(kSeedBytes, '\0');
  os_random_bytes(reinterpret_cast<unsigned char*>(input.data()), kSeedBytes);
  input += transcript_;
  std::vector<unsigned char> weights(count_ * equations * kWeightBytes);
  shake256(input, weights.data(), weights.size(), "verify");

  scalars_.assign(count_ * terms_, Scalar{});
  g_multiples_.assign(count_, Scalar{});
  y_multiples_.assign(count_, Scalar{});
  const unsigned char* next_weight = weights.data();
  for (std::size_t b = 0; b < count_; ++b) {
    Scalar* terms = &scalars_[b * terms_];
    Scalar* pairs = terms + equations;  // C1 and C2 of each option
    Scalar& g = g_multiples_[b];
    Scalar& y = y_multiples_[b];
    for (std::size_t k = 0; k <= options_; ++k) {
      Scalar rho[4];
      for (Scalar& weight : rho) {
        weight = weight_of(next_weight);
        check_batch_weight(weight);
        next_weight += kWeightBytes;
      }
      const Scalar* v = &proof_values_[(b * (options_ + 1) + k) * 4];
      const Scalar& c0 = v[0];
      const Scalar& c1 = v[1];
      const Scalar& s0 = v[2];
      const Scalar& s1 = v[3];
      // rho0*(a0 - s0*g + c0*C1) + rho1*(b0 - s0*Y + c0*C2)
      //   + rho2*(a1 - s1*g + c1*C1) + rho3*(b1 - s1*Y + c1*C2 - c1*g)
      for (std::size_t e = 0; e < 4; ++e) terms[4 * k + e] = rho[e];
      const Scalar rho3_c1 = scalar_mul(rho[3], c1);
      const Scalar on_c1 = scalar_add(scalar_mul(rho[0], c0), scalar_mul(rho[2], c1));
      const Scalar on_c2 = scalar_add(scalar_mul(rho[1], c0), rho3_c1);
      // The sum's pair is the sum of the options' pairs: its multiples go to every option's.
      const std::size_t first = k == options_ ? 0 : k;
      const std::size_t last = k == options_ ? options_ : k + 1;
      for (std::size_t i = first; i < last; ++i) {
        pairs[2 * i] = scalar_add(pairs[2 * i], on_c1);
        pairs[2 * i + 1] = scalar_add(pairs[2 * i + 1], on_c2);
      }
      g = scalar_sub(
          g, scalar_add(scalar_add(scalar_mul(rho[0], s0), scalar_mul(rho[2], s1)), rho3_c1));
      y = scalar_sub(y, scalar_add(scalar_mul(rho[1], s0), scalar_mul(rho[3], s1)));
    }
  }
  bisect(0, count_, out);
  return out;
}

// Tests the ballots from `first` up to but not including `last`; g and Y enter once with their
// totals, so a range costs terms_ per ballot plus two.
bool BallotBatchV2::holds(std::size_t first, std::size_t last) {
  check_scalars_.assign(scalars_.begin() + static_cast<std::ptrdiff_t>(first * terms_),
                        scalars_.begin() + static_cast<std::ptrdiff_t>(last * terms_));
  check_points_.assign(points_.begin() + static_cast<std::ptrdiff_t>(first * terms_),
                       points_.begin() + static_cast<std::ptrdiff_t>(last * terms_));
  Scalar g, y;
  for (std::size_t b = first; b < last; ++b) {
    g = scalar_add(g, g_multiples_[b]);
    y = scalar_add(y, y_multiples_[b]);
  }
  check_scalars_.push_back(g);
  check_points_.push_back(election_.g.value());
  check_scalars_.push_back(y);
  check_points_.push_back(election_.joint.value());
  const field::G1 total =
      field::multi_multiply_var(check_scalars_.data(), check_points_.data(), check_scalars_.size());
  return field::is_infinity(total) != 0;
}

// Both halves are tested with the weights already drawn, the left one first, so `out` is
// ascending. With 5 ballots and only number 3 false, the failing ranges are 0-5, 2-5, 3-5 and 3-4,
// and 3 is reported.
void BallotBatchV2::bisect(std::size_t first, std::size_t last, std::vector<std::size_t>& out) {
  if (holds(first, last)) return;
  if (last - first == 1) {
    out.push_back(first);
    return;
  }
  const std::size_t middle = first + (last - first) / 2;
  bisect(first, middle, out);
  bisect(middle, last, out);
}

}  // namespace ectally::proof
