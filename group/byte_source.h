#pragma once
// Where a text argument's bytes come from: the caller's own text, read in place, or a file
// descriptor such as standard input, read piece by piece in constant memory. A source hands
// out its input in pieces; an empty piece means a clean end of input, and only that. A read
// that fails for any other reason is the "Input read error" stop, never an early end.

#include <cstddef>
#include <memory>
#include <string_view>

namespace ectally {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next piece of the input, valid until the next call; empty at the end of input.
  virtual std::string_view next_piece() = 0;
};

// A NUL-terminated text or a view of one, read in place: nothing is copied.
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  std::string_view next_piece() override;

 private:
  std::string_view text_;
  bool given_ = false;
};

// An open file descriptor, read with read(2) into a buffer of its own. The descriptor is
// not closed.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd);
  std::string_view next_piece() override;

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int fd_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace ectally
