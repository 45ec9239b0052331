// The point token reader on any token stream; every point it gives is on the curve or the
// point at infinity, and writes back to a pair that reads as the same point.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "group/group.h"
#include "tests/reference/reference_curve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::Stream in(std::string(reinterpret_cast<const char*>(data), size));
  ectally::Curve curve;
  const ectally::reference::ReferenceCurve openssl;
  ectally::PointTokenReader reader(curve);
  ectally::Point point;
  try {
    for (int i = 0; i < 16 && reader.next_token(in); ++i) {
      reader.finish_point(in, point);
      if (curve.is_infinity(point)) continue;
      if (!openssl.is_on_curve(openssl.from(point).get())) std::abort();
      ectally::Text text;
      ectally::append_point(text, curve, point);
      ectally::fuzz::Stream again(text.c_str());
      ectally::PointTokenReader second(curve);
      ectally::Point copy;
      second.read_point(again, copy);
      if (!curve.equal(copy, point)) std::abort();
    }
  } catch (const ectally::LibraryError&) {
  }
  return 0;
}
