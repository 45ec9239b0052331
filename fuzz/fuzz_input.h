#pragma once
// The layout of a fuzz input: for operations with integers, one byte per integer first, then
// the text arguments separated by NUL bytes (missing ones are empty). A library error is the
// intended stop for bad text; the harnesses catch it so that crashes, leaks and hangs show.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/library_error.h"
#include "election/operations.h"
#include "group/token_reader.h"

namespace ectally::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // A small signed integer in [low, high] from the next byte, or low when none is left.
  std::int32_t small_int(std::int32_t low, std::int32_t high) {
    if (offset_ >= size_) return low;
    const auto span = static_cast<std::uint32_t>(high - low + 1);
    return low + static_cast<std::int32_t>(data_[offset_++] % span);
  }

  // The rest as `count` texts separated by NUL bytes.
  std::vector<std::string> texts(std::size_t count) {
    std::vector<std::string> fields(count);
    std::size_t field = 0;
    for (std::size_t i = offset_; i < size_; ++i) {
      if (data_[i] == 0 && field + 1 < count) {
        ++field;
      } else {
        fields[field] += static_cast<char>(data_[i]);
      }
    }
    return fields;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// A token stream over its own copy of a text.
class Stream {
 public:
  explicit Stream(std::string text) : text_(std::move(text)), source_(text_), stream_(source_) {}
  operator TokenStream&() { return stream_; }

 private:
  std::string text_;
  TextSource source_;
  TokenStream stream_;
};

// Runs one operation; the library error stop is an expected outcome.
template <class Operation>
void run(Operation&& operation) {
  try {
    const Text result = operation();
    (void)result;
  } catch (const LibraryError&) {
  }
}

}  // namespace ectally::fuzz
