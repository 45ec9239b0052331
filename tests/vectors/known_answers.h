#pragma once
// The known answers of tests/vectors/known_answers.inc, made by make_known_answers.py.

namespace ectally::testing {

struct RadixVector {
  const char* hex;
  const char* text;
};
struct DecompressVector {
  const char* token;
  int parity;
  bool exists;
  const char* y_hex;
};
struct MultiplyVector {
  const char* k_hex;
  const char* pair;
};

#include "tests/vectors/known_answers.inc"

}  // namespace ectally::testing
