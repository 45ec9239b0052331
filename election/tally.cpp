#include <cstdio>

#include "election/operations.h"
#include "group/group.h"
#include "group/small_log.h"

namespace ectally {
namespace {

// Counts are searched for m = 0 to 99999; 100000 stands for "no match".
constexpr std::uint32_t kSearchBound = 100000;
constexpr std::size_t kMaxCountText = 7;  // "100000" and a space

}  // namespace

Text tally(TokenStream& params, TokenStream& aggregate, TokenStream& partials,
           std::int32_t option_count) {
  Curve curve;
  // One reader for all three texts: a short aggregate completes its option sums from the token
  // and parity read last, g's included.
  PointTokenReader reader(curve);
  Point g(curve);
  reader.read_point(params, g);

  Text out;
  // A negative option count is taken as no options at all.
  if (option_count <= 0) return out;
  const auto options = static_cast<std::size_t>(option_count);
  check_memory(memory_for(options, kPointFootprint + kMaxCountText), "tally");
  reserve_text(out, options * kMaxCountText, "tally");

  std::vector<Point> sums(options, Point(curve));
  for (Point& sum : sums) {
    reader.skip_point(aggregate);  // C1 is never interpreted
    reader.read_point(aggregate, sum);
  }

  Point partial(curve);
  while (reader.next_token(partials)) {
    for (std::size_t option = 0; option < options; ++option) {
      if (option == 0) {
        reader.finish_point(partials, partial);
      } else {
        reader.read_point(partials, partial);
      }
      curve.add(sums[option], sums[option], partial);
    }
  }
  curve.make_affine(sums);

  const SmallLogSearch search(curve, g, kSearchBound);
  std::uint32_t count = 0;
  for (std::size_t option = 0; option < options; ++option) {
    if (option > 0) out += ' ';
    // Options past the end of short inputs all hold the same sum: it is searched for once.
    if (option == 0 || !curve.equal(sums[option], sums[option - 1]))
      count = search.find(sums[option]);
    char count_text[kMaxCountText];
    std::snprintf(count_text, sizeof count_text, "%u", static_cast<unsigned>(count));
    out += count_text;
  }
  return out;
}

}  // namespace ectally
