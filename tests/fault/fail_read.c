/* Loaded with LD_PRELOAD: standard input delivers ECTALLY_FAIL_READ_AFTER bytes, then every
 * further read of it fails with EIO, as a failing disk or a broken network file system does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

static long left = -1;

__attribute__((constructor)) static void start(void) {
  const char* after = getenv("ECTALLY_FAIL_READ_AFTER");
  if (after) left = atol(after);
}

ssize_t read(int fd, void* into, size_t size) {
  static ssize_t (*real_read)(int, void*, size_t);
  if (!real_read) real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  if (fd != 0 || left < 0) return real_read(fd, into, size);
  if (left == 0) {
    errno = EIO;
    return -1;
  }
  if (size > (size_t)left) size = (size_t)left;
  ssize_t got = real_read(fd, into, size);
  if (got > 0) left -= got;
  return got;
}
