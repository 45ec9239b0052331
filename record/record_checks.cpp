/*
 * Turns the texts of a record's files into points and scalars, and recounts the tally from points
 * already read. Whatever does not read or does not match is thrown as a Fault whose message says
 * what is wrong, so a normal return means the check held.
 */
#include "record/record_checks.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "election/cores.h"
#include "election/small_log.h"
#include "group/error_place.h"
#include "proof/group_invariants.h"
#include "proof/strict_text.h"
#include "record/layout.h"

namespace ectally::record {

namespace {

// The counts of the tally text when it is in the writer's form; none otherwise.
std::optional<std::vector<std::string_view>> count_tokens(const std::string& text,
                                                          std::size_t options) {
  // The tokens are views into `text`, which must outlive them.
  std::vector<std::string_view> tokens;
  if (!proof::split_tokens(text, false, tokens).empty() || tokens.size() != options)
    return std::nullopt;
  return tokens;
}

}  // namespace

// The reference points into `file`, so it lasts only as long as `file` does.
const std::string& line_of(const ArtifactText& file) {
  if (!file.readable()) throw Fault{file.problem};
  return file.line;
}

std::vector<Point> points_in(const Curve& curve, const std::string& name, const std::string& text,
                             std::size_t count, bool trailing_space) {
  std::vector<Point> points;
  const std::string problem = proof::read_point_text(curve, text, count, trailing_space, points);
  if (!problem.empty()) throw Fault{name + " line 1: " + problem};
  proof::check_in_group(points, "the record verifier's reading");
  return points;
}

std::vector<proof::Scalar> scalars_in(const std::string& name, const std::string& text,
                                      std::size_t count) {
  std::vector<proof::Scalar> scalars;
  const std::string problem = proof::read_scalar_text(text, count, scalars);
  if (!problem.empty()) throw Fault{name + " line 1: " + problem};
  return scalars;
}

std::string compare_tally(Curve& curve, const Point& g, const std::vector<Point>& aggregate,
                          const std::vector<const std::vector<Point>*>& partials,
                          std::uint64_t ballots, const std::string& text) {
  const std::size_t options = aggregate.size() / 2;
  // The bound is exclusive: 5 ballots give 6, so counts 0 to 5 can be found and 6 itself means
  // none was. Capping before adding one keeps the sum from overflowing and the bound within
  // kMaxBound.
  const std::uint64_t bound = std::min<std::uint64_t>(ballots, SmallLogSearch::kMaxBound - 1) + 1;
  std::vector<Point> sums;
  // Only the second point of each option's pair enters the sum; the partials are then added to it,
  // and each must hold a point per option, as the index is not checked.
  for (std::size_t i = 0; i < options; ++i) sums.push_back(aggregate[2 * i + 1]);
  for (const std::vector<Point>* partial : partials)
    for (std::size_t i = 0; i < options; ++i) curve.add(sums[i], sums[i], (*partial)[i]);
  const std::vector<std::uint64_t> found = decrypted_counts(curve, g, sums, bound);
  for (std::size_t i = 0; i < options; ++i) {
    if (found[i] == bound) {
      throw Fault{std::string(kTallyFile) + " line 1: option " + std::to_string(i + 1) +
                  ": the decrypted sum is no count from 0 to " + std::to_string(bound - 1) +
                  ", the number of ballots"};
    }
  }
  Text counted;
  append_counts(counted, found);
  const std::string all = counted.c_str();
  if (all != text) {
    const auto given = count_tokens(text, options);
    for (std::size_t i = 0; given && i < options; ++i) {
      const std::string count = std::to_string(found[i]);
      // Compared as text, so "07" fails where the count is 7.
      if ((*given)[i] != count) {
        throw Fault{std::string(kTallyFile) + " line 1: option " + std::to_string(i + 1) + ": \"" +
                    printable((*given)[i].substr(0, 24)) + "\" where tally of them gives " + count};
      }
    }
    // Reached when the text does not split into one token per option, or when every token matches
    // and only the characters around them differ.
    throw Fault{std::string(kTallyFile) + " line 1: \"" + printable(text.substr(0, 64)) +
                (text.size() > 64 ? "\"..." : "\"") + " differs from tally of them, \"" +
                all.substr(0, 64) + (all.size() > 64 ? "\"..." : "\"")};
  }
  return all;
}

}  // namespace ectally::record
