#include "election/cores.h"
#include "election/operations.h"

namespace ectally {

Text dec(std::string_view secret, TokenStream& aggregate, Seeding seeding) {
  Curve curve(seeding);
  // The whole secret text is one integer: white space around or inside it is skipped.
  SecretScalar x;
  read_radix64(secret, x);

  PointTokenReader reader(curve);
  Point c1;
  std::vector<Point> partials;
  while (reader.next_token(aggregate)) {
    reader.finish_point(aggregate, c1);
    reader.skip_point(aggregate);  // C2 plays no part in a partial decryption
    partials.emplace_back();
    partial_entry(curve, partials.back(), c1, x);
  }
  return partial_text(curve, partials);
}

}  // namespace ectally
