/* Loaded with LD_PRELOAD: the process kills itself (SIGKILL) just before its
 * ECTALLY_KILL_AT_WRITE-th call that writes, flushes or cuts a file other than its standard
 * streams, as a power cut or an operator's kill -9 stops a writer between any two of them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

static long left = -1;

__attribute__((constructor)) static void start(void) {
  const char* at = getenv("ECTALLY_KILL_AT_WRITE");
  if (at) left = atol(at);
}

static void count(int fd) {
  if (fd <= 2 || left < 0) return;
  if (--left == 0) raise(SIGKILL);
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
  count(fd);
  return real_write(fd, from, size);
}

ssize_t pwrite(int fd, const void* from, size_t size, off_t offset) {
  REAL(pwrite, pwrite_call);
  count(fd);
  return real_pwrite(fd, from, size, offset);
}

ssize_t pwrite64(int fd, const void* from, size_t size, off_t offset) {
  REAL(pwrite64, pwrite_call);
  count(fd);
  return real_pwrite64(fd, from, size, offset);
}

int fsync(int fd) {
  REAL(fsync, fsync_call);
  count(fd);
  return real_fsync(fd);
}

int ftruncate(int fd, off_t size) {
  REAL(ftruncate, ftruncate_call);
  count(fd);
  return real_ftruncate(fd, size);
}

int ftruncate64(int fd, off_t size) {
  REAL(ftruncate64, ftruncate_call);
  count(fd);
  return real_ftruncate64(fd, size);
}
