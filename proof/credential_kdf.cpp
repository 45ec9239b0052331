/*
 * Derives key bytes by HKDF over HMAC, which makes two calls of the one-shot sha256. As that hash
 * takes its whole input at once, each HMAC first lays out padded key and message in one buffer.
 * HKDF keeps a buffer of its own for the chained blocks and calls HMAC once to extract, then once
 * per 32 bytes of output.
 */
#include "proof/credential_kdf.h"

#include <array>
#include <vector>

#include "base/library_error.h"
#include "base/wipe.h"
#include "proof/digest.h"

namespace ectally::proof {
namespace {

constexpr std::size_t kBlock = 64;
constexpr char kRoutine[] = "credential";

// The bytes of one inner or outer hash: the padded key, then the rest.
class Wiped {
 public:
  // The size is fixed here and the vector never grows, so no reallocation leaves an unwiped copy
  // behind.
  explicit Wiped(std::size_t size) : bytes_(size) {}
  ~Wiped() { field::wipe(bytes_.data(), bytes_.size()); }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  unsigned char* data() { return bytes_.data(); }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::vector<unsigned char> bytes_;
};

// Taken by rvalue so that the caller's temporary itself is wiped; `out` needs room for 32 bytes.
void copy_digest(Sha256Digest&& digest, unsigned char* out) {
  for (std::size_t i = 0; i < digest.size(); ++i) out[i] = digest[i];
  field::wipe(digest.data(), digest.size());
}

}  // namespace

void hmac_sha256(std::string_view key, std::string_view message, unsigned char (&out)[32]) {
  // Every key of ours is at most a block long, so none is hashed first; the length is public.
  if (key.size() > kBlock) throw LibraryError::internal("hmac_sha256");
  Wiped inner(kBlock + message.size());
  Wiped outer(kBlock + 32);
  // A short key is filled up with zeros: after a 32-byte key, the last 32 bytes of the pads are
  // plain 0x36 and 0x5c.
  for (std::size_t i = 0; i < kBlock; ++i) {
    const auto k = static_cast<unsigned char>(i < key.size() ? key[i] : 0);
    inner.data()[i] = static_cast<unsigned char>(k ^ 0x36);
    outer.data()[i] = static_cast<unsigned char>(k ^ 0x5c);
  }
  for (std::size_t i = 0; i < message.size(); ++i)
    inner.data()[kBlock + i] = static_cast<unsigned char>(message[i]);
  copy_digest(sha256(inner.view(), kRoutine), outer.data() + kBlock);
  copy_digest(sha256(outer.view(), kRoutine), out);
}

void hkdf_sha256(std::string_view ikm, std::string_view info, unsigned char* out,
                 std::size_t size) {
  // The block counter is a single byte, so block 256 would wrap to 0.
  if (size > 255 * 32) throw LibraryError::internal("hkdf_sha256");
  const unsigned char zeros[32] = {};
  unsigned char prk[32];
  // Extraction: the zero salt is the HMAC key and `ikm` the message, so `ikm` may be longer than a
  // block.
  hmac_sha256({reinterpret_cast<const char*>(zeros), sizeof zeros}, ikm, prk);
  // T(i) = HMAC(PRK, T(i - 1) | info | i), T(0) empty.
  Wiped input(32 + info.size() + 1);
  unsigned char block[32];
  std::size_t previous = 0;
  for (std::size_t done = 0, counter = 1; done < size; ++counter) {
    // `info` stays at offset 32, behind room for the previous block. The first round starts at
    // offset 32 and skips that room; later rounds start at 0.
    unsigned char* at = input.data() + 32 - previous;
    for (std::size_t i = 0; i < info.size(); ++i)
      input.data()[32 + i] = static_cast<unsigned char>(info[i]);
    input.data()[32 + info.size()] = static_cast<unsigned char>(counter);
    hmac_sha256({reinterpret_cast<const char*>(prk), sizeof prk},
                {reinterpret_cast<const char*>(at), previous + info.size() + 1}, block);
    // The last block may be cut short: a size of 40 takes 32 bytes, then 8.
    for (std::size_t i = 0; i < 32 && done < size; ++i) out[done++] = block[i];
    for (std::size_t i = 0; i < 32; ++i) input.data()[i] = block[i];
    previous = 32;
  }
  field::wipe(prk, sizeof prk);
  field::wipe(block, sizeof block);
}

}  // namespace ectally::proof
