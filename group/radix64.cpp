#include "group/radix64.h"

#include <array>
#include <vector>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/wipe.h"

namespace ectally {
namespace {

constexpr std::size_t kMaxDigitPositions = 100;
constexpr std::size_t kValueDigits = 50;  // 50 digits of 6 bits: every value below 2^300

// What a character is to the reader. Only its class steers the reading; a digit's value never
// does, so a secret scalar's text is read without branches on its digits.
enum CharClass : unsigned char { kInvalid = 0, kDigit = 1, kSkipped = 2, kPad = 4 };

// Appends the digits of big-endian bytes whose count is a multiple of three: four digits for
// every three bytes, without branches or table look-ups on their values.
void append_digits(Text& out, const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += ct::char_of((group >> 18) & 63);
    out += ct::char_of((group >> 12) & 63);
    out += ct::char_of((group >> 6) & 63);
    out += ct::char_of(group & 63);
  }
}

// Reads the whole of `text` into the limbs of its value, least significant first.
void read_value(std::string_view text, std::uint64_t (&limbs)[5]) {
  // digits[j - 1] holds digit position j, position 1 being the least significant.
  std::array<unsigned char, kMaxDigitPositions> digits{};
  field::WipedOnExit<decltype(digits)> wipe_digits(digits);
  std::size_t placed = 0;
  unsigned pads = 0;
  std::uint32_t carry = 0;
  bool first_after_pad = true;

  auto place = [&](std::uint32_t digit) {
    if (placed == kMaxDigitPositions) throw LibraryError::too_many_digits();
    digits[placed++] = static_cast<unsigned char>(digit);
  };

  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const auto c = static_cast<std::uint32_t>(static_cast<unsigned char>(*it));
    std::uint32_t is_digit = 0;
    const std::uint32_t digit = ct::digit_of(c, is_digit);
    auto char_class =
        static_cast<unsigned char>((is_digit & kDigit) | (ct::in_range(c, 1, 32) & kSkipped) |
                                   (ct::in_range(c, '=', '=') & kPad));
    ct::declassify(&char_class, sizeof char_class);  // where the digits stand is no secret

    if (char_class == kSkipped) continue;
    if (char_class == kPad) {
      ++pads;
      continue;
    }
    if (char_class == kInvalid || pads > 2) throw LibraryError::input_format();
    if (pads > 0 && first_after_pad) {
      // The digit just left of the pad holds only the top bits of the last whole digit.
      carry = digit >> (2 * pads);
      first_after_pad = false;
    } else if (pads == 0) {
      place(digit);
    } else {
      place(((digit << (6 - 2 * pads)) | carry) & 63);
      carry = digit >> (2 * pads);
    }
  }
  if (pads > 0 && carry > 0) place(carry);

  unsigned char beyond = 0;
  for (std::size_t j = kValueDigits; j < placed; ++j) beyond |= digits[j];
  ct::declassify(&beyond, sizeof beyond);  // a value too big is reported: that is public
  if (beyond != 0) throw LibraryError::number_too_big();

  // Pack the 6-bit digits into limbs: 50 digits make 300 bits. Where each digit goes depends
  // on its position alone.
  for (auto& limb : limbs) limb = 0;
  const std::size_t used = placed < kValueDigits ? placed : kValueDigits;
  for (std::size_t j = 0; j < used; ++j) {
    const std::size_t bit = j * 6;
    const std::uint64_t digit = digits[j];
    limbs[bit / 64] |= digit << (bit % 64);
    if (bit % 64 > 58) limbs[bit / 64 + 1] |= digit >> (64 - bit % 64);
  }
}

}  // namespace

void append_radix64(Text& out, const BIGNUM* value) {
  const int bytes = BN_num_bytes(value);
  if (bytes == 0) return;
  // The leading zero bytes give the leading "A" pad; the digit count is then a multiple of 4.
  const std::size_t padded = (static_cast<std::size_t>(bytes) + 2) / 3 * 3;
  std::vector<unsigned char, WipingAllocator<unsigned char>> big_endian(padded);
  field::WipedOnExit<decltype(big_endian)> wipe(big_endian);
  check_alloc(BN_bn2binpad(value, big_endian.data(), static_cast<int>(padded)) >= 0, "cotstr");
  append_digits(out, big_endian.data(), padded);
}

void append_radix64(Text& out, const unsigned char* big_endian, std::size_t size) {
  std::size_t first = 0;
  while (first < size && big_endian[first] == 0) ++first;
  if (first == size) return;
  const std::size_t significant = size - first;
  const std::size_t padded = (significant + 2) / 3 * 3;
  std::array<unsigned char, 48> digits_bytes{};
  check_alloc(padded <= digits_bytes.size(), "cotstr");
  for (std::size_t i = 0; i < significant; ++i)
    digits_bytes[padded - significant + i] = big_endian[first + i];
  append_digits(out, digits_bytes.data(), padded);
}

void append_secret_radix64(Text& out, const SecretScalar& scalar) {
  // A random scalar has exactly 256 bits: 33 bytes with one zero byte in front, 44 digits.
  std::array<unsigned char, 33> big_endian{};
  field::WipedOnExit<decltype(big_endian)> wipe(big_endian);
  for (std::size_t i = 0; i < 32; ++i)
    big_endian[32 - i] = static_cast<unsigned char>(scalar.value().limb[i / 8] >> (8 * (i % 8)));
  append_digits(out, big_endian.data(), big_endian.size());
}

void read_radix64(std::string_view text, std::uint64_t (&into)[5]) { read_value(text, into); }

void read_radix64(std::string_view text, BIGNUM* into) {
  std::uint64_t limbs[5];
  read_value(text, limbs);
  std::array<unsigned char, 40> little_endian{};
  for (std::size_t i = 0; i < little_endian.size(); ++i)
    little_endian[i] = static_cast<unsigned char>(limbs[i / 8] >> (8 * (i % 8)));
  check_alloc(
      BN_lebin2bn(little_endian.data(), static_cast<int>(little_endian.size()), into) != nullptr,
      "cinstr");
}

void read_radix64(std::string_view text, SecretScalar& into) {
  read_value(text, into.value().limb);
}

namespace {

// Each character's digit value, 64 for a character outside the alphabet.
constexpr std::array<unsigned char, 256> kDigitValues = [] {
  std::array<unsigned char, 256> values{};
  for (auto& value : values) value = 64;
  for (unsigned v = 0; v < 64; ++v) {
    const unsigned c = v < 26    ? 'A' + v
                       : v < 52  ? 'a' + v - 26
                       : v < 62  ? '0' + v - 52
                       : v == 62 ? '+'
                                 : '/';
    values[c] = static_cast<unsigned char>(v);
  }
  return values;
}();

}  // namespace

bool read_canonical_radix64_var(std::string_view token, std::size_t longest,
                                std::uint64_t (&into)[5]) {
  const std::size_t size = token.size();
  if (size == 0 || size % 4 != 0 || size > longest || size > 48) return false;
  const auto* chars = reinterpret_cast<const unsigned char*>(token.data());
  if (chars[0] == 'A' && chars[1] == 'A' && chars[2] == 'A' && chars[3] == 'A') return false;
  std::uint64_t limbs[5] = {};
  unsigned outside = 0;
  // Four characters are 24 bits; the last four are the lowest.
  for (std::size_t end = size, bit = 0; end > 0; end -= 4, bit += 24) {
    const unsigned d0 = kDigitValues[chars[end - 4]];
    const unsigned d1 = kDigitValues[chars[end - 3]];
    const unsigned d2 = kDigitValues[chars[end - 2]];
    const unsigned d3 = kDigitValues[chars[end - 1]];
    outside |= d0 | d1 | d2 | d3;
    const std::uint64_t group = (std::uint64_t{d0} << 18) | (d1 << 12) | (d2 << 6) | d3;
    const std::size_t limb = bit / 64;
    const unsigned shift = bit % 64;
    limbs[limb] |= group << shift;
    if (shift > 40 && limb + 1 < 5) limbs[limb + 1] |= group >> (64 - shift);
  }
  if ((outside & 64) != 0) return false;
  for (std::size_t i = 0; i < 5; ++i) into[i] = limbs[i];
  return true;
}

}  // namespace ectally
