#include "group/radix64.h"

#include <openssl/crypto.h>

#include <array>
#include <vector>

#include "group/library_error.h"

namespace ectally {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotADigit = -1;
constexpr std::size_t kMaxDigitPositions = 100;
constexpr std::size_t kValueDigits = 50;  // 50 digits of 6 bits: every value below 2^300

int digit_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kNotADigit;
}

// Wipes the digits of a possibly secret integer when the reader or writer leaves.
template <class Buffer>
class Wiped {
 public:
  explicit Wiped(Buffer& buffer) : buffer_(buffer) {}
  ~Wiped() { OPENSSL_cleanse(buffer_.data(), buffer_.size() * sizeof(buffer_[0])); }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;

 private:
  Buffer& buffer_;
};

}  // namespace

void append_radix64(Text& out, const BIGNUM* value) {
  const int bytes = BN_num_bytes(value);
  if (bytes == 0) return;
  const std::size_t padded = (static_cast<std::size_t>(bytes) + 2) / 3 * 3;
  std::vector<unsigned char, WipingAllocator<unsigned char>> big_endian(padded);
  Wiped<decltype(big_endian)> wipe(big_endian);
  check_alloc(BN_bn2binpad(value, big_endian.data(), static_cast<int>(padded)) >= 0, "cotstr");

  // The leading zero bytes give the leading "A" pad; the digit count is then a multiple of 4.
  for (std::size_t i = 0; i < padded; i += 3) {
    const unsigned group =
        (unsigned{big_endian[i]} << 16) | (unsigned{big_endian[i + 1]} << 8) | big_endian[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
}

void read_radix64(std::string_view text, BIGNUM* into) {
  // digits[j - 1] holds digit position j, position 1 being the least significant.
  std::array<unsigned char, kMaxDigitPositions> digits{};
  Wiped<decltype(digits)> wipe_digits(digits);
  std::size_t placed = 0;
  unsigned pads = 0;
  unsigned carry = 0;
  bool first_after_pad = true;

  auto place = [&](unsigned digit) {
    if (placed == kMaxDigitPositions) throw LibraryError::too_many_digits();
    digits[placed++] = static_cast<unsigned char>(digit);
  };

  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const auto c = static_cast<unsigned char>(*it);
    if (c >= 1 && c <= 32) continue;
    if (c == '=') {
      ++pads;
      continue;
    }
    const int d = digit_value(c);
    if (d == kNotADigit || pads > 2) throw LibraryError::input_format();
    const auto digit = static_cast<unsigned>(d);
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

  for (std::size_t j = kValueDigits; j < placed; ++j) {
    if (digits[j] != 0) throw LibraryError::number_too_big();
  }

  // Pack the 6-bit digits into little-endian bytes: 50 digits make 300 bits, 38 bytes.
  std::array<unsigned char, (kValueDigits * 6 + 7) / 8> little_endian{};
  Wiped<decltype(little_endian)> wipe_bytes(little_endian);
  const std::size_t used = placed < kValueDigits ? placed : kValueDigits;
  for (std::size_t j = 0; j < used; ++j) {
    const std::size_t bit = j * 6;
    const unsigned shifted = unsigned{digits[j]} << (bit % 8);
    little_endian[bit / 8] |= static_cast<unsigned char>(shifted);
    if (bit / 8 + 1 < little_endian.size())
      little_endian[bit / 8 + 1] |= static_cast<unsigned char>(shifted >> 8);
  }
  check_alloc(
      BN_lebin2bn(little_endian.data(), static_cast<int>(little_endian.size()), into) != nullptr,
      "cinstr");
}

}  // namespace ectally
