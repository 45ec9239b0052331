#pragma once
// An integer mod p as the field code holds it: four 64-bit limbs, least significant first, in
// Montgomery form (field/fp.h says which values they may take).

#include <cstdint>

namespace ectally::field {

struct Fp {
  std::uint64_t limb[4];
};

}  // namespace ectally::field
