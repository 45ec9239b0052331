#pragma once
// The plain half of the eight-lane sums (field/window_sums.h): each lane's windows as the table
// words they pick, and the steps around the lanes (tables, groups of eight, the lanes that the
// scalar code makes again), over the kernels of one lane backend. The kernels themselves are
// field/window_sums_lanes.h, compiled once per backend.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field/g1.h"
#include "field/signed_digits.h"
#include "field/window_sums.h"

namespace ectally::field::lanes {

// Bit l for lane l.
using LaneMask = std::uint8_t;

// One lane's windows: for each of the four halves (a's two of P and lambda P, b's of Q and
// lambda Q) and each window, the words of the entry to add, x and y (the sign is in the choice
// of y or -y), or null for a digit 0.
struct LaneDigits {
  const LaneWord* x[4][kWindows];
  const LaneWord* y[4][kWindows];
};

// What the lanes give back: each lane's sum in projective coordinates below p, and the lanes
// that added anything.
struct LaneSums {
  Fp x[kSumLanes], y[kSumLanes], z[kSumLanes];
  LaneMask started;
};

// The words of eight tables, one a lane: entry m - 1 of mP at kWordsPerEntry (m - 1).
struct GroupTables {
  LaneWord lane[kSumLanes][kWindowEntries * kWordsPerEntry];
};

// A backend's two kernels: the tables of eight affine points (x, y) below 2p, and eight sums.
struct WindowKernels {
  void (*tables)(const Fp (&x)[kSumLanes], const Fp (&y)[kSumLanes], GroupTables& words);
  void (*sums)(const LaneDigits (&digits)[kSumLanes], LaneSums& out);
};

// values[l] = values[l]^-1 for eight nonzero values, with one inversion: for the kernels, which
// leave the field's plain code to plain units.
void invert_eight_var(Fp (&values)[kSumLanes]);

// The digits of a sum whose tables are both finite.
void lane_digits(const WindowSum& sum, LaneDigits& out);

// window_tables_var and window_sums_var on the given kernels.
std::vector<WindowTable> window_tables_with(const WindowKernels& kernels, const G1* points,
                                            std::size_t count);
void window_sums_with(const WindowKernels& kernels, const WindowSum* sums, std::size_t count,
                      G1* out);

}  // namespace ectally::field::lanes
