#include "election/cores.h"
#include "election/operations.h"

namespace ectally {

Text tally(TokenStream& params, TokenStream& aggregate, TokenStream& partials,
           std::int32_t option_count, std::uint64_t search_bound, Seeding seeding) {
  Curve curve(seeding);
  // One reader for all three texts: a short aggregate completes its option sums from the token
  // and parity read last, g's included.
  PointTokenReader reader(curve);
  Point g;
  reader.read_point(params, g);

  Text out;
  // A negative option count is taken as no options at all.
  if (option_count <= 0) return out;
  const auto options = static_cast<std::size_t>(option_count);
  const std::size_t count_size = count_text_size(search_bound);
  check_memory(memory_for(options, kPointFootprint + sizeof(std::uint64_t) + count_size), "tally");
  reserve_text(out, options * count_size, "tally");

  std::vector<Point> sums(options, Point());
  for (Point& sum : sums) {
    reader.skip_point(aggregate);  // C1 is never interpreted
    reader.read_point(aggregate, sum);
  }

  Point partial;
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
  append_counts(out, decrypted_counts(curve, g, sums, search_bound));
  return out;
}

}  // namespace ectally
