#pragma once
// Reading points from token streams. One reader holds one token variable and one parity
// variable, and an operation that reads several streams through the same reader lets a short
// stream complete its points from what was read last, from whichever stream that was.

#include "group/curve.h"
#include "group/token_stream.h"

namespace ectally {

class PointTokenReader {
 public:
  explicit PointTokenReader(const Curve& curve);

  // The tested read that opens a record: false when nothing but white space is left or the
  // stream has failed; the token variable then keeps its value.
  bool next_token(TokenStream& in);

  // Reads a point token pair (token, then parity) into `into`; neither read is tested.
  void read_point(TokenStream& in, Point& into);
  // Reads the parity that completes the pair whose x token `next_token` just read.
  void finish_point(TokenStream& in, Point& into);
  // Reads a point token pair whose two tokens each stand whole between white space, as the
  // writers write them, into `into`. False, with nothing decompressed, when a read fails or
  // the parity is no plain int with white space after it: the pair is then one that only the
  // one reader of the whole text, which carries what such reads leave behind, may take.
  bool read_whole_pair(TokenStream& in, Point& into);
  // Reads a point token pair and passes over it: its x is never interpreted.
  void skip_point(TokenStream& in);

  // A pair read, its x through the radix-64 reader (whose faults are reported as it is read),
  // and not yet decompressed: the square roots of several pairs then run in step.
  struct PendingPair {
    std::uint64_t x[5];
    int parity;
    bool repeat;  // the same pair as the one before it: past the end of a text
  };
  // read_point, finish_point and read_whole_pair, with the decompression left for later.
  void read_pending(TokenStream& in, PendingPair& pair);
  void finish_pending(TokenStream& in, PendingPair& pair);
  bool read_whole_pending(TokenStream& in, PendingPair& pair);
  // The points of `count` pairs read in that order since the last point decompressed.
  void decompress_pending(const PendingPair* pairs, std::size_t count, Point* into);

 private:
  void take_current(PendingPair& pair);
  void decompress_current(Point& into);

  const Curve& curve_;
  Token token_;
  int parity_ = 0;
  // The point that the token and parity variables named when they were last decompressed.
  // Past the end of a text every read leaves both as they were, so the same pair is read
  // again and again: it is decompressed once.
  Point last_point_;
  bool token_read_since_last_point_ = true;
  int last_parity_ = 0;
};

}  // namespace ectally
