/*
 * Reads g and then h from one parameter text and returns the text of a freshly drawn key share.
 */
#include "election/cores.h"
#include "election/operations.h"

namespace ectally {

Text keygen(TokenStream& params) {
  Curve curve;
  PointTokenReader reader(curve);
  Point g;
  Point h;
  reader.read_point(params, g);
  reader.read_point(params, h);
  KeyShare share = draw_key_share(curve, g, h);
  return key_share_text(curve, share);
}

}  // namespace ectally
