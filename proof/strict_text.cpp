#include "proof/strict_text.h"

#include "base/constant_time.h"
#include "base/library_error.h"
#include "group/error_place.h"
#include "group/point_codec.h"
#include "group/radix64.h"
#include "group/strict_tokens.h"

namespace ectally::proof {
namespace {

constexpr const char* kTooLong = "longer than any number below 2^256";

// What is wrong with a token as canonical radix-64 of a nonzero value below 2^264, or "".
std::string number_problem(std::string_view token) {
  std::string problem = canonical_radix64_problem(token);
  if (problem.empty() && token.size() > kLongestNumberToken) problem = kTooLong;
  return problem;
}

std::string problem_at(std::size_t index, std::string_view token, const std::string& problem) {
  return token_name(index + 1, token) + ": " + problem;
}

}  // namespace

std::string split_tokens(std::string_view text, bool trailing_space,
                         std::vector<std::string_view>& tokens) {
  tokens.clear();
  if (trailing_space) {
    if (text.empty() || text.back() != ' ')
      return "does not end in the space that ends its last pair";
    text.remove_suffix(1);
  }
  if (text.empty()) return "";
  std::size_t at = 0;
  while (true) {
    std::size_t end = text.find(' ', at);
    const std::string_view token =
        text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    if (token.empty()) {
      return problem_at(tokens.size(), token,
                        "empty: two spaces in a row, a space at an end, or the point at infinity");
    }
    tokens.push_back(token);
    if (end == std::string_view::npos) return "";
    at = end + 1;
  }
}

std::string read_points(const Curve& curve, const std::vector<std::string_view>& tokens,
                        std::size_t first, std::size_t count, std::vector<Point>& points) {
  points.clear();
  points.reserve(count);
  const BnPtr x(BN_new());
  check_alloc(x != nullptr, "read_points");
  const BnPtr p = field_prime();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = first + 2 * i;
    const std::string_view x_token = tokens.at(at);
    const std::string_view parity = tokens.at(at + 1);
    const std::string problem = x_coordinate_problem(x_token, kTooLong, p.get(), x.get());
    if (!problem.empty()) return problem_at(at, x_token, problem);
    if (!is_parity(parity)) return problem_at(at + 1, parity, "a parity other than \"0\" or \"1\"");
    points.emplace_back(curve);
    if (!decompress(curve, x.get(), parity == "1" ? 1 : 0, points.back()))
      return problem_at(at, x_token, "no curve point has this x coordinate");
  }
  return "";
}

std::string read_scalars(const std::vector<std::string_view>& tokens, std::size_t first,
                         std::size_t count, std::vector<Scalar>& scalars) {
  scalars.clear();
  scalars.reserve(count);
  const BnPtr value(BN_new());
  check_alloc(value != nullptr, "read_scalars");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view token = tokens.at(first + i);
    const std::string problem = number_problem(token);
    if (!problem.empty()) return problem_at(first + i, token, problem);
    read_radix64(token, value.get());
    scalars.push_back(scalar_from_bn(value.get()));
    // Reduction would accept n + c for c: only the canonical value below n is the writer's.
    const SecretBnPtr back = scalar_to_bn(scalars.back());
    if (BN_cmp(back.get(), value.get()) != 0)
      return problem_at(first + i, token, "a scalar at or above n");
  }
  return "";
}

std::string read_point_text(const Curve& curve, std::string_view text, std::size_t count,
                            bool trailing_space, std::vector<Point>& points) {
  std::vector<std::string_view> tokens;
  std::string problem = split_tokens(text, trailing_space, tokens);
  if (!problem.empty()) return problem;
  if (tokens.size() != 2 * count)
    return std::to_string(tokens.size()) + " tokens where " + std::to_string(2 * count) + " belong";
  return read_points(curve, tokens, 0, count, points);
}

std::string read_scalar_text(std::string_view text, std::size_t count,
                             std::vector<Scalar>& scalars) {
  std::vector<std::string_view> tokens;
  std::string problem = split_tokens(text, false, tokens);
  if (!problem.empty()) return problem;
  if (tokens.size() != count)
    return std::to_string(tokens.size()) + " tokens where " + std::to_string(count) + " belong";
  return read_scalars(tokens, 0, count, scalars);
}

}  // namespace ectally::proof
