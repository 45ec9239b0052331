#include <cstdio>

#include "election/operations.h"
#include "group/group.h"
#include "election/small_log.h"

namespace ectally {
namespace {

// The longest count the search can give, the bound itself, with the space after it.
std::size_t count_text_size(std::uint64_t bound) {
  std::size_t digits = 1;
  for (; bound >= 10; bound /= 10) ++digits;
  return digits + 1;
}

}  // namespace

Text tally(TokenStream& params, TokenStream& aggregate, TokenStream& partials,
           std::int32_t option_count, std::uint64_t search_bound) {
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
  const std::size_t count_size = count_text_size(search_bound);
  check_memory(memory_for(options, kPointFootprint + count_size), "tally");
  reserve_text(out, options * count_size, "tally");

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

  const SmallLogSearch search(curve, g, search_bound);
  std::uint64_t count = 0;
  for (std::size_t option = 0; option < options; ++option) {
    if (option > 0) out += ' ';
    // Options past the end of short inputs all hold the same sum: it is searched for once.
    if (option == 0 || !curve.equal(sums[option], sums[option - 1]))
      count = search.find(sums[option]);
    char count_text[24];
    std::snprintf(count_text, sizeof count_text, "%llu", static_cast<unsigned long long>(count));
    out += count_text;
  }
  return out;
}

}  // namespace ectally
