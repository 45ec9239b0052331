// The strict readers of proofs and records on any text: a problem is a message, never a
// crash; a text they accept has exactly the count asked for, and every point written back
// reads as the same text.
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
    if (ectally::proof::read_point_text(curve, text, count, trailing_space, points).empty()) {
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
