#include "election/ballot_sums.h"
#include "election/cores.h"
#include "election/operations.h"
#include "group/group.h"

namespace ectally {

Text addec(TokenStream& ballots, std::int32_t option_count) {
  Curve curve;
  Text out;
  // A negative option count is taken as no options at all.
  if (option_count <= 0) return out;
  const auto options = static_cast<std::size_t>(option_count);
  check_memory(memory_for(options, 2 * (kPointFootprint + kMaxPointText + 1)), "addec");
  reserve_text(out, options * 2 * (kMaxPointText + 1), "addec");

  // sums[2i] and sums[2i + 1] are the C1 and C2 sums of option i + 1, kept in projective form
  // until they are written.
  std::vector<Point> sums(2 * options, Point());
  PointTokenReader reader(curve);

  // The first ballot is read straight into the sums: adding it to the point at infinity
  // would cost 2n additions that change nothing.
  for (Point& sum : sums) reader.read_point(ballots, sum);

  add_ballot_records(curve, reader, ballots, sums);
  append_points(out, curve, sums);
  return out;
}

void add_ballot_records(const Curve& curve, PointTokenReader& reader, TokenStream& ballots,
                        std::vector<Point>& sums) {
  // Each ballot's 2n pairs are read first, then decompressed together: their square roots run
  // in step. A faulty token still stops the reading where it stands.
  std::vector<PointTokenReader::PendingPair> pairs(sums.size());
  std::vector<Point> points(sums.size());
  while (reader.next_token(ballots)) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (i == 0) {
        reader.finish_pending(ballots, pairs[i]);
      } else {
        reader.read_pending(ballots, pairs[i]);
      }
    }
    reader.decompress_pending(pairs.data(), pairs.size(), points.data());
    for (std::size_t option = 0; 2 * option < points.size(); ++option)
      add_option_pair(curve, sums, option, points[2 * option], points[2 * option + 1]);
  }
}

}  // namespace ectally
