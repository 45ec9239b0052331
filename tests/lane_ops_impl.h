/*
 * Turns a backend into a table of plain function pointers: an entry loads its arrays into lanes,
 * runs one lane function and stores the result back into an array. The table's type does not
 * depend on the backend, so a test can run the same loop over both.
 */
#pragma once
// The body of tests/lane_ops.h, instantiated once per backend: templates over it alone, since
// the IFMA unit includes this inside its AVX-512 region.

#include "field/lanes.h"
#include "tests/lane_ops.h"

namespace ectally::testing {

// Members of a template over B get separate symbols for each backend. A plain inline helper here
// would have one symbol in both units, and the linker could keep the AVX-512 copy for the portable
// one.
template <class B>
struct LaneOpsOf {
  using L = field::lanes::Lanes<B>;

  static L in(const LaneLimbs& a) { return field::lanes::load<B>(a); }
  static void out(const L& a, LaneLimbs& limbs) { field::lanes::store<B>(a, limbs); }

  static LaneOps make(const char* name) {
    namespace lanes = field::lanes;
    LaneOps ops{};
    ops.name = name;
    // The lambdas capture nothing, which lets them convert to function pointers. Their result is
    // called o because a parameter named out would hide the static out() they call.
    ops.mul = [](const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& o) {
      out(lanes::mul<B>(in(a), in(b)), o);
    };
    ops.sqr = [](const LaneLimbs& a, LaneLimbs& o) { out(lanes::sqr<B>(in(a)), o); };
    ops.add = [](const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& o) {
      out(lanes::add<B>(in(a), in(b)), o);
    };
    ops.sub3 = [](const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& o) {
      out(lanes::sub<3, B>(in(a), in(b)), o);
    };
    ops.sub7 = [](const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& o) {
      out(lanes::sub<7, B>(in(a), in(b)), o);
    };
    ops.neg2 = [](const LaneLimbs& a, LaneLimbs& o) { out(lanes::neg<2, B>(in(a)), o); };
    ops.times3 = [](const LaneLimbs& a, LaneLimbs& o) { out(lanes::times<3, B>(in(a)), o); };
    ops.times8 = [](const LaneLimbs& a, LaneLimbs& o) { out(lanes::times<8, B>(in(a)), o); };
    ops.reduce = [](const LaneLimbs& a, LaneLimbs& o) { out(lanes::reduce<B>(in(a)), o); };
    ops.canonical = [](const LaneLimbs& a, LaneLimbs& o) { out(lanes::canonical<B>(in(a)), o); };
    ops.select = [](const LaneWords& mask, const LaneLimbs& a, const LaneLimbs& b, LaneLimbs& o) {
      out(lanes::select<B>(B::load(mask), in(a), in(b)), o);
    };
    ops.equal_mask = [](const LaneWords& x, std::uint64_t c, LaneWords& o) {
      B::store(o, lanes::equal_mask<B>(B::load(x), c));
    };
    ops.from_fp = [](const field::Fp* eight, LaneLimbs& o) { out(lanes::from_fp<B>(eight), o); };
    ops.to_fp = [](const LaneLimbs& a, field::Fp* eight) { lanes::to_fp<B>(in(a), eight); };
    return ops;
  }
};

}  // namespace ectally::testing
