#include "group/byte_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/library_error.h"
#include "base/posix_io.h"

namespace ectally {

std::string_view TextSource::next_piece() {
  if (given_) return {};
  given_ = true;
  return text_;
}

DescriptorSource::DescriptorSource(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {}

std::string_view DescriptorSource::next_piece() {
  for (;;) {
    const long got = read_some(fd_, buffer_.get(), kBufferSize);
    if (got > 0) return {buffer_.get(), static_cast<std::size_t>(got)};
    if (got == 0) return {};
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by whoever opened it: wait until it has more.
      pollfd wait_for{fd_, POLLIN, 0};
      if (retry_interrupted([&] { return ::poll(&wait_for, 1, -1); }) >= 0) continue;
    }
    // A closed descriptor, a directory or an I/O error is no end of the ballots.
    throw LibraryError::input_read();
  }
}

}  // namespace ectally
