/*
 * Builds the files of a threshold election in memory, with bad shares planted where a test asks
 * for them. The constructor runs the dealing: keys and polynomials first, then the shares with
 * their complaints and answers, then the joint key and each trustee's secret from the qualified
 * dealers. count needs those results to add ballots, partials and a tally. The map files_ ties the
 * steps together: later ones read what earlier ones stored, and write puts every entry on disk.
 */
#include "tests/threshold_record.h"

#include <gtest/gtest.h>

#include <set>

#include "ectally.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "group/radix64.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "proof/threshold_combine.h"
#include "proof/threshold_share.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {

using proof::Scalar;

std::string text_of(const Text& text) { return std::string(text.data(), text.size()); }

namespace {

std::string trustee_file(std::size_t index, const std::string& name) {
  return "trustee-" + std::to_string(index) + "." + name;
}

// A text that does not read is recorded as a test failure and does not stop the caller.
// `trailing_space` is true for partials, whose last pair is followed by a space.
std::vector<Point> points_of(const Curve& curve, const std::string& text, std::size_t count,
                             bool trailing_space) {
  std::vector<Point> points;
  EXPECT_EQ(proof::read_point_text(curve, text, count, trailing_space, points), "") << text;
  return points;
}

std::string scalar_text(const Scalar& value) {
  Text out;
  proof::append_scalar(out, value);
  return text_of(out);
}

}  // namespace

ThresholdRecord::ThresholdRecord(std::size_t trustees, std::size_t threshold, std::size_t options,
                                 std::int32_t seed, const std::vector<BadShare>& bad)
    : curve_(seed), threshold_(threshold) {
  const std::string params = take(::param(seed));
  const std::vector<Point> g_h = points_of(curve_, params, 2, false);
  election_.g = g_h[0];
  election_.h = g_h[1];
  election_.option_count = options;
  // An id of the writer's form, different for every seed.
  char id[65];
  // 64 lower-case hex digits and the closing null fill the 65 bytes. Seed 0 gives 5e1ec7ed after
  // 56 zeros, seed 1 gives 5e1ec7ee.
  std::snprintf(id, sizeof id, "%064llx", static_cast<unsigned long long>(seed) + 0x5e1ec7ed);
  id_ = id;
  files_["version"] = "ectally-record-2";
  files_["election-id"] = id_;
  files_["params"] = params;
  files_["option-count"] = std::to_string(options);
  files_["threshold"] = std::to_string(threshold);
  files_["trustee-count"] = std::to_string(trustees);

  std::vector<proof::Polynomial> polynomials;
  std::vector<Point> a1;
  std::vector<std::string> public_lines;
  for (std::size_t k = 1; k <= trustees; ++k) {
    const proof::ProvedText key = proof::keygen_with_proof_v2(curve_, election_, id_, k);
    const std::string share = text_of(key.artifact);
    // The key text is two lines: the public line up to the line feed, then the secret, which is
    // read into x1 and starts the polynomial.
    const std::size_t feed = share.find('\n');
    public_lines.push_back(share.substr(0, feed));
    SecretScalar x1;
    read_radix64(std::string_view(share).substr(feed + 1), x1);
    polynomials.push_back(proof::draw_polynomial(curve_, x1, threshold));
    const proof::Commitments commitments =
        proof::commit_polynomial(curve_, election_, id_, k, polynomials.back());
    Text points;
    for (const Point& point : commitments.points) {
      if (!points.empty()) points += ' ';
      append_point(points, curve_, point);
    }
    // The first point of each public line is kept, because shares are later sealed to it. The
    // dealing loop must therefore wait until every trustee has a key.
    a1.push_back(points_of(curve_, public_lines.back(), 3, false)[0]);
    files_[trustee_file(k, "public")] = public_lines.back();
    files_[trustee_file(k, "key-proof")] = text_of(key.proof);
    files_[trustee_file(k, "commitment-hash")] =
        proof::commitment_hash(public_lines.back(), text_of(points));
    // The hash is stored at any threshold, but a reader treats a commitments file at a threshold
    // of 1 as a fault.
    if (threshold > 1) {
      files_[trustee_file(k, "commitments")] = text_of(points);
      files_[trustee_file(k, "commitment-proofs")] = text_of(commitments.proof);
    }
  }

  std::set<std::size_t> disqualified;
  for (std::size_t k = 1; k <= trustees; ++k) {
    for (std::size_t l = 1; l <= trustees; ++l) {
      if (l == k) continue;
      const Scalar share = proof::evaluate_share(polynomials[k - 1], l);
      // One more than the right share: still a well-formed scalar, but one that does not fit the
      // dealer's commitments.
      const Scalar off = proof::scalar_add(share, proof::small_scalar(1));
      const BadShare* wrong = nullptr;
      for (const BadShare& b : bad)
        if (b.dealer == k && b.receiver == l) wrong = &b;
      files_[trustee_file(k, "share-for-" + std::to_string(l))] =
          text_of(proof::seal_share(curve_, election_, id_, k, l, a1[l - 1], wrong ? off : share));
      if (!wrong) continue;
      // The complaint is the receiver's file and the reveal the dealer's: dealer 2 and receiver 4
      // give trustee-4.complaint-2 and trustee-2.reveal-4.
      files_[trustee_file(l, "complaint-" + std::to_string(k))] = "invalid";
      // Silence and a wrong reveal both disqualify the dealer; the set holds it once however many
      // receivers complain.
      if (wrong->answer == Answer::kNone) {
        disqualified.insert(k);
      } else {
        const bool right = wrong->answer == Answer::kRightShare;
        files_[trustee_file(k, "reveal-" + std::to_string(l))] = scalar_text(right ? share : off);
        if (!right) disqualified.insert(k);
      }
    }
  }
  std::string qualified_line, qualified_publics;
  for (std::size_t k = 1; k <= trustees; ++k) {
    if (disqualified.count(k) != 0) continue;
    qualified_.push_back(k);
    qualified_line += (qualified_line.empty() ? "" : " ") + std::to_string(k);
    qualified_publics += public_lines[k - 1] + "\n";
  }
  files_["qualified"] = qualified_line;
  // Only the public lines of qualified dealers go in, so the joint key matches the secrets summed
  // below.
  files_["joint-key"] = take(::combpk(params.c_str(), qualified_publics.c_str()));
  election_.joint = points_of(curve_, files_["joint-key"], 3, false)[0];
  // Every trustee gets a secret, disqualified or not, but only qualified dealers contribute. A
  // qualified trustee's own polynomial is part of its sum.
  for (std::size_t l = 1; l <= trustees; ++l) {
    Scalar sum;
    for (std::size_t k : qualified_)
      sum = proof::scalar_add(sum, proof::evaluate_share(polynomials[k - 1], l));
    secrets_.push_back(sum);
  }
}

void ThresholdRecord::count(const std::vector<int>& choices,
                            const std::vector<std::size_t>& decrypting) {
  const std::size_t options = election_.option_count;
  std::string ballots, ballot_texts;
  for (int choice : choices) {
    const proof::ProvedText ballot = proof::enc_with_proof_v2(curve_, election_, id_, choice);
    ballots += text_of(ballot.artifact) + " " + text_of(ballot.proof) + "\n";
    ballot_texts += text_of(ballot.artifact) + "\n";
  }
  // write adds the last line feed itself. `choices` must not be empty, or there would be nothing
  // to remove.
  ballots.pop_back();
  files_["ballots"] = ballots;
  // Adds up the ballots without their proofs, which is why the two texts are built side by side.
  const std::string aggregate =
      take(::addec(ballot_texts.c_str(), static_cast<std::int32_t>(options)));
  files_["aggregate"] = aggregate;
  std::vector<proof::TrusteePartial> partials;
  for (std::size_t l : decrypting) {
    decrypt_with(l, secrets_[l - 1]);
    // Reads the partial back from the entry that decrypt_with has just stored, so the call above
    // must come first.
    partials.push_back({l, points_of(curve_, files_[trustee_file(l, "partial")], options, true)});
  }
  std::vector<Point> combined;
  // A non-empty result is a fault: the record then keeps its partials but gets no combined partial
  // and no tally.
  if (!proof::combine_partials(curve_, partials, threshold_, combined).empty()) return;
  Text combined_text;
  for (const Point& point : combined) {
    append_point(combined_text, curve_, point);
    combined_text += ' ';
  }
  files_["combined-partial"] = text_of(combined_text);
  files_["tally"] =
      take(::tally(files_["params"].c_str(), aggregate.c_str(), files_["combined-partial"].c_str(),
                   static_cast<std::int32_t>(options)));
}

// The secret is a parameter, so a trustee's partial can also be made with a secret that is not its
// own. The aggregate must already be stored; it holds two points for each option.
void ThresholdRecord::decrypt_with(std::size_t index, const Scalar& secret) {
  const std::vector<Point> sums =
      points_of(curve_, files_["aggregate"], 2 * election_.option_count, false);
  const SecretScalar x = proof::scalar_to_secret(secret);
  const proof::ProvedText partial =
      proof::dec_with_proof_v2(curve_, election_, id_, index, x, sums);
  files_[trustee_file(index, "partial")] = text_of(partial.artifact);
  files_[trustee_file(index, "partial-proof")] = text_of(partial.proof);
}

// Files already in the folder that have no entry here are left as they are.
void ThresholdRecord::write(const std::string& folder) const {
  for (const auto& [name, line] : files_) write_file(folder + "/" + name, line + "\n");
}

}  // namespace ectally::testing
