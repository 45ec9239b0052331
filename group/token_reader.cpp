#include "group/token_reader.h"

#include "base/library_error.h"
#include "group/error_place.h"
#include "group/point_codec.h"
#include "group/radix64.h"

namespace ectally {

PointTokenReader::PointTokenReader(const Curve& curve) : curve_(curve) {}

bool PointTokenReader::next_token(TokenStream& in) {
  const bool read = in.read_token(token_);
  token_read_since_last_point_ |= read;
  return read;
}

void PointTokenReader::read_point(TokenStream& in, Point& into) {
  next_token(in);
  finish_point(in, into);
}

void PointTokenReader::finish_point(TokenStream& in, Point& into) {
  // A parity that is no number reads as 0 and fails the stream; one out of the int range
  // reads as the nearest limit. Both then go on as values, never as errors.
  in.read_int(parity_);
  decompress_current(into);
}

bool PointTokenReader::read_whole_pair(TokenStream& in, Point& into) {
  if (!next_token(in) || !in.read_int(parity_) || !in.at_token_end()) return false;
  decompress_current(into);
  return true;
}

void PointTokenReader::skip_point(TokenStream& in) {
  next_token(in);
  in.read_int(parity_);
}

void PointTokenReader::read_pending(TokenStream& in, PendingPair& pair) {
  next_token(in);
  finish_pending(in, pair);
}

void PointTokenReader::finish_pending(TokenStream& in, PendingPair& pair) {
  in.read_int(parity_);
  take_current(pair);
}

bool PointTokenReader::read_whole_pending(TokenStream& in, PendingPair& pair) {
  if (!next_token(in) || !in.read_int(parity_) || !in.at_token_end()) return false;
  take_current(pair);
  return true;
}

void PointTokenReader::take_current(PendingPair& pair) {
  pair.parity = parity_;
  pair.repeat = !token_read_since_last_point_ && parity_ == last_parity_;
  if (pair.repeat) return;
  try {
    read_radix64(token_.radix64_text(), pair.x);
  } catch (LibraryError& error) {
    error.set_where(token_place(token_) + ": " +
                    radix64_problem(error.kind(), token_.radix64_text()));
    throw;
  }
  last_parity_ = parity_;
  token_read_since_last_point_ = false;
}

void PointTokenReader::decompress_pending(const PendingPair* pairs, std::size_t count,
                                          Point* into) {
  // Up to eight pairs that are no repeats at a time, as decompress_many takes them; an x with no
  // curve point gives the point at infinity, and the rest of its group goes on in step.
  constexpr std::size_t kStep = 8;
  std::uint64_t x[kStep][5];
  int parity[kStep];
  Point points[kStep];
  std::size_t slot[kStep];
  std::size_t next = 0;
  while (next < count) {
    std::size_t lanes = 0;
    for (std::size_t i = next; i < count && lanes < kStep; ++i) {
      if (pairs[i].repeat) continue;
      for (std::size_t limb = 0; limb < 5; ++limb) x[lanes][limb] = pairs[i].x[limb];
      parity[lanes] = pairs[i].parity;
      slot[lanes++] = i;
    }
    for (std::size_t done = 0; done < lanes;)
      done += decompress_many(curve_, x + done, parity + done, lanes - done, points + done) + 1;
    // Every pair up to the last one decompressed now, in order; a repeat takes the point before.
    const std::size_t end = lanes == 0 ? count : slot[lanes - 1] + 1;
    for (std::size_t i = next, lane = 0; i < end; ++i) {
      if (pairs[i].repeat) {
        into[i] = i == 0 ? last_point_ : into[i - 1];
      } else {
        into[i] = points[lane++];
      }
    }
    next = end;
  }
  if (count > 0) last_point_ = into[count - 1];
}

void PointTokenReader::decompress_current(Point& into) {
  PendingPair pair;
  take_current(pair);
  decompress_pending(&pair, 1, &into);
}

}  // namespace ectally
