/*
 * Group operations pass the points' projective values to the field layer and store each result
 * with a flag telling whether z is one. Sums and products clear that flag, negation keeps it, and
 * the affine conversions set it for finite points, which lets later additions take the mixed
 * formula. Products reduce the secret scalar first and declassify only the resulting point.
 */
#include "group/curve.h"

#include "base/constant_time.h"
#include "base/library_error.h"
#include "field/scalar_multiplication.h"

namespace ectally {

Curve::Curve(std::optional<std::int32_t> seed_input) : seed_input_(seed_input) {
  drbg_.emplace(seed_input_);
}

Curve::Curve(Seeding seeding) {
  if (seeding == Seeding::at_once) drbg_.emplace(seed_input_);
}

Drbg& Curve::drbg() {
  // After Seeding::at_first_draw the generator is still empty here, so a seeding failure surfaces
  // at this first draw.
  if (!drbg_) drbg_.emplace(seed_input_);
  return *drbg_;
}

void Curve::add(Point& sum, const Point& a, const Point& b) const {
  // The mixed formula takes its affine operand second; addition commutes, so an affine a can trade
  // places with b. The choice reads only the flags, never the coordinates.
  if (b.is_affine()) {
    sum.set(field::add_affine(a.value(), b.value()), false);
  } else if (a.is_affine()) {
    sum.set(field::add_affine(b.value(), a.value()), false);
  } else {
    sum.set(field::add(a.value(), b.value()), false);
  }
}

void Curve::negate(Point& point) const { point.set(field::neg(point.value()), point.is_affine()); }

void Curve::multiply(Point& product, const Point& point, const SecretScalar& k) const {
  // A scalar may exceed n: random_scalar draws from [2^255, 2^256), while n has 254 bits.
  field::Scalar reduced = field::reduce(k.value());
  field::G1 result = field::multiply(point.value(), reduced);
  // A product by a secret scalar is public by design: the timing check declassifies it and
  // goes on following the secrets alone.
  ct::declassify(&result, sizeof result);
  product.set(result, false);
}

void Curve::multiply(Point& product, const BaseTable& base, const SecretScalar& k) const {
  field::Scalar reduced = field::reduce(k.value());
  field::G1 result = base.table().multiply(reduced);
  ct::declassify(&result, sizeof result);  // public by design, as above
  product.set(result, false);
}

void Curve::multiply_many(Point* const* products, const BaseTable* const* bases,
                          const SecretScalar* const* k, std::size_t count) const {
  // Eight at a time: the lanes' group, and room for their reduced scalars.
  constexpr std::size_t kGroup = 8;
  for (std::size_t start = 0; start < count; start += kGroup) {
    // The last group may be short: a count of 11 runs as 8 and then 3. Only the first `used`
    // entries of the arrays are filled and read.
    const std::size_t used = count - start < kGroup ? count - start : kGroup;
    field::Scalar reduced[kGroup];
    const field::Scalar* reduced_of[kGroup];
    const field::FixedBase* tables[kGroup];
    for (std::size_t i = 0; i < used; ++i) {
      reduced[i] = field::reduce(k[start + i]->value());
      reduced_of[i] = &reduced[i];
      tables[i] = &bases[start + i]->table();
    }
    field::G1 results[kGroup];
    field::FixedBase::multiply_many(tables, reduced_of, results, used);
    for (std::size_t i = 0; i < used; ++i) {
      ct::declassify(&results[i], sizeof results[i]);  // public by design, as above
      products[start + i]->set(results[i], false);
    }
  }
}

bool Curve::equal(const Point& a, const Point& b) const {
  return field::equal(a.value(), b.value()) != 0;
}

bool Curve::is_infinity(const Point& point) const { return field::is_infinity(point.value()) != 0; }

void Curve::set_infinity(Point& point) const { point.set(field::kInfinity, false); }

namespace {

template <void (*ToAffine)(field::G1*, field::Fp*, std::size_t)>
void batch_to_affine(std::vector<Point>& points) {
  std::vector<field::G1> values;
  values.reserve(points.size());
  for (const Point& point : points) values.push_back(point.value());
  std::vector<field::Fp> scratch(points.size());
  ToAffine(values.data(), scratch.data(), values.size());
  // Infinity has no affine form, so its flag must stay false or add would choose the mixed formula
  // for it.
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i].set(values[i], field::is_infinity(values[i]) == 0);
}

}  // namespace

void Curve::make_affine(std::vector<Point>& points) const {
  batch_to_affine<field::to_affine>(points);
}

void Curve::make_affine_var(std::vector<Point>& points) const {
  batch_to_affine<field::to_affine_var>(points);
}

void Curve::make_affine(Point& point) const {
  // Infinity never carries the flag, so it passes through the conversion on every call.
  if (point.is_affine()) return;
  field::G1 value = point.value();
  field::Fp scratch;
  field::to_affine(&value, &scratch, 1);
  point.set(value, field::is_infinity(value) == 0);
}

}  // namespace ectally
