// The manifest's calls of ectally_manifest.h: the record's reader of the manifest and the
// election's base hash, at the C boundary.
#include <cstddef>
#include <string_view>

#include "api/artifact_check.h"
#include "api/call_arguments.h"
#include "api/proof_call.h"
#include "ectally_manifest.h"
#include "proof/base_hash.h"
#include "record/manifest.h"

namespace ectally {
namespace {

// Gives 0 to 15, so 'c' is 12. Capitals get -1 like any other character, which keeps one spelling
// for each nonce.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The nonce's 64 lower-case hexadecimal digits, or a refusal naming them.
proof::BaseNonce nonce_of(std::string_view digits) {
  proof::BaseNonce nonce{};
  // The length is settled before the loop, which reads digits[2 * i + 1] without a bounds check; a
  // text of the wrong length never enters it.
  bool valid = digits.size() == 2 * nonce.size();
  for (std::size_t i = 0; valid && i < nonce.size(); ++i) {
    const int high = hex_digit(digits[2 * i]);
    const int low = hex_digit(digits[2 * i + 1]);
    valid = high >= 0 && low >= 0;
    // The pair "a3" gives 10 * 16 + 3 = 163. After a bad digit the byte means nothing, but valid
    // is then false, so the loop ends and the throw below keeps the nonce from being returned.
    nonce[i] = static_cast<unsigned char>(high * 16 + low);
  }
  if (!valid)
    throw Refusal{
        {ECTALLY_E_INVALID, "base_hash: nonce: not 32 bytes as 64 lower-case hexadecimal digits"}};
  return nonce;
}

}  // namespace
}  // namespace ectally

extern "C" {

ectally_status ectally_manifest_check(const char* text, size_t size, char** summary,
                                      ectally_error* error) {
  return ectally::safe_call("manifest_check", summary, error, [&](ectally::Text& out) {
    return ectally::refusing([&]() -> ectally::Verdict {
      // The size, not a terminating zero, sets where the manifest ends; the pointer is checked
      // before the view is built on it.
      const std::string_view bytes(ectally::require_text(text, "manifest_check", "text"), size);
      out = ectally::record::manifest_summary(ectally::record::parse_manifest(bytes)).c_str();
      return {};
    });
  });
}

ectally_status ectally_base_hash(const char* params, const char* manifest, size_t manifest_size,
                                 const char* nonce, char** hash, ectally_error* error) {
  return ectally::safe_call("base_hash", hash, error, [&](ectally::Text& out) {
    return ectally::refusing([&]() -> ectally::Verdict {
      ectally::require_text(params, "base_hash", "params");
      const std::string_view bytes(ectally::require_text(manifest, "base_hash", "manifest"),
                                   manifest_size);
      const ectally::proof::BaseNonce drawn =
          ectally::nonce_of(ectally::require_text(nonce, "base_hash", "nonce"));
      // The parameters are checked before the manifest is parsed, so with both malformed the
      // caller hears of the parameters.
      ectally::Verdict verdict = ectally::check_artifact(ECTALLY_PARAMS, params, 0);
      if (verdict.status != ECTALLY_OK) return verdict;
      // The parsed value is dropped: the call is here so that a manifest the parser throws on
      // never reaches the hash, which takes the bytes as given.
      ectally::record::parse_manifest(bytes);
      out = ectally::proof::base_hash(params, bytes, drawn).c_str();
      return {};
    });
  });
}

}  // extern "C"
