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

void PointTokenReader::decompress_current(Point& into) {
  if (!token_read_since_last_point_ && parity_ == last_parity_) {
    into = last_point_;
    return;
  }
  std::uint64_t x[5];
  try {
    read_radix64(token_.radix64_text(), x);
  } catch (LibraryError& error) {
    error.set_where(token_place(token_) + ": " +
                    radix64_problem(error.kind(), token_.radix64_text()));
    throw;
  }
  decompress(curve_, x, parity_, into);
  last_point_ = into;
  last_parity_ = parity_;
  token_read_since_last_point_ = false;
}

}  // namespace ectally
