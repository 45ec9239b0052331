#include "election/cores.h"
#include "election/operations.h"

namespace ectally {

Text enc(TokenStream& params, TokenStream& joint_key, std::int32_t choice,
         std::int32_t option_count) {
  Curve curve;
  // One reader for both texts: an empty joint key completes Y from the token and parity of g.
  PointTokenReader reader(curve);
  Point g;
  Point joint;
  reader.read_point(params, g);
  reader.read_point(joint_key, joint);

  Text out;
  if (option_count <= 0) return out;
  const auto options = static_cast<std::size_t>(option_count);
  check_memory(memory_for(options, 2 * (kPointFootprint + kMaxPointText + 1)), "enc");
  reserve_text(out, options * 2 * (kMaxPointText + 1), "enc");

  EncryptedOptions ballot;
  encrypt_options(curve, g, joint, choice, options, ballot);
  append_points(out, curve, ballot.pairs);
  return out;
}

}  // namespace ectally
