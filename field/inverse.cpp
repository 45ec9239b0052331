// Inversion mod p by Bernstein and Yang's divsteps ("safegcd"). f = p and g = x run through
// divsteps until g = 0, when f = +-gcd = +-1; d and e follow with f = d x and g = e x (mod p),
// so then x^-1 = +-d. Divsteps go in batches of 62 computed on the low 64 bits of f and g
// alone, as a matrix that is then applied to the full f, g and to d, e.
//
// f, g, d and e are signed integers in five limbs of 62 bits: limbs 0 to 3 in [0, 2^62), the
// top limb signed, so a product of a limb by a matrix entry (|entry| <= 2^62) fits in 128 bits
// with room for the sums.

#include <cstdint>

#include "base/wipe.h"
#include "field/fp.h"

namespace ectally::field {
namespace {

__extension__ typedef __int128 i128;

constexpr int kLimbBits = 62;
constexpr std::uint64_t kLimbMask = (std::uint64_t{1} << kLimbBits) - 1;
// For p below 2^254 with f = p and g below p, 736 divsteps bring g to 0 (Bernstein and Yang,
// theorem 11.2, with d = 254: (49 d + 57) / 17 < 736): 12 batches are enough.
constexpr int kBatches = 12;

struct Signed62 {
  std::int64_t limb[5];
};

// The divsteps of a batch as a matrix: 2^62 (f', g') = (u f + v g, q f + r g).
struct Transition {
  std::int64_t u, v, q, r;
};

std::int64_t arithmetic_shift(i128 value) { return static_cast<std::int64_t>(value >> kLimbBits); }

Signed62 from_limbs(const std::uint64_t (&a)[4]) {
  return Signed62{{static_cast<std::int64_t>(a[0] & kLimbMask),
                   static_cast<std::int64_t>(((a[0] >> 62) | (a[1] << 2)) & kLimbMask),
                   static_cast<std::int64_t>(((a[1] >> 60) | (a[2] << 4)) & kLimbMask),
                   static_cast<std::int64_t>(((a[2] >> 58) | (a[3] << 6)) & kLimbMask),
                   static_cast<std::int64_t>(a[3] >> 56)}};
}

// The four 64-bit limbs of a value in [0, 2^256) held in five limbs of 62 bits.
Fp to_limbs(const Signed62& s) {
  const auto l = [&s](std::size_t i) { return static_cast<std::uint64_t>(s.limb[i]); };
  return Fp{{l(0) | (l(1) << 62), (l(1) >> 2) | (l(2) << 60), (l(2) >> 4) | (l(3) << 58),
             (l(3) >> 6) | (l(4) << 56)}};
}

constexpr Signed62 kP62{{static_cast<std::int64_t>(kP[0] & kLimbMask),
                         static_cast<std::int64_t>(((kP[0] >> 62) | (kP[1] << 2)) & kLimbMask),
                         static_cast<std::int64_t>(((kP[1] >> 60) | (kP[2] << 4)) & kLimbMask),
                         static_cast<std::int64_t>(((kP[2] >> 58) | (kP[3] << 6)) & kLimbMask),
                         static_cast<std::int64_t>(kP[3] >> 56)}};

// Carries brought up so that limbs 0 to 3 are in [0, 2^62) again.
void carry_up(Signed62& s) {
  for (std::size_t i = 0; i < 4; ++i) {
    s.limb[i + 1] += s.limb[i] >> kLimbBits;
    s.limb[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(s.limb[i]) & kLimbMask);
  }
}

// All ones when s < 0, else zero.
std::uint64_t negative_mask(const Signed62& s) {
  return static_cast<std::uint64_t>(s.limb[4] >> 63);
}

// s + p & mask.
void add_p_masked(Signed62& s, std::uint64_t mask) {
  for (std::size_t i = 0; i < 5; ++i)
    s.limb[i] += static_cast<std::int64_t>(static_cast<std::uint64_t>(kP62.limb[i]) & mask);
  carry_up(s);
}

// s in (-p, 2p) brought into [0, p), with masks.
void reduce_into_range(Signed62& s) {
  add_p_masked(s, negative_mask(s));
  Signed62 less = s;
  for (std::size_t i = 0; i < 5; ++i) less.limb[i] -= kP62.limb[i];
  carry_up(less);
  const std::uint64_t keep = negative_mask(less);
  for (std::size_t i = 0; i < 5; ++i)
    s.limb[i] = static_cast<std::int64_t>((static_cast<std::uint64_t>(s.limb[i]) & keep) |
                                          (static_cast<std::uint64_t>(less.limb[i]) & ~keep));
}

// 62 divsteps on the low bits of f and g, each made with masks. A divstep, when delta > 0 and
// g is odd, sets (delta, f, g) to (1 - delta, g, (g - f) / 2); otherwise to
// (1 + delta, f, (g + (g mod 2) f) / 2). Here g takes -f or f under the odd mask first, and
// then f + g is the old g. Matrix rows double instead of g halving. Returns the new delta.
// (Only the low bits of f and g matter: step i reads bit 0 after i halvings.)
std::int64_t divsteps(std::int64_t delta, std::uint64_t f, std::uint64_t g, Transition& t) {
  std::uint64_t u = 1, v = 0, q = 0, r = 1;
  for (int i = 0; i < kLimbBits; ++i) {
    const std::uint64_t odd = 0 - (g & 1);
    const std::uint64_t swap = static_cast<std::uint64_t>((-delta) >> 63) & odd;
    const auto signed_swap = static_cast<std::int64_t>(swap);
    delta = (delta ^ signed_swap) - signed_swap + 1;
    g += ((f ^ swap) - swap) & odd;
    q += ((u ^ swap) - swap) & odd;
    r += ((v ^ swap) - swap) & odd;
    f += g & swap;
    u += q & swap;
    v += r & swap;
    g >>= 1;
    u <<= 1;
    v <<= 1;
  }
  t = Transition{static_cast<std::int64_t>(u), static_cast<std::int64_t>(v),
                 static_cast<std::int64_t>(q), static_cast<std::int64_t>(r)};
  return delta;
}

// The same steps with branches, skipping a run of even g at once: for public values.
std::int64_t divsteps_var(std::int64_t delta, std::uint64_t f, std::uint64_t g, Transition& t) {
  std::uint64_t u = 1, v = 0, q = 0, r = 1;
  int left = kLimbBits;
  for (;;) {
    const int zeros = __builtin_ctzll(g | (std::uint64_t{1} << left));
    g >>= zeros;
    u <<= zeros;
    v <<= zeros;
    delta += zeros;
    left -= zeros;
    if (left == 0) break;
    if (delta > 0) {
      delta = -delta;
      const std::uint64_t f_before = f, u_before = u, v_before = v;
      f = g;
      g = 0 - f_before;
      u = q;
      v = r;
      q = 0 - u_before;
      r = 0 - v_before;
    }
    g = (g + f) >> 1;
    q += u;
    r += v;
    u <<= 1;
    v <<= 1;
    ++delta;
    --left;
  }
  t = Transition{static_cast<std::int64_t>(u), static_cast<std::int64_t>(v),
                 static_cast<std::int64_t>(q), static_cast<std::int64_t>(r)};
  return delta;
}

// (f, g) <- (u f + v g, q f + r g) / 2^62, exactly.
void apply_to_fg(Signed62& f, Signed62& g, const Transition& t) {
  i128 cf = static_cast<i128>(t.u) * f.limb[0] + static_cast<i128>(t.v) * g.limb[0];
  i128 cg = static_cast<i128>(t.q) * f.limb[0] + static_cast<i128>(t.r) * g.limb[0];
  cf = arithmetic_shift(cf);
  cg = arithmetic_shift(cg);
  for (std::size_t i = 1; i < 5; ++i) {
    cf += static_cast<i128>(t.u) * f.limb[i] + static_cast<i128>(t.v) * g.limb[i];
    cg += static_cast<i128>(t.q) * f.limb[i] + static_cast<i128>(t.r) * g.limb[i];
    f.limb[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cf) & kLimbMask);
    g.limb[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cg) & kLimbMask);
    cf = arithmetic_shift(cf);
    cg = arithmetic_shift(cg);
  }
  f.limb[4] = static_cast<std::int64_t>(cf);
  g.limb[4] = static_cast<std::int64_t>(cg);
}

// -p^-1 mod 2^62.
constexpr std::uint64_t kPNegInverse62 = kPNegInverse & kLimbMask;

// (d, e) <- (u d + v e, q d + r e) / 2^62 mod p, for d and e in [0, p), into [0, p) again:
// adding m p with m in [0, 2^62) chosen to clear the low 62 bits, the quotient lies in
// (-p, 2p) since |u| + |v| <= 2^62.
void apply_to_de(Signed62& d, Signed62& e, const Transition& t) {
  const auto low = [](std::int64_t x) { return static_cast<std::uint64_t>(x); };
  const std::uint64_t md =
      ((low(t.u) * low(d.limb[0]) + low(t.v) * low(e.limb[0])) * kPNegInverse62) & kLimbMask;
  const std::uint64_t me =
      ((low(t.q) * low(d.limb[0]) + low(t.r) * low(e.limb[0])) * kPNegInverse62) & kLimbMask;
  const auto smd = static_cast<std::int64_t>(md);
  const auto sme = static_cast<std::int64_t>(me);
  i128 cd = static_cast<i128>(t.u) * d.limb[0] + static_cast<i128>(t.v) * e.limb[0] +
            static_cast<i128>(smd) * kP62.limb[0];
  i128 ce = static_cast<i128>(t.q) * d.limb[0] + static_cast<i128>(t.r) * e.limb[0] +
            static_cast<i128>(sme) * kP62.limb[0];
  cd = arithmetic_shift(cd);
  ce = arithmetic_shift(ce);
  for (std::size_t i = 1; i < 5; ++i) {
    cd += static_cast<i128>(t.u) * d.limb[i] + static_cast<i128>(t.v) * e.limb[i] +
          static_cast<i128>(smd) * kP62.limb[i];
    ce += static_cast<i128>(t.q) * d.limb[i] + static_cast<i128>(t.r) * e.limb[i] +
          static_cast<i128>(sme) * kP62.limb[i];
    d.limb[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cd) & kLimbMask);
    e.limb[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(ce) & kLimbMask);
    cd = arithmetic_shift(cd);
    ce = arithmetic_shift(ce);
  }
  d.limb[4] = static_cast<std::int64_t>(cd);
  e.limb[4] = static_cast<std::int64_t>(ce);
  reduce_into_range(d);
  reduce_into_range(e);
}

bool is_zero_var(const Signed62& s) {
  return (s.limb[0] | s.limb[1] | s.limb[2] | s.limb[3] | s.limb[4]) == 0;
}

struct State {
  Signed62 f, g, d, e;
  std::int64_t delta;
  Transition t;
};

// On the integer A = a R mod p held: A^-1 R^3 R^-1 = a^-1 R. At the end f = +-1 and
// x^-1 = f d; for a = 0, g stays 0, f = p, d = 0, and the result is 0.
Fp finish(State& s) {
  const std::uint64_t negative = negative_mask(s.f);
  Signed62 negated = kP62;
  for (std::size_t i = 0; i < 5; ++i) negated.limb[i] -= s.d.limb[i];
  carry_up(negated);
  for (std::size_t i = 0; i < 5; ++i)
    s.d.limb[i] =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(negated.limb[i]) & negative) |
                                  (static_cast<std::uint64_t>(s.d.limb[i]) & ~negative));
  return mul(to_limbs(s.d), kR3);
}

State start(const Fp& a) {
  const Fp held = detail::canonical(a);
  return State{kP62, from_limbs(held.limb), Signed62{{0, 0, 0, 0, 0}}, Signed62{{1, 0, 0, 0, 0}},
               1,    Transition{0, 0, 0, 0}};
}

std::uint64_t low_bits(const Signed62& s) {
  return static_cast<std::uint64_t>(s.limb[0]) | (static_cast<std::uint64_t>(s.limb[1]) << 62);
}

}  // namespace

Fp inverse(const Fp& a) {
  State s = start(a);
  for (int batch = 0; batch < kBatches; ++batch) {
    s.delta = divsteps(s.delta, low_bits(s.f), low_bits(s.g), s.t);
    apply_to_fg(s.f, s.g, s.t);
    apply_to_de(s.d, s.e, s.t);
  }
  const Fp result = finish(s);
  wipe(&s, sizeof s);
  detail::check_inverse(a, result, "inverse");
  return result;
}

Fp inverse_var(const Fp& a) {
  State s = start(a);
  while (!is_zero_var(s.g)) {
    s.delta = divsteps_var(s.delta, low_bits(s.f), low_bits(s.g), s.t);
    apply_to_fg(s.f, s.g, s.t);
    apply_to_de(s.d, s.e, s.t);
  }
  const Fp result = finish(s);
  detail::check_inverse(a, result, "inverse_var");
  return result;
}

}  // namespace ectally::field
