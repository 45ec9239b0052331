#pragma once
// The browser build has no OpenSSL. The library holds only public integers in BIGNUMs (point
// coordinates read from text, proof scalars on their way to and from radix-64, small tally
// steps), through the few calls declared here; this is a plain unsigned-magnitude integer with
// the same calls and the same results, variable-time like OpenSSL's own for public values.

#include <cstdint>
#include <vector>

struct bignum_st {
  std::vector<unsigned char> magnitude;  // little-endian, no high zero bytes
  bool negative = false;
};
struct bignum_ctx_st {
  std::vector<bignum_st*> taken;
};
struct bn_mont_ctx_st;
using BIGNUM = bignum_st;
using BN_CTX = bignum_ctx_st;
using BN_MONT_CTX = bn_mont_ctx_st;
using BN_ULONG = std::uint64_t;

inline constexpr int BN_FLG_CONSTTIME = 0x04;

BIGNUM* BN_new();
void BN_free(BIGNUM* a);
void BN_clear_free(BIGNUM* a);
void BN_set_flags(BIGNUM* a, int flags);
int BN_set_word(BIGNUM* a, BN_ULONG w);
int BN_is_negative(const BIGNUM* a);
int BN_num_bytes(const BIGNUM* a);
int BN_cmp(const BIGNUM* a, const BIGNUM* b);
BIGNUM* BN_bin2bn(const unsigned char* s, int len, BIGNUM* ret);
BIGNUM* BN_lebin2bn(const unsigned char* s, int len, BIGNUM* ret);
int BN_bn2binpad(const BIGNUM* a, unsigned char* to, int tolen);
int BN_bn2lebinpad(const BIGNUM* a, unsigned char* to, int tolen);
int BN_nnmod(BIGNUM* r, const BIGNUM* m, const BIGNUM* d, BN_CTX* ctx);

BN_CTX* BN_CTX_new();
void BN_CTX_free(BN_CTX* c);
void BN_CTX_start(BN_CTX* c);
void BN_CTX_end(BN_CTX* c);
BIGNUM* BN_CTX_get(BN_CTX* c);
void BN_MONT_CTX_free(BN_MONT_CTX* m);
