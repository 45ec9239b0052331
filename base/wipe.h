#pragma once
// Wiping memory that held a secret, in a way the compiler may not drop as a dead store. This is
// the one wiping helper: every buffer, limb array and allocation that held a secret goes
// through it.

#include <cstddef>
#include <cstring>

namespace ectally::field {

inline void wipe(void* data, std::size_t size) {
  if (size == 0) return;
  std::memset(data, 0, size);
  // The barrier tells the compiler that the zeros may be read, so the memset stays.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

// Wipes a buffer (anything with data() and size()) when the scope that filled it ends, thrown
// out of or not.
template <class Buffer>
class WipedOnExit {
 public:
  explicit WipedOnExit(Buffer& buffer) : buffer_(buffer) {}
  ~WipedOnExit() { wipe(buffer_.data(), buffer_.size() * sizeof(buffer_[0])); }
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;

 private:
  Buffer& buffer_;
};

}  // namespace ectally::field
