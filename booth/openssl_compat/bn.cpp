/*
 * Provides the OpenSSL big-number calls used here on a plain byte vector, least significant byte
 * first, with a separate sign. Values are kept without zero bytes at the top, and zero is the
 * empty vector with no sign; comparison and byte count rely on that form, so code that writes a
 * magnitude has to restore it. Numbers from BN_new belong to the caller, those from BN_CTX_get to
 * their context.
 */
#include <openssl/bn.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

void trim(BIGNUM* a) {
  while (!a->magnitude.empty() && a->magnitude.back() == 0) a->magnitude.pop_back();
  // A negative zero would compare as different from zero in BN_cmp.
  if (a->magnitude.empty()) a->negative = false;
}

int compare_magnitudes(const BIGNUM* a, const BIGNUM* b) {
  // With no zero bytes at the top, the longer number is the larger.
  if (a->magnitude.size() != b->magnitude.size())
    return a->magnitude.size() < b->magnitude.size() ? -1 : 1;
  for (std::size_t i = a->magnitude.size(); i-- > 0;)
    if (a->magnitude[i] != b->magnitude[i]) return a->magnitude[i] < b->magnitude[i] ? -1 : 1;
  return 0;
}

bool bit(const BIGNUM* a, std::size_t index) {
  return index / 8 < a->magnitude.size() && ((a->magnitude[index / 8] >> (index % 8)) & 1) != 0;
}

// a -= b, for |a| >= |b|.
void subtract_magnitude(BIGNUM* a, const BIGNUM* b) {
  int borrow = 0;
  for (std::size_t i = 0; i < a->magnitude.size(); ++i) {
    int difference = a->magnitude[i] - borrow - (i < b->magnitude.size() ? b->magnitude[i] : 0);
    // For 256 - 1 the low byte gives -1, stored as 255 with a borrow; the high byte becomes 0 and
    // trim drops it.
    borrow = difference < 0 ? 1 : 0;
    a->magnitude[i] = static_cast<unsigned char>(difference + 256 * borrow);
  }
  trim(a);
}

// a = 2a + carry.
void shift_in(BIGNUM* a, bool carry) {
  unsigned next = carry ? 1u : 0u;
  for (unsigned char& byte : a->magnitude) {
    const unsigned shifted = (unsigned{byte} << 1) | next;
    byte = static_cast<unsigned char>(shifted);
    next = shifted >> 8;
  }
  // Doubling a byte carries out at most 1: 0x80 becomes 0x00 with a new top byte 1. An empty
  // number with a carry becomes 1 the same way.
  if (next != 0) a->magnitude.push_back(1);
}

}  // namespace

BIGNUM* BN_new() { return new (std::nothrow) BIGNUM(); }

void BN_free(BIGNUM* a) { delete a; }

void BN_clear_free(BIGNUM* a) {
  if (a == nullptr) return;
  std::fill(a->magnitude.begin(), a->magnitude.end(), static_cast<unsigned char>(0));
  delete a;
}

// No arithmetic here consults a flag, so there is nothing to store.
void BN_set_flags(BIGNUM*, int) {}

int BN_set_word(BIGNUM* a, BN_ULONG w) {
  a->magnitude.clear();
  a->negative = false;
  for (; w != 0; w >>= 8) a->magnitude.push_back(static_cast<unsigned char>(w));
  return 1;
}

int BN_is_negative(const BIGNUM* a) { return a->negative ? 1 : 0; }

int BN_num_bytes(const BIGNUM* a) { return static_cast<int>(a->magnitude.size()); }

int BN_cmp(const BIGNUM* a, const BIGNUM* b) {
  if (a->negative != b->negative) return a->negative ? -1 : 1;
  // For two negative numbers the larger magnitude is the smaller value, as with -3 and -2.
  const int magnitudes = compare_magnitudes(a, b);
  return a->negative ? -magnitudes : magnitudes;
}

BIGNUM* BN_bin2bn(const unsigned char* s, int len, BIGNUM* ret) {
  BIGNUM* into = ret != nullptr ? ret : BN_new();
  if (into == nullptr) return nullptr;
  into->magnitude.assign(s, s + len);
  std::reverse(into->magnitude.begin(), into->magnitude.end());
  into->negative = false;
  trim(into);
  return into;
}

BIGNUM* BN_lebin2bn(const unsigned char* s, int len, BIGNUM* ret) {
  BIGNUM* into = ret != nullptr ? ret : BN_new();
  if (into == nullptr) return nullptr;
  into->magnitude.assign(s, s + len);
  into->negative = false;
  trim(into);
  return into;
}

int BN_bn2lebinpad(const BIGNUM* a, unsigned char* to, int tolen) {
  const std::size_t size = a->magnitude.size();
  // A number that does not fit is refused before anything is written, not cut short.
  if (tolen < 0 || size > static_cast<std::size_t>(tolen)) return -1;
  std::fill(to, to + tolen, static_cast<unsigned char>(0));
  std::copy(a->magnitude.begin(), a->magnitude.end(), to);
  return tolen;
}

int BN_bn2binpad(const BIGNUM* a, unsigned char* to, int tolen) {
  const int written = BN_bn2lebinpad(a, to, tolen);
  // Reversing the whole buffer moves the padding to the front: 300 in four bytes goes from 2C 01
  // 00 00 to 00 00 01 2C.
  if (written >= 0) std::reverse(to, to + tolen);
  return written;
}

int BN_nnmod(BIGNUM* r, const BIGNUM* m, const BIGNUM* d, BN_CTX*) {
  if (d->magnitude.empty()) return 0;
  // Long division, one bit at a time: only public coordinates out of range come here.
  BIGNUM remainder;
  for (std::size_t i = 8 * m->magnitude.size(); i-- > 0;) {
    shift_in(&remainder, bit(m, i));
    trim(&remainder);
    // The remainder was below |d|, so after doubling one subtraction is enough. For 13 mod 5 the
    // bits 1, 1, 0, 1 give 1, 3, 6 - 5 = 1, and 3.
    if (compare_magnitudes(&remainder, d) >= 0) subtract_magnitude(&remainder, d);
  }
  // Brings a negative number's result into 0 to |d| - 1: -13 mod 5 is 5 - 3 = 2. A zero remainder
  // is left alone, or the result would be |d| itself.
  if (m->negative && !remainder.magnitude.empty()) {
    BIGNUM complement = *d;
    subtract_magnitude(&complement, &remainder);
    remainder = complement;
  }
  // r is written only now, so it may be the same number as m or d.
  r->magnitude = remainder.magnitude;
  r->negative = false;
  return 1;
}

BN_CTX* BN_CTX_new() { return new (std::nothrow) BN_CTX(); }

void BN_CTX_free(BN_CTX* c) {
  if (c == nullptr) return;
  for (BIGNUM* a : c->taken) BN_clear_free(a);
  delete c;
}

// Start and end release nothing, so a number from BN_CTX_get lives until BN_CTX_free.
void BN_CTX_start(BN_CTX*) {}
void BN_CTX_end(BN_CTX*) {}

BIGNUM* BN_CTX_get(BN_CTX* c) {
  BIGNUM* a = BN_new();
  if (a != nullptr) c->taken.push_back(a);
  return a;
}
