/* Loaded with LD_PRELOAD: a system that refuses new threads after a number of them.
 *   ECTALLY_THREADS_ALLOWED=N  the first N threads start; every later pthread_create fails
 *                              with EAGAIN, as when the system's thread limit is reached
 *   ECTALLY_COUNT_THREADS=PATH  writes the number of threads asked for to PATH at exit */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*Create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static atomic_long asked;
static long allowed = -1;
static const char* count_path;

__attribute__((constructor)) static void start(void) {
  const char* limit = getenv("ECTALLY_THREADS_ALLOWED");
  if (limit) allowed = atol(limit);
  count_path = getenv("ECTALLY_COUNT_THREADS");
}

__attribute__((destructor)) static void finish(void) {
  if (!count_path) return;
  int fd = open(count_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[32];
  int size = snprintf(text, sizeof text, "%ld\n", (long)atomic_load(&asked));
  if (write(fd, text, (size_t)size) < 0) { /* nothing to do */
  }
  close(fd);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                   void* argument) {
  const long number = atomic_fetch_add(&asked, 1) + 1;
  if (allowed >= 0 && number > allowed) return EAGAIN;
  static Create create;
  if (!create) create = (Create)dlsym(RTLD_NEXT, "pthread_create");
  return create(thread, attributes, run, argument);
}
