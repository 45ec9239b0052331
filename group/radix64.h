#pragma once
// Radix-64 integers: digits A-Z a-z 0-9 + / (values 0 to 63), most significant first, padded in
// front with "A" to a multiple of four characters; 0 is the empty text. This is standard Base64
// of the big-endian bytes, with zero bytes put in front to make their count a multiple of three.

#include <openssl/bn.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "group/secret_scalar.h"

namespace ectally {

void append_radix64(Text& out, const BIGNUM* value);
// The same for a public integer given as big-endian bytes (leading zero bytes allowed).
void append_radix64(Text& out, const unsigned char* big_endian, std::size_t size);

// The same text for a secret random scalar (exactly 256 bits), written without branches or
// table look-ups on its digits.
void append_secret_radix64(Text& out, const SecretScalar& scalar);

// Reads the whole of `text` as one integer into the limbs of `into` (least significant first).
// Characters with codes 1 to 32 are skipped wherever they stand, "=" is a pad that shifts the
// digits to its left, a character outside the alphabet gives the "Input format error" stop, and
// more than 100 digit positions or a value of 2^300 or more give the "Overflow - Number too big"
// stop.
void read_radix64(std::string_view text, std::uint64_t (&into)[5]);
// The same into a BIGNUM, for the readers and tests that hold one.
void read_radix64(std::string_view text, BIGNUM* into);
// The same reading for a secret line: its digits steer no branch and no memory index.
void read_radix64(std::string_view text, SecretScalar& into);

// Reads a public token that is canonical radix-64 of a nonzero number of at most `longest`
// characters: only digits, a length that is a multiple of four, no extra leading "AAAA". True
// with the value in `into`; false, with `into` unset, for every other token, whose fault the
// strict readers then name. Four digits at a time, by a table indexed by the characters: for
// public text only.
bool read_canonical_radix64_var(std::string_view token, std::size_t longest,
                                std::uint64_t (&into)[5]);

}  // namespace ectally
