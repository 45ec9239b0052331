#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/posix_io.h"

namespace ectally {

void hold_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the descriptors below it are open by now.
    FileDescriptor held(::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
    if (held.get() == fd) held.release();  // it stands for the stream from now on
  }
}

}  // namespace ectally
