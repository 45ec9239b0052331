// The strict reader on any text: a problem is a message, never a crash; a text it accepts has
// exactly the count asked for, and every point written back reads as the same text. Its two
// framings take the same texts of one pair or more and read the same points from them.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "group/group.h"
#include "group/point_codec.h"
#include "proof/strict_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const auto count = static_cast<std::size_t>(input.small_int(0, 8));
  const bool trailing_space = input.small_int(0, 1) == 1;
  const std::string text = input.texts(1)[0];
  ectally::Curve curve;
  try {
    std::vector<std::string_view> tokens;
    ectally::proof::split_tokens(text, trailing_space, tokens);
    std::vector<ectally::Point> points;
    const bool split_reads =
        ectally::proof::read_point_text(curve, text, count, trailing_space, points).empty();
    if (count > 0) {
      std::vector<ectally::Point> in_order;
      const bool in_order_reads =
          ectally::proof::read_in_order(curve, text, {count, 0, trailing_space, false}, &in_order)
              .empty();
      if (in_order_reads != split_reads) std::abort();
      for (std::size_t i = 0; in_order_reads && i < count; ++i)
        if (!curve.equal(in_order[i], points[i])) std::abort();
    }
    if (split_reads) {
      if (points.size() != count) std::abort();
      ectally::Text back;
      ectally::append_points(back, curve, points);
      if (trailing_space) back += ' ';
      if (std::string(back.c_str()) != text) std::abort();
    }
    std::vector<ectally::proof::Scalar> scalars;
    if (ectally::proof::read_scalar_text(text, count, scalars).empty() && scalars.size() != count)
      std::abort();
  } catch (const ectally::LibraryError&) {
  }
  return 0;
}
