#include "field/public_multiply.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace ectally::field {
namespace {

// (x / z^2, y / z^3). The point at infinity is a flag, so finding it compares no field value.
struct Jacobian {
  Fp x, y, z;
  bool infinite;
};

constexpr Jacobian kJacobianInfinity{kZero, kOne, kZero, true};

Fp twice(const Fp& a) { return add(a, a); }

// 2a for a = 0 in 2 products and 5 squarings. No point of G1 has y = 0 (its order is odd), so
// only the point at infinity is special.
Jacobian dbl_var(const Jacobian& a) {
  if (a.infinite) return a;
  const Fp xx = sqr(a.x);
  const Fp yy = sqr(a.y);
  const Fp yyyy = sqr(yy);
  const Fp d = twice(sub(sub(sqr(add(a.x, yy)), xx), yyyy));  // 4 x y^2
  const Fp e = add(twice(xx), xx);
  const Fp x3 = sub(sqr(e), twice(d));
  const Fp y3 = sub(mul(e, sub(d, x3)), twice(twice(twice(yyyy))));
  return {x3, y3, twice(mul(a.y, a.z)), false};
}

// a + b for an affine b in 7 products and 4 squarings; equal and opposite points by branches.
Jacobian add_affine_var(const Jacobian& a, const AffinePoint& b) {
  if (a.infinite) return {b.x, b.y, kOne, false};
  const Fp zz = sqr(a.z);
  const Fp h = sub(mul(b.x, zz), a.x);
  const Fp half_r = sub(mul(b.y, mul(a.z, zz)), a.y);
  if (is_zero(h) != 0) return is_zero(half_r) != 0 ? dbl_var(a) : kJacobianInfinity;
  const Fp hh = sqr(h);
  const Fp i = twice(twice(hh));
  const Fp j = mul(h, i);
  const Fp r = twice(half_r);
  const Fp v = mul(a.x, i);
  const Fp x3 = sub(sub(sqr(r), j), twice(v));
  const Fp y3 = sub(mul(r, sub(v, x3)), twice(mul(a.y, j)));
  return {x3, y3, sub(sub(sqr(add(a.z, h)), zz), hh), false};
}

// (x / z^2, y / z^3) is (x z / z^3, y / z^3).
G1 to_projective(const Jacobian& a) {
  if (a.infinite) return kInfinity;
  return G1{mul(a.x, a.z), a.y, mul(sqr(a.z), a.z)};
}

// A half of the GLV split below 2^128 in width-w NAF, least significant digit first: each digit
// 0 or odd and below 2^(w-1) in size, and of any w consecutive digits at most one is not 0.
struct Naf {
  static constexpr int kMaxDigits = 129;
  std::int16_t digit[kMaxDigits];
  int length;
};

void naf_var(const std::uint64_t (&magnitude)[2], bool negative, unsigned window_bits, Naf& out) {
  __extension__ typedef unsigned __int128 u128;
  u128 k = (static_cast<u128>(magnitude[1]) << 64) | magnitude[0];
  const int whole = 1 << window_bits;
  out.length = 0;
  while (k != 0) {
    int d = 0;
    if ((k & 1) != 0) {
      d = static_cast<int>(k & static_cast<unsigned>(whole - 1));
      if (d >= whole / 2) d -= whole;
      // Below 2^128 throughout: the half is below 2^127 and a digit below 2^11 in size.
      k = d > 0 ? k - static_cast<unsigned>(d) : k + static_cast<unsigned>(-d);
    }
    out.digit[out.length++] = static_cast<std::int16_t>(negative ? -d : d);
    k >>= 1;
  }
}

// One half of one term: its NAF and the multiples it picks from.
struct Half {
  const std::vector<AffinePoint>* entries;
  Naf naf;
};

}  // namespace

std::vector<PublicTable> public_tables_var(const G1* points, std::size_t count,
                                           unsigned window_bits) {
  if (window_bits < kMinWindowBits || window_bits > kMaxWindowBits)
    throw std::invalid_argument("public_tables_var: window width out of range");
  const std::size_t size = std::size_t{1} << (window_bits - 2);
  std::vector<PublicTable> tables(count);
  std::vector<G1> multiples;
  multiples.reserve(count * size);
  for (std::size_t t = 0; t < count; ++t) {
    tables[t].window_bits = window_bits;
    if (is_infinity(points[t]) != 0) continue;
    // Every odd multiple below n of a finite point is finite: its order n is prime.
    const G1 twice_point = dbl(points[t]);
    G1 current = points[t];
    multiples.push_back(current);
    for (std::size_t i = 1; i < size; ++i) {
      current = add(current, twice_point);
      multiples.push_back(current);
    }
  }
  std::vector<Fp> scratch(multiples.size());
  to_affine_var(multiples.data(), scratch.data(), multiples.size());
  std::size_t next = 0;
  for (std::size_t t = 0; t < count; ++t) {
    if (is_infinity(points[t]) != 0) continue;
    tables[t].odd.reserve(size);
    tables[t].odd_lambda.reserve(size);
    for (std::size_t i = 0; i < size; ++i, ++next) {
      const G1& multiple = multiples[next];
      tables[t].odd.push_back({multiple.x, multiple.y});
      tables[t].odd_lambda.push_back({endomorphism(multiple).x, multiple.y});
    }
  }
  return tables;
}

G1 multiply_sum_var(const PublicTerm* terms, std::size_t count) {
  std::vector<Half> halves;
  halves.reserve(2 * count);
  int top = 0;
  for (std::size_t t = 0; t < count; ++t) {
    const PublicTable& table = *terms[t].table;
    if (table.odd.empty()) continue;  // a product of the point at infinity
    const GlvSplit split_scalar = split(*terms[t].scalar);
    halves.push_back({&table.odd, {}});
    naf_var(split_scalar.k1, split_scalar.k1_negative != 0, table.window_bits, halves.back().naf);
    halves.push_back({&table.odd_lambda, {}});
    naf_var(split_scalar.k2, split_scalar.k2_negative != 0, table.window_bits, halves.back().naf);
  }
  for (const Half& half : halves) top = std::max(top, half.naf.length);

  Jacobian sum = kJacobianInfinity;
  for (int position = top - 1; position >= 0; --position) {
    sum = dbl_var(sum);
    for (const Half& half : halves) {
      if (position >= half.naf.length) continue;
      const int d = half.naf.digit[position];
      if (d == 0) continue;
      const AffinePoint& entry = (*half.entries)[static_cast<std::size_t>(d > 0 ? d : -d) / 2];
      sum = add_affine_var(sum, d > 0 ? entry : AffinePoint{entry.x, neg(entry.y)});
    }
  }
  return to_projective(sum);
}

G1 multiply_sum_var(const PublicTable& p, const Scalar& a, const PublicTable& q, const Scalar& b) {
  const PublicTerm terms[2] = {{&p, &a}, {&q, &b}};
  return multiply_sum_var(terms, 2);
}

G1 multiply_sum_var(const G1& p, const Scalar& a, const G1& q, const Scalar& b) {
  const G1 points[2] = {p, q};
  const std::vector<PublicTable> tables = public_tables_var(points, 2, 5);
  return multiply_sum_var(tables[0], a, tables[1], b);
}

}  // namespace ectally::field
