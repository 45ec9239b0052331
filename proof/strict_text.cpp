#include "proof/strict_text.h"

#include <cctype>

#include "base/constant_time.h"
#include "field/fp.h"
#include "group/point_codec.h"
#include "group/radix64.h"
#include "group/strict_tokens.h"

namespace ectally::proof {
namespace {

constexpr const char* kTooLong = "longer than any number below 2^256";
// The in-order reading names an overlong coordinate for what it should have been.
constexpr const char* kLongerThanCoordinate = "longer than any coordinate below p";

// What is wrong with a token as canonical radix-64 of a nonzero value below 2^264, or "".
std::string number_problem(std::string_view token) {
  std::string problem = canonical_radix64_problem(token);
  if (problem.empty() && token.size() > kLongestNumberToken) problem = kTooLong;
  return problem;
}

// What is wrong with `token` as a scalar below n, or "" with the scalar in `scalar`. A token
// that passes number_problem is nonzero and below 2^264, so the limb reader neither throws nor
// meets a zero here: it refuses only values at or above n, which would reduce to another
// scalar's text.
std::string scalar_problem(std::string_view token, Scalar& scalar) {
  std::uint64_t value[5];
  if (read_canonical_radix64_var(token, kLongestNumberToken, value)) {
    // Canonical, so nonzero: only a value at or above n is refused.
    if (!field::below_var(value, field::kN)) return "a scalar at or above n";
    for (std::size_t i = 0; i < 4; ++i) scalar.limb[i] = value[i];
    return "";
  }
  std::string problem = number_problem(token);
  if (!problem.empty()) return problem;
  if (!read_canonical_scalar(token, scalar)) return "a scalar at or above n";
  return "";
}

std::string problem_at(std::size_t index, std::string_view token, const std::string& problem) {
  return token_name(index + 1, token) + ": " + problem;
}

// Splits `text` and compares its token count with the form's.
std::string split_and_count(std::string_view text, const TextForm& form,
                            std::vector<std::string_view>& tokens) {
  std::string problem = split_tokens(text, form.space_after_each_pair, tokens);
  if (!problem.empty()) return problem;
  const std::size_t expected = 2 * form.pairs + form.scalars;
  if (tokens.size() != expected)
    return std::to_string(tokens.size()) + " tokens where " + std::to_string(expected) + " belong";
  return "";
}

}  // namespace

std::string read_in_order(const Curve& curve, std::string_view text, const TextForm& form,
                          std::vector<Point>* points) {
  // Tokens are separated by single spaces, and a partial decryption ends every pair with one.
  // The tokens are checked in order, so the first wrong one is the one named.
  const std::size_t point_tokens = 2 * form.pairs;
  const std::size_t expected = point_tokens + form.scalars;
  std::uint64_t x[5];
  std::size_t count = 0;
  Point point;
  Scalar scalar{};
  if (points != nullptr) points->clear();
  for (std::size_t at = 0; at < text.size();) {
    ++count;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view token = text.substr(at, end - at);
    if (count > expected) {
      return problem_at(count - 1, token,
                        "more than the " + std::to_string(expected) + " tokens that belong here");
    }
    if (token.empty()) {
      return problem_at(count - 1, token, "empty: two spaces in a row, or the point at infinity");
    }
    if (count > point_tokens) {
      const std::string problem = scalar_problem(token, scalar);
      if (!problem.empty()) return problem_at(count - 1, token, problem);
    } else if (count % 2 == 1) {
      std::string problem = x_coordinate_problem(token, kLongerThanCoordinate, x);
      if (problem.empty() && !decompress(curve, x, 0, point))
        problem = "no curve point has this x coordinate";
      if (!problem.empty()) return problem_at(count - 1, token, problem);
    } else if (form.even_roots_only ? token != "0" : !is_parity(token)) {
      return problem_at(count - 1, token,
                        form.even_roots_only ? "a parity other than \"0\", which param writes"
                                             : "a parity other than \"0\" or \"1\"");
    } else if (points != nullptr) {
      if (token == "1") curve.negate(point);
      points->push_back(point);
    }
    const bool last = count == expected;
    const bool needs_space = !last || form.space_after_each_pair;
    if (end < text.size() && text[end] != ' ') {
      return problem_at(count - 1, token,
                        "followed by a white space character other than one space");
    }
    if (needs_space && end == text.size()) {
      if (!last) break;  // too few tokens, said below
      return problem_at(count - 1, token, "not followed by the space that ends its pair");
    }
    if (!needs_space && end + 1 == text.size()) {
      return problem_at(count - 1, token, "followed by a space at the end");
    }
    at = end + 1;
  }
  if (count < expected)
    return std::to_string(count) + " tokens where " + std::to_string(expected) + " belong";
  return "";
}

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
  // A few pairs at a time are read, then decompressed together. A point with no x on the curve
  // is named before any later token's problem, as when each pair is read and decompressed in
  // turn.
  constexpr std::size_t kStep = 8;  // as many as sqrt_many takes side by side
  std::uint64_t x[kStep][5];
  int parity[kStep];
  Point read[kStep];
  for (std::size_t done = 0; done < count; done += kStep) {
    const std::size_t step = count - done < kStep ? count - done : kStep;
    std::string problem;
    std::size_t parsed = 0;
    for (; parsed < step; ++parsed) {
      const std::size_t at = first + 2 * (done + parsed);
      const std::string_view x_token = tokens.at(at);
      const std::string_view parity_token = tokens.at(at + 1);
      problem = x_coordinate_problem(x_token, kTooLong, x[parsed]);
      if (!problem.empty()) {
        problem = problem_at(at, x_token, problem);
        break;
      }
      if (!is_parity(parity_token)) {
        problem = problem_at(at + 1, parity_token, "a parity other than \"0\" or \"1\"");
        break;
      }
      parity[parsed] = parity_token == "1" ? 1 : 0;
    }
    const std::size_t on_curve = decompress_many(curve, x, parity, parsed, read);
    if (on_curve < parsed) {
      const std::size_t at = first + 2 * (done + on_curve);
      return problem_at(at, tokens.at(at), "no curve point has this x coordinate");
    }
    if (!problem.empty()) return problem;
    points.insert(points.end(), read, read + step);
  }
  return "";
}

std::string read_scalars(const std::vector<std::string_view>& tokens, std::size_t first,
                         std::size_t count, std::vector<Scalar>& scalars) {
  scalars.clear();
  scalars.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view token = tokens.at(first + i);
    scalars.emplace_back();
    const std::string problem = scalar_problem(token, scalars.back());
    if (!problem.empty()) return problem_at(first + i, token, problem);
  }
  return "";
}

std::string read_split_first(const Curve& curve, std::string_view text, const TextForm& form,
                             std::vector<Point>& points, std::vector<Scalar>& scalars) {
  std::vector<std::string_view> tokens;
  std::string problem = split_and_count(text, form, tokens);
  if (!problem.empty()) return problem;
  problem = read_points(curve, tokens, 0, form.pairs, points);
  if (problem.empty()) problem = read_scalars(tokens, 2 * form.pairs, form.scalars, scalars);
  return problem;
}

std::string read_point_text(const Curve& curve, std::string_view text, std::size_t count,
                            bool trailing_space, std::vector<Point>& points) {
  std::vector<Scalar> none;
  return read_split_first(curve, text, {count, 0, trailing_space, false}, points, none);
}

std::string read_scalar_text(std::string_view text, std::size_t count,
                             std::vector<Scalar>& scalars) {
  std::vector<std::string_view> tokens;
  const std::string problem = split_and_count(text, {0, count, false, false}, tokens);
  if (!problem.empty()) return problem;
  return read_scalars(tokens, 0, count, scalars);
}

std::uint32_t secret_line_mask(std::string_view text) {
  if (text.size() != kSecretLineLength) return 0;
  std::uint32_t form = ct::in_range(static_cast<unsigned char>(text[0]), 'A', 'A') &
                       ct::in_range(static_cast<unsigned char>(text[1]), 'I', 'P');
  for (char c : text) {
    std::uint32_t is_digit = 0;
    ct::digit_of(static_cast<unsigned char>(c), is_digit);
    form &= is_digit;
  }
  return form;
}

std::uint32_t secret_line_token_mask(std::string_view text) {
  // One pass with masks: the token being read is described by its length (held at 45 once
  // longer than a secret line), whether its characters so far are all digits, and whether its
  // first two are those a secret line begins with; each white space character, and the end,
  // closes it.
  std::uint32_t found = 0;
  std::uint32_t length = 0;
  std::uint32_t digits = ~0u;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const std::uint32_t c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    const std::uint32_t space = ct::in_range(c, ' ', ' ') | ct::in_range(c, '\t', '\r');
    found |= space & ct::in_range(length, kSecretLineLength, kSecretLineLength) & digits & first &
             second;
    std::uint32_t is_digit = 0;
    ct::digit_of(c, is_digit);
    const std::uint32_t at_first = ~space & ct::in_range(length, 0, 0);
    const std::uint32_t at_second = ~space & ct::in_range(length, 1, 1);
    first = (at_first & ct::in_range(c, 'A', 'A')) | (~at_first & ~space & first);
    second = (at_second & ct::in_range(c, 'I', 'P')) | (~at_second & ~space & second);
    digits = space | (digits & is_digit);
    length = ~space & (length + (~ct::at_least(length, kSecretLineLength + 1) & 1u));
  }
  return found;
}

}  // namespace ectally::proof
