#pragma once
// A secret scalar as drawn or read from text (below 2^320, never reduced in place), in fixed
// limbs that are wiped when it goes. It never enters a BIGNUM: OpenSSL's integers branch on
// the lengths of their values.

#include "base/wipe.h"
#include "field/scalar.h"

namespace ectally {

class SecretScalar {
 public:
  SecretScalar() = default;
  ~SecretScalar() { field::wipe(&value_, sizeof value_); }
  SecretScalar(const SecretScalar&) = delete;
  SecretScalar& operator=(const SecretScalar&) = delete;
  SecretScalar(SecretScalar&& other) noexcept : value_(other.value_) {
    field::wipe(&other.value_, sizeof other.value_);
  }
  SecretScalar& operator=(SecretScalar&&) = delete;

  field::WideScalar& value() { return value_; }
  const field::WideScalar& value() const { return value_; }

 private:
  field::WideScalar value_{};
};

}  // namespace ectally
