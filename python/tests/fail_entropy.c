/* Loaded with LD_PRELOAD: every entropy source of the process fails, as in a sandbox that
 * forbids them. getrandom and getentropy fail with EIO, and so does the getrandom system call
 * made through syscall(); the random devices cannot be opened. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/types.h>

static int is_random_device(const char* path) {
  return path != NULL && strncmp(path, "/dev/", 5) == 0 && strstr(path, "random") != NULL;
}

ssize_t getrandom(void* buffer, size_t size, unsigned int flags) {
  (void)buffer, (void)size, (void)flags;
  errno = EIO;
  return -1;
}

int getentropy(void* buffer, size_t size) {
  (void)buffer, (void)size;
  errno = EIO;
  return -1;
}

long syscall(long number, ...) {
  static long (*real_syscall)(long, ...);
  if (number == SYS_getrandom) {
    errno = EIO;
    return -1;
  }
  if (!real_syscall) real_syscall = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(arguments, long);
  va_end(arguments);
  return real_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

/* The mode argument, which open and openat take only when they may create a file. */
static mode_t mode_of(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
  static int (*real_open)(const char*, int, ...);
  if (is_random_device(path)) return errno = ENOENT, -1;
  if (!real_open) real_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return real_open(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  static int (*real_openat)(int, const char*, int, ...);
  if (is_random_device(path)) return errno = ENOENT, -1;
  if (!real_openat) real_openat = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return real_openat(folder, path, flags, mode);
}
