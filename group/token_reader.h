#pragma once
// Reading points from token streams. A text argument is read as whitespace-separated tokens
// with the semantics of std::istream: a read that finds nothing fails the stream for good and
// leaves its variable as it was. One reader holds one token variable and one parity variable,
// and an operation that reads several streams through the same reader lets a short stream
// complete its points from what was read last, from whichever stream that was.

#include <istream>
#include <string>

#include "group/curve.h"
#include "group/openssl_ptr.h"

namespace ectally {

// Prepares a stream for token reading: the classic locale's white space and digits.
void use_token_rules(std::istream& in);

class PointTokenReader {
 public:
  explicit PointTokenReader(const Curve& curve);

  // The tested read that opens a record: false when nothing but white space is left or the
  // stream has failed; the token variable then keeps its value.
  bool next_token(std::istream& in);

  // Reads a point token pair (token, then parity) into `into`; neither read is tested.
  void read_point(std::istream& in, Point& into);
  // Reads the parity that completes the pair whose x token `next_token` just read.
  void finish_point(std::istream& in, Point& into);
  // Reads a point token pair and passes over it: its x is never interpreted.
  void skip_point(std::istream& in);

 private:
  void decompress_current(Point& into);

  const Curve& curve_;
  std::string token_;
  int parity_ = 0;
  BnPtr x_;
};

}  // namespace ectally
