/* Loaded with LD_PRELOAD: the disk fills after ECTALLY_FAIL_WRITE_AFTER bytes written to files
 * other than the standard streams. A write past that point takes what fits and then fails
 * with ENOSPC, and a flush of a file written since its last flush or cut fails with ENOSPC
 * once the disk is full, as delayed allocation reports it. Cutting a file back frees it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

enum { kFiles = 1024 };

static long left = -1;
static char written[kFiles]; /* written since its last flush or cut */

__attribute__((constructor)) static void start(void) {
  const char* after = getenv("ECTALLY_FAIL_WRITE_AFTER");
  if (after) left = atol(after);
}

static int watched(int fd) { return fd > 2 && fd < kFiles && left >= 0; }

/* How much of `size` bytes fits; -1 with ENOSPC for none. */
static ssize_t room(int fd, size_t size) {
  if (!watched(fd)) return (ssize_t)size;
  if (left == 0) {
    errno = ENOSPC;
    return -1;
  }
  return (size_t)left < size ? (ssize_t)left : (ssize_t)size;
}

static void took(int fd, ssize_t put) {
  if (!watched(fd) || put <= 0) return;
  left -= put;
  written[fd] = 1;
}

typedef ssize_t (*write_call)(int, const void*, size_t);
typedef ssize_t (*pwrite_call)(int, const void*, size_t, off_t);
typedef int (*fsync_call)(int);
typedef int (*ftruncate_call)(int, off_t);

#define REAL(name, type)   \
  static type real_##name; \
  if (!real_##name) real_##name = (type)dlsym(RTLD_NEXT, #name)

ssize_t write(int fd, const void* from, size_t size) {
  REAL(write, write_call);
  const ssize_t fits = room(fd, size);
  if (fits < 0) return -1;
  const ssize_t put = real_write(fd, from, (size_t)fits);
  took(fd, put);
  return put;
}

ssize_t pwrite(int fd, const void* from, size_t size, off_t offset) {
  REAL(pwrite, pwrite_call);
  const ssize_t fits = room(fd, size);
  if (fits < 0) return -1;
  const ssize_t put = real_pwrite(fd, from, (size_t)fits, offset);
  took(fd, put);
  return put;
}

ssize_t pwrite64(int fd, const void* from, size_t size, off_t offset) {
  REAL(pwrite64, pwrite_call);
  const ssize_t fits = room(fd, size);
  if (fits < 0) return -1;
  const ssize_t put = real_pwrite64(fd, from, (size_t)fits, offset);
  took(fd, put);
  return put;
}

static int flush(int fd, fsync_call real) {
  if (watched(fd) && left == 0 && written[fd]) {
    written[fd] = 0;
    errno = ENOSPC;
    return -1;
  }
  if (watched(fd)) written[fd] = 0;
  return real(fd);
}

int fsync(int fd) {
  REAL(fsync, fsync_call);
  return flush(fd, real_fsync);
}

int fdatasync(int fd) {
  REAL(fdatasync, fsync_call);
  return flush(fd, real_fdatasync);
}

int ftruncate(int fd, off_t size) {
  REAL(ftruncate, ftruncate_call);
  if (watched(fd)) written[fd] = 0;
  return real_ftruncate(fd, size);
}

int ftruncate64(int fd, off_t size) {
  REAL(ftruncate64, ftruncate_call);
  if (watched(fd)) written[fd] = 0;
  return real_ftruncate64(fd, size);
}
