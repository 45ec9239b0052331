/*
 * Does the point arithmetic behind key shares, joint keys, ballots, aggregates and counts, while
 * callers read the tokens. Running sums live in vectors the callers own and are updated in place,
 * so joint_key_text belongs after the last add_public_line. Encryption fills an EncryptedOptions
 * in stages: room, scalars, products, marks. Partial entries are negated so that adding them to
 * the C2 sums leaves count*g for decrypted_counts to search.
 */
#include "election/cores.h"

#include <cstdio>

#include "election/small_log.h"
#include "group/point_select.h"

namespace ectally {

KeyShare draw_key_share(Curve& curve, const Point& g, const Point& h) {
  return draw_key_share(curve, BaseTable(g), h);
}

KeyShare draw_key_share(Curve& curve, const BaseTable& g, const Point& h) {
  // Braced initialisers are evaluated left to right, so x1 is drawn before x2.
  KeyShare share{curve.random_scalar(), curve.random_scalar(), std::vector<Point>(3, Point())};
  curve.multiply(share.public_line[0], g, share.x1);
  curve.multiply(share.public_line[1], g, share.x2);
  curve.multiply(share.public_line[2], h, share.x2);
  return share;
}

Text key_share_text(const Curve& curve, KeyShare& share) {
  Text out;
  reserve_text(out, 256, "keygen");  // room for it all: no reallocation leaves a copy of x1
  append_points(out, curve, share.public_line);
  out += '\n';
  append_secret_radix64(out, share.x1);
  return out;
}

void add_public_line(const Curve& curve, std::vector<Point>& sums, const Point& a1, const Point& a2,
                     const Point& a3) {
  curve.add(sums[0], sums[0], a1);
  curve.add(sums[1], sums[1], a2);
  curve.add(sums[2], sums[2], a3);
}

Text joint_key_text(const Curve& curve, std::vector<Point>& sums, const Point& g) {
  // This changes the caller's S3, so a second call on the same sums would add g twice.
  curve.add(sums[2], sums[2], g);
  Text out;
  append_points(out, curve, sums);
  return out;
}

EncryptedOptions::~EncryptedOptions() {
  // A vector frees its storage without clearing it, and the marks reveal the choice.
  if (!marks.empty()) field::wipe(marks.data(), marks.size() * sizeof marks[0]);
}

namespace {

// C2 + g under the option's mark: every option computes it and keeps it under a mask.
void mark_option(const Curve& curve, const Point& g, std::int32_t choice, std::size_t option,
                 Point& c2, EncryptedOptions& ballot) {
  Point with_g;
  curve.add(with_g, c2, g);
  // Options count from 1, so choice 0 matches none; a choice of -1 becomes 4294967295, beyond any
  // positive std::int32_t option count.
  ballot.marks.push_back(
      equal_mask(static_cast<std::uint32_t>(option), static_cast<std::uint32_t>(choice)));
  select_point(c2, with_g, ballot.marks.back());
}

void reserve(std::size_t options, EncryptedOptions& ballot) {
  ballot.pairs.reserve(2 * options);
  ballot.randomness.reserve(options);
  // Growing marks by reallocation would leave old masks in freed memory that the destructor's wipe
  // never reaches.
  ballot.marks.reserve(options);
}

}  // namespace

void encrypt_options(Curve& curve, const Point& g, const Point& joint, std::int32_t choice,
                     std::size_t options, EncryptedOptions& ballot) {
  // One option makes one product by each base: its tables would cost more than they save.
  if (options >= 2) {
    encrypt_options(curve, g, SecretBases(g, joint), choice, options, ballot);
    return;
  }
  reserve(options, ballot);
  for (std::size_t option = 1; option <= options; ++option) {
    ballot.randomness.push_back(curve.random_scalar());
    const SecretScalar& r = ballot.randomness.back();
    ballot.pairs.emplace_back();
    curve.multiply(ballot.pairs.back(), g, r);
    ballot.pairs.emplace_back();
    curve.multiply(ballot.pairs.back(), joint, r);
    mark_option(curve, g, choice, option, ballot.pairs.back(), ballot);
  }
}

void encrypt_options(Curve& curve, const Point& g, const SecretBases& bases, std::int32_t choice,
                     std::size_t options, EncryptedOptions& ballot) {
  reserve(options, ballot);
  for (std::size_t option = 1; option <= options; ++option)
    ballot.randomness.push_back(curve.random_scalar());
  // The products are written through pointers into pairs, so it takes its full size first. The
  // ballot must arrive empty, since its randomness is indexed from 0.
  ballot.pairs.resize(2 * options);
  // The 2n products r*g and r*Y, eight at a time: first every option's r*g, then every r*Y.
  constexpr std::size_t kGroup = 8;
  for (std::size_t start = 0; start < 2 * options; start += kGroup) {
    const std::size_t used = 2 * options - start < kGroup ? 2 * options - start : kGroup;
    Point* products[kGroup];
    const BaseTable* tables[kGroup];
    const SecretScalar* r[kGroup];
    for (std::size_t i = 0; i < used; ++i) {
      // With 3 options, product 4 gives option 1 and by_joint true, so randomness[1] times Y lands
      // in pairs[3], the second option's C2.
      const std::size_t product = start + i;
      const std::size_t option = product % options;
      const bool by_joint = product >= options;
      products[i] = &ballot.pairs[2 * option + (by_joint ? 1 : 0)];
      tables[i] = by_joint ? &bases.joint : &bases.g;
      r[i] = &ballot.randomness[option];
    }
    curve.multiply_many(products, tables, r, used);
  }
  // Marking needs the finished r*Y. The option counts from 1 here, so the first C2 is pairs[1].
  for (std::size_t option = 1; option <= options; ++option)
    mark_option(curve, g, choice, option, ballot.pairs[2 * option - 1], ballot);
}

void add_pairs(const Curve& curve, std::vector<Point>& sums, const std::vector<Point>& pairs) {
  // The sums set the length: pairs must hold at least as many points.
  for (std::size_t i = 0; i < sums.size(); ++i) curve.add(sums[i], sums[i], pairs[i]);
}

void partial_entry(const Curve& curve, Point& entry, const Point& c1, const SecretScalar& x) {
  curve.multiply(entry, c1, x);
  curve.negate(entry);
}

Text partial_text(const Curve& curve, std::vector<Point>& entries) {
  Text out;
  reserve_text(out, entries.size() * (kMaxPointText + 1), "dec");
  append_points(out, curve, entries);
  if (!entries.empty()) out += ' ';
  return out;
}

std::vector<std::uint64_t> decrypted_counts(const Curve& curve, const Point& g,
                                            std::vector<Point>& sums, std::uint64_t bound) {
  curve.make_affine(sums);
  const SmallLogSearch search(curve, g, bound);
  std::vector<std::uint64_t> counts;
  counts.reserve(sums.size());
  for (std::size_t option = 0; option < sums.size(); ++option) {
    // Options past the end of short inputs all hold the same sum: it is searched for once.
    if (option == 0 || !curve.equal(sums[option], sums[option - 1])) {
      counts.push_back(search.find(sums[option]));
    } else {
      // Only neighbours are compared, so an equal sum further back is searched for again.
      counts.push_back(counts.back());
    }
  }
  return counts;
}

std::size_t count_text_size(std::uint64_t bound) {
  std::size_t digits = 1;
  // A bound of 100000 is divided five times, giving 6 digits and a result of 7; a bound of 0 gives
  // 2.
  for (; bound >= 10; bound /= 10) ++digits;
  return digits + 1;
}

void append_counts(Text& out, const std::vector<std::uint64_t>& counts) {
  for (std::size_t option = 0; option < counts.size(); ++option) {
    if (option > 0) out += ' ';
    // The longest 64-bit value has 20 digits, which fits with its terminating zero.
    char count_text[24];
    std::snprintf(count_text, sizeof count_text, "%llu",
                  static_cast<unsigned long long>(counts[option]));
    out += count_text;
  }
}

}  // namespace ectally
