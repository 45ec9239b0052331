/* Loaded with LD_PRELOAD: the system's random source is broken. getrandom, getentropy and the
 * getrandom system call made through syscall() succeed but fill every byte with one value:
 *   ECTALLY_RANDOM_BYTE=N   the byte given (0 unless set: a source of zeros)
 *   ECTALLY_RANDOM_SHORT=1  getrandom gives one byte fewer than asked */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/types.h>

static ssize_t fill(void* buffer, size_t size) {
  const char* byte = getenv("ECTALLY_RANDOM_BYTE");
  const char* shorter = getenv("ECTALLY_RANDOM_SHORT");
  if (shorter && strcmp(shorter, "1") == 0 && size > 0) --size;
  memset(buffer, byte ? (int)strtol(byte, NULL, 0) : 0, size);
  return (ssize_t)size;
}

ssize_t getrandom(void* buffer, size_t size, unsigned int flags) {
  (void)flags;
  return fill(buffer, size);
}

int getentropy(void* buffer, size_t size) { return fill(buffer, size) == (ssize_t)size ? 0 : -1; }

long syscall(long number, ...) {
  static long (*real_syscall)(long, ...);
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(arguments, long);
  va_end(arguments);
  if (number == SYS_getrandom) return fill((void*)a[0], (size_t)a[1]);
  if (!real_syscall) real_syscall = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  return real_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
