#include "group/token_reader.h"

#include <locale>

#include "group/library_error.h"
#include "group/point_codec.h"
#include "group/radix64.h"

namespace ectally {

void use_token_rules(std::istream& in) { in.imbue(std::locale::classic()); }

PointTokenReader::PointTokenReader(const Curve& curve) : curve_(curve), x_(BN_new()) {
  check_alloc(x_ != nullptr, "mirvar");
}

bool PointTokenReader::next_token(std::istream& in) { return static_cast<bool>(in >> token_); }

void PointTokenReader::read_point(std::istream& in, Point& into) {
  in >> token_;
  finish_point(in, into);
}

void PointTokenReader::finish_point(std::istream& in, Point& into) {
  // A parity that is no number reads as 0 and fails the stream; one out of the int range
  // reads as the nearest limit. Both then go on as values, never as errors.
  in >> parity_;
  decompress_current(into);
}

void PointTokenReader::skip_point(std::istream& in) {
  in >> token_;
  in >> parity_;
}

void PointTokenReader::decompress_current(Point& into) {
  read_radix64(token_, x_.get());
  decompress(curve_, x_.get(), parity_, into);
}

}  // namespace ectally
