/* Loaded with LD_PRELOAD: the system starts ECTALLY_THREADS_STARTED new threads, then refuses
 * every further one with EAGAIN, as it does at the process or user thread limit. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>

static atomic_long left = -1;

__attribute__((constructor)) static void start(void) {
  const char* started = getenv("ECTALLY_THREADS_STARTED");
  if (started) atomic_store(&left, atol(started));
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                   void* argument) {
  static int (*real_create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  if (!real_create)
    real_create = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(
        RTLD_NEXT, "pthread_create");
  if (atomic_load(&left) >= 0 && atomic_fetch_sub(&left, 1) <= 0) return EAGAIN;
  return real_create(thread, attributes, run, argument);
}
