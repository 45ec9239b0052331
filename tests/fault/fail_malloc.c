/* Loaded with LD_PRELOAD: makes one chosen heap allocation fail, so that a run can be repeated
 * with each of its allocations failing in turn.
 *   ECTALLY_FAIL_ALLOCATION=N  the N-th allocation from the start of the process fails (from 1)
 *   ECTALLY_COUNT_ALLOCATIONS=PATH  writes the number of allocations made to PATH at exit
 *   ECTALLY_COUNT_FROM_MARK=1  counts only the allocations made between the program's calls
 *                              of ectally_fault_mark() and ectally_fault_stop(), for a host
 *                              such as an interpreter whose own start and end are not what the
 *                              runs are about
 * malloc, calloc, realloc, aligned_alloc, posix_memalign and memalign are counted alike;
 * operator new goes through malloc. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

static atomic_long allocations;
static atomic_int counting = 1;
static long failing = -1;
static const char* count_path;

void ectally_fault_mark(void) {
  atomic_store(&allocations, 0);
  atomic_store(&counting, 1);
}

void ectally_fault_stop(void) { atomic_store(&counting, 0); }

__attribute__((constructor)) static void start(void) {
  const char* at = getenv("ECTALLY_FAIL_ALLOCATION");
  if (at) failing = atol(at);
  count_path = getenv("ECTALLY_COUNT_ALLOCATIONS");
  if (getenv("ECTALLY_COUNT_FROM_MARK")) atomic_store(&counting, 0);
}

__attribute__((destructor)) static void finish(void) {
  if (!count_path) return;
  int fd = open(count_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[32];
  int size = snprintf(text, sizeof text, "%ld\n", (long)atomic_load(&allocations));
  if (write(fd, text, (size_t)size) < 0) { /* nothing to do */
  }
  close(fd);
}

/* True for the allocation that must fail. */
static int fails(void) {
  if (!atomic_load(&counting)) return 0;
  long number = atomic_fetch_add(&allocations, 1) + 1;
  if (number == failing) {
    errno = ENOMEM;
    return 1;
  }
  return 0;
}

void* malloc(size_t size) { return fails() ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return fails() ? NULL : __libc_calloc(count, size); }
void* realloc(void* block, size_t size) { return fails() ? NULL : __libc_realloc(block, size); }
void* memalign(size_t alignment, size_t size) {
  return fails() ? NULL : __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** block, size_t alignment, size_t size) {
  void* got = memalign(alignment, size);
  if (!got) return ENOMEM;
  *block = got;
  return 0;
}
