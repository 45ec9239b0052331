#include <emscripten.h>
#include <openssl/sha.h>

// The script that loads the module hands over the digests as Module.sha256 and Module.sha512
// (the audited @noble/hashes, served beside it), each computed on a copy of the bytes.
EM_JS(void, booth_sha2, (int bits, const unsigned char* d, std::size_t n, unsigned char* md), {
  const input = HEAPU8.slice(d, d + n);
  HEAPU8.set(bits == 256 ? Module.sha256(input) : Module.sha512(input), md);
});

unsigned char* SHA256(const unsigned char* d, std::size_t n, unsigned char* md) {
  booth_sha2(256, d, n, md);
  return md;
}

unsigned char* SHA512(const unsigned char* d, std::size_t n, unsigned char* md) {
  booth_sha2(512, d, n, md);
  return md;
}
