#pragma once
// Wiping memory that held a secret, in a way the compiler may not drop as a dead store.

#include <cstddef>

namespace ectally::field {

inline void wipe(void* data, std::size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace ectally::field
