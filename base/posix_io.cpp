/*
 * Turns partial, interruptible system transfers into calls that need no loop around them. The
 * single reads pass on one transfer's count; the whole transfers repeat until nothing is left,
 * moving the pointer, the remaining size and any offset by the same count. FileDescriptor holds
 * one descriptor or -1, and hands it on by emptying itself first, so two objects do not close the
 * same one.
 */
#include "base/posix_io.h"

#include <unistd.h>

namespace ectally {

long read_some(int fd, void* buffer, std::size_t size) noexcept {
  return static_cast<long>(retry_interrupted([&] { return ::read(fd, buffer, size); }));
}

long pread_some(int fd, void* buffer, std::size_t size, std::uint64_t offset) noexcept {
  return static_cast<long>(
      retry_interrupted([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); }));
}

bool pread_all(int fd, void* buffer, std::size_t size, std::uint64_t offset) noexcept {
  auto* into = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const long got = pread_some(fd, into, size, offset);
    // Asked for 10 bytes and given 6, the loop goes on with 4 at an offset 6 higher; a 0 then
    // means the file ended, which sets no errno.
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

namespace {

// A write that wrote nothing would be tried again for ever: it is a failure of the device.
bool wrote_something(long put) noexcept {
  if (put == 0) errno = EIO;
  return put > 0;
}

}  // namespace

bool write_all(int fd, const void* data, std::size_t size) noexcept {
  const auto* from = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const long put = static_cast<long>(retry_interrupted([&] { return ::write(fd, from, size); }));
    if (!wrote_something(put)) return false;
    from += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool pwrite_all(int fd, const void* data, std::size_t size, std::uint64_t offset) noexcept {
  const auto* from = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const long put = static_cast<long>(
        retry_interrupted([&] { return ::pwrite(fd, from, size, static_cast<off_t>(offset)); }));
    if (!wrote_something(put)) return false;
    from += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

FileDescriptor::~FileDescriptor() { reset(); }

int FileDescriptor::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void FileDescriptor::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::close() noexcept {
  if (fd_ < 0) return 0;
  // release empties the object before the close, so the destructor does not close the number again
  // even when this close fails; by then it may belong to another file.
  return ::close(release()) == 0 ? 0 : errno;
}

}  // namespace ectally
