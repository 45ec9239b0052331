#include "proof/credential.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/constant_time.h"
#include "base/library_error.h"
#include "base/wipe.h"
#include "group/point_codec.h"
#include "proof/credential_kdf.h"
#include "proof/election_id.h"
#include "proof/os_random.h"

namespace ectally::proof {
namespace {

constexpr std::size_t kGroup = 4;

// Products in GF(32), polynomials over GF(2) modulo x^5 + x^2 + 1, on masks only.
std::uint32_t gf_mul(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (int bit = 0; bit < 5; ++bit) {
    product ^= (0u - ((b >> bit) & 1u)) & a;
    a = (a << 1) ^ ((0u - ((a >> 4) & 1u)) & 0x25u);
  }
  return product & 31u;
}

// The code's polynomial, sum d_i z^(27 - i), at z: zero at z = 2 and at z = 4 for a code.
std::uint32_t evaluate(const std::uint32_t (&symbols)[kCodeSymbols], std::uint32_t z) {
  std::uint32_t sum = 0;
  for (const std::uint32_t d : symbols) sum = gf_mul(sum, z) ^ d;
  return sum;
}

// A symbol's character, by a scan of the whole alphabet: the symbol indexes no memory.
char char_of_symbol(std::uint32_t symbol) {
  std::uint32_t c = 0;
  for (std::uint32_t j = 0; j < 32; ++j)
    c |= ct::in_range(symbol, j, j) & static_cast<unsigned char>(kCredentialAlphabet[j]);
  return static_cast<char>(c);
}

// A character's symbol, and a mask that is all ones when it is one of the alphabet's.
std::uint32_t symbol_of_char(unsigned char c, std::uint32_t& is_symbol) {
  std::uint32_t symbol = 0;
  is_symbol = 0;
  for (std::uint32_t j = 0; j < 32; ++j) {
    const auto a = static_cast<unsigned char>(kCredentialAlphabet[j]);
    const std::uint32_t match = ct::in_range(c, a, a);
    symbol |= match & j;
    is_symbol |= match;
  }
  return symbol;
}

bool is_dash_position(std::size_t i) { return i % (kGroup + 1) == kGroup; }

void write_code(const std::uint32_t (&symbols)[kCodeSymbols], CredentialCode& code) {
  char* out = code.data();
  for (std::size_t i = 0, s = 0; i < kCodeLength; ++i)
    out[i] = is_dash_position(i) ? '-' : char_of_symbol(symbols[s++]);
}

}  // namespace

CredentialCode::~CredentialCode() { field::wipe(text_.data(), text_.size()); }

CredentialCode credential_code_of(const unsigned char (&data)[kCodeDataSymbols]) {
  // The check symbols are the remainder of the data's polynomial times z^2 by
  // (z - 2)(z - 4) = z^2 + 6z + 8, which then divides the whole code's.
  std::uint32_t symbols[kCodeSymbols];
  std::uint32_t high = 0, low = 0;
  for (std::size_t i = 0; i < kCodeDataSymbols; ++i) {
    symbols[i] = data[i] & 31u;
    const std::uint32_t feedback = symbols[i] ^ high;
    high = low ^ gf_mul(feedback, 6);
    low = gf_mul(feedback, 8);
  }
  symbols[kCodeDataSymbols] = high;
  symbols[kCodeDataSymbols + 1] = low;
  CredentialCode code;
  write_code(symbols, code);
  field::wipe(symbols, sizeof symbols);
  return code;
}

CredentialCode draw_credential_code() {
  unsigned char data[kCodeDataSymbols];
  os_random_bytes(data, sizeof data);
  ct::classify(data, sizeof data);  // from here on the drawn bytes are the code
  // 256 is a multiple of 32: five bits of a uniform byte are a uniform symbol.
  CredentialCode code = credential_code_of(data);
  field::wipe(data, sizeof data);
  return code;
}

std::string credential_code_problem(std::string_view typed, CredentialCode& into) {
  if (typed.size() != kCodeLength)
    return "a credential code is " + std::to_string(kCodeLength) +
           " characters, 7 groups of 4 joined by dashes; this text is " +
           std::to_string(typed.size());
  std::uint32_t symbols[kCodeSymbols];
  std::uint32_t wrong[kCodeLength];
  std::uint32_t any_wrong = 0;
  for (std::size_t i = 0, s = 0; i < kCodeLength; ++i) {
    const auto c = static_cast<unsigned char>(typed[i]);
    if (is_dash_position(i)) {
      wrong[i] = ~ct::in_range(c, '-', '-');
    } else {
      std::uint32_t is_symbol = 0;
      symbols[s++] = symbol_of_char(c, is_symbol);
      wrong[i] = ~is_symbol;
    }
    any_wrong |= wrong[i];
  }
  const std::uint32_t check = evaluate(symbols, 2) | evaluate(symbols, 4);
  field::wipe(symbols, sizeof symbols);
  ct::declassify(&any_wrong, sizeof any_wrong);  // whether the code was typed right is public
  if (any_wrong != 0) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < kCodeLength; ++i) {
      ct::declassify(&wrong[i], sizeof wrong[i]);
      if (wrong[i] != 0) {
        at = i;
        break;
      }
    }
    if (is_dash_position(at))
      return "character " + std::to_string(at + 1) + " of the credential code is no dash";
    unsigned char c = static_cast<unsigned char>(typed[at]);
    std::uint32_t upper_is_symbol = 0;
    symbol_of_char(static_cast<unsigned char>(c & 0xdf), upper_is_symbol);
    std::uint32_t lower = ct::in_range(c, 'a', 'z') & upper_is_symbol;
    ct::declassify(&lower, sizeof lower);
    return "character " + std::to_string(at + 1) + " of the credential code " +
           (lower != 0 ? "is lower case: a code is written in capitals"
                       : "is none of its characters (0-9, A-Z but I, L, O and U)");
  }
  std::uint32_t holds = ct::in_range(check, 0, 0);
  ct::declassify(&holds, sizeof holds);
  if (holds == 0)
    return "the credential code's checksum fails: a character is mistyped, or two are swapped";
  for (std::size_t i = 0; i < kCodeLength; ++i) into.data()[i] = typed[i];
  return "";
}

bool credential_key(const CredentialCode& code, std::string_view base_hash, Scalar& key) {
  if (!election_id_problem(base_hash).empty()) throw LibraryError::internal("credential_key");
  std::string info = kCredentialKeyTag;
  info.append(" ").append(base_hash);
  unsigned char okm[64];
  hkdf_sha256(code.text(), info, okm, sizeof okm);
  key = scalar_from_bytes(okm, sizeof okm);
  field::wipe(okm, sizeof okm);
  const std::uint64_t bits = key.limb[0] | key.limb[1] | key.limb[2] | key.limb[3];
  const auto low = static_cast<std::uint32_t>(bits | (bits >> 32));
  std::uint32_t zero = ((low | (0u - low)) >> 31) ^ 1u;
  ct::declassify(&zero, sizeof zero);  // only the one code in 2^254 is told apart
  return zero == 0;
}

Point public_credential(const Curve& curve, const Point& g, const Scalar& key) {
  const SecretScalar k = scalar_to_secret(key);
  Point credential;
  curve.multiply(credential, g, k);
  curve.make_affine(credential);
  return credential;
}

void make_credential_set(const Curve& curve, const Point& g, std::string_view base_hash,
                         std::size_t count, Text& codes, Text& list) {
  if (count == 0 || count > kMostCredentials) throw LibraryError::internal("credential_set");
  const BaseTable table(g);
  std::vector<std::array<char, kMaxPointText + 1>> credentials(count);
  std::vector<std::size_t> lengths(count);
  reserve_text(codes, count * (kCodeLength + 1), "credential_set");
  for (std::size_t i = 0; i < count; ++i) {
    CredentialCode code = draw_credential_code();
    Scalar key;
    while (!credential_key(code, base_hash, key)) code = draw_credential_code();
    const SecretScalar k = scalar_to_secret(key);
    Point credential;
    curve.multiply(credential, table, k);
    curve.make_affine(credential);
    Text text;
    append_point(text, curve, credential);
    std::copy(text.begin(), text.end(), credentials[i].begin());
    lengths[i] = text.size();
    codes.append(code.text().data(), code.text().size());
    codes += '\n';
  }
  std::vector<std::string_view> sorted(count);
  for (std::size_t i = 0; i < count; ++i) sorted[i] = {credentials[i].data(), lengths[i]};
  std::sort(sorted.begin(), sorted.end());
  // Two codes of one key would be one voter twice in the list: with 130 random bits each this
  // never happens, and a set that held it would not be written.
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    throw LibraryError::internal("credential_set");
  reserve_text(list, count * (kMaxPointText + 1), "credential_set");
  for (const std::string_view line : sorted) {
    list.append(line.data(), line.size());
    list += '\n';
  }
}

}  // namespace ectally::proof
