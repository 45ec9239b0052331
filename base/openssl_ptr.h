#pragma once
// Owners for OpenSSL objects: every BIGNUM and context of a call is released on every path, the
// error path included. Secret integers use the clearing owner. The group and point owners serve
// the OpenSSL reference curve of the tests, benchmarks and fuzzers.

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <memory>

namespace ectally {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct BnClearFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct BnMontFree {
  void operator()(BN_MONT_CTX* m) const { BN_MONT_CTX_free(m); }
};
struct EcGroupFree {
  void operator()(EC_GROUP* g) const { EC_GROUP_free(g); }
};
struct EcPointFree {
  void operator()(EC_POINT* p) const { EC_POINT_free(p); }
};
struct RandCtxFree {
  void operator()(EVP_RAND_CTX* r) const { EVP_RAND_CTX_free(r); }
};

using BnPtr = std::unique_ptr<BIGNUM, BnFree>;
using SecretBnPtr = std::unique_ptr<BIGNUM, BnClearFree>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxFree>;
using BnMontPtr = std::unique_ptr<BN_MONT_CTX, BnMontFree>;
using EcGroupPtr = std::unique_ptr<EC_GROUP, EcGroupFree>;
using EcPointPtr = std::unique_ptr<EC_POINT, EcPointFree>;
using RandCtxPtr = std::unique_ptr<EVP_RAND_CTX, RandCtxFree>;

// Scope guard for the BN_CTX_start/BN_CTX_end bracket around temporaries taken with BN_CTX_get.
class BnCtxFrame {
 public:
  explicit BnCtxFrame(BN_CTX* ctx) : ctx_(ctx) { BN_CTX_start(ctx_); }
  ~BnCtxFrame() { BN_CTX_end(ctx_); }
  BnCtxFrame(const BnCtxFrame&) = delete;
  BnCtxFrame& operator=(const BnCtxFrame&) = delete;

 private:
  BN_CTX* ctx_;
};

}  // namespace ectally
