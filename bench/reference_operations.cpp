/*
 * Encrypts, partially decrypts and adds up ballots on ReferenceCurve, giving texts that can be
 * compared with the library's. Each operation builds its own curve, reads points as a token and a
 * parity through a Reader, computes on points it owns, and passes them to one function that makes
 * them affine together and writes them out. Ballots and aggregates hold two points per option, in
 * option order; a partial decryption holds one.
 */
#include "bench/reference_operations.h"

#include <locale>
#include <sstream>
#include <vector>

#include "group/drbg.h"
#include "group/radix64.h"
#include "group/token_reader.h"
#include "tests/reference/reference_curve.h"

namespace ectally::bench {
namespace {

using reference::ReferenceCurve;

// Keeps a reference to the curve, which must outlive it, and reuses one token and one number for
// successive points.
class Reader {
 public:
  explicit Reader(const ReferenceCurve& curve) : curve_(curve), x_(BN_new()) {}

  bool read_point(std::istream& in, EC_POINT* into) {
    // The end of the text shows here, before `into` is touched, and is what ends the callers'
    // loops.
    if (!(in >> token_)) return false;
    in >> parity_;
    read_radix64(token_, x_.get());
    curve_.decompress(x_.get(), parity_, into);
    return true;
  }

  // Passes over both tokens without decompressing, which saves a square root.
  void skip_point(std::istream& in) { in >> token_ >> parity_; }

 private:
  const ReferenceCurve& curve_;
  std::string token_;
  int parity_ = 0;
  BnPtr x_;
};

std::istringstream tokens(const std::string& text) {
  std::istringstream in(text);
  // The classic locale keeps the parsing of the parity independent of the program's global locale.
  in.imbue(std::locale::classic());
  return in;
}

std::string written(const ReferenceCurve& curve, std::vector<EcPointPtr>& points,
                    const char* after_each) {
  std::vector<EC_POINT*> raw;
  for (EcPointPtr& point : points) raw.push_back(point.get());
  curve.make_affine(raw);
  Text out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // With an empty after_each the space goes between points, as in "A B"; with " " each point
    // brings its own, as in "A B ".
    if (i > 0 && *after_each == '\0') out += ' ';
    curve.append_point(out, raw[i]);
    out += after_each;
  }
  return out.c_str();
}

}  // namespace

std::string reference_enc(const std::string& params, const std::string& joint_key, int choice,
                          int option_count) {
  const ReferenceCurve curve;
  Drbg drbg(std::nullopt);
  Reader reader(curve);
  EcPointPtr g = curve.new_point(), joint = curve.new_point();
  auto params_in = tokens(params), key_in = tokens(joint_key);
  reader.read_point(params_in, g.get());
  reader.read_point(key_in, joint.get());
  std::vector<EcPointPtr> pairs;
  for (int option = 1; option <= option_count; ++option) {
    unsigned char bytes[32];
    // Draws again until the top bit is set, so r has exactly 256 bits. About half the draws are
    // rejected.
    do {
      drbg.generate(bytes, sizeof bytes);
    } while ((bytes[0] & 0x80) == 0);
    SecretBnPtr r(BN_bin2bn(bytes, sizeof bytes, nullptr));
    BN_set_flags(r.get(), BN_FLG_CONSTTIME);
    pairs.push_back(curve.new_point());
    curve.multiply(pairs.back().get(), g.get(), r.get());
    pairs.push_back(curve.new_point());
    curve.multiply(pairs.back().get(), joint.get(), r.get());
    // The pair is r*g and r*K, with g added to the second for the chosen option. A choice of 0
    // matches no option.
    if (option == choice) curve.add(pairs.back().get(), pairs.back().get(), g.get());
  }
  return written(curve, pairs, "");
}

std::string reference_dec(const std::string& secret, const std::string& aggregate) {
  const ReferenceCurve curve;
  SecretBnPtr x(BN_new());
  BN_set_flags(x.get(), BN_FLG_CONSTTIME);
  read_radix64(secret, x.get());
  Reader reader(curve);
  auto in = tokens(aggregate);
  EcPointPtr c1 = curve.new_point();
  std::vector<EcPointPtr> partials;
  while (reader.read_point(in, c1.get())) {
    reader.skip_point(in);
    partials.push_back(curve.new_point());
    curve.multiply(partials.back().get(), c1.get(), x.get());
    // Stored as -x*C1, so that combining it with the second point is a plain addition.
    curve.negate(partials.back().get());
  }
  return written(curve, partials, " ");
}

std::string reference_addec(const std::string& ballots, int option_count) {
  const ReferenceCurve curve;
  Reader reader(curve);
  auto in = tokens(ballots);
  std::vector<EcPointPtr> sums;
  for (int i = 0; i < 2 * option_count; ++i) sums.push_back(curve.new_point());
  EcPointPtr point = curve.new_point();
  bool more = true;
  while (more) {
    // Point j of each ballot goes into sum j. With 4 options there are 8 sums, and the ninth point
    // read starts the next ballot at sum 0.
    for (EcPointPtr& sum : sums) {
      more = reader.read_point(in, point.get());
      if (!more) break;
      curve.add(sum.get(), sum.get(), point.get());
    }
  }
  return written(curve, sums, "");
}

}  // namespace ectally::bench
