/* Loaded with LD_PRELOAD: the process kills itself (SIGKILL) just before its N-th call that
 * changes a file, as a power cut or an operator's kill -9 stops a writer between any two of
 * them. Killing before the N-th call, for every N in turn, leaves the process's file system
 * work cut after each of its prefixes.
 *
 *   ECTALLY_KILL_AT_CALL=N   counts every call that changes a file: an open for writing or
 *                            creating, write, pwrite, writev, fsync, fdatasync, ftruncate,
 *                            truncate, rename, link, unlink, mkdir (and their *at and 64
 *                            forms); 0 counts only
 *   ECTALLY_KILL_AT_WRITE=N  counts only the calls that write, flush or cut an open file
 *   ECTALLY_CALL_LOG=FILE    appends one line per counted call to FILE: its number, the call
 *                            and the file it changes; the last line of a killed process names
 *                            the call it was killed before
 *
 * Calls on the standard streams, pipes and other descriptors that are neither a regular file
 * nor a folder are not counted: a worker's wake-up or a report on standard error changes no
 * file. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long kill_at = -1;  /* the number of the call to be killed before; 0: count only */
static int every_call = 0; /* 0: only the calls on an open file's bytes */
static int log_fd = -1;
static long counted = 0;

__attribute__((constructor)) static void start(void) {
  const char* at = getenv("ECTALLY_KILL_AT_CALL");
  if (at) {
    every_call = 1;
  } else {
    at = getenv("ECTALLY_KILL_AT_WRITE");
  }
  if (at) kill_at = atol(at);
  const char* log = getenv("ECTALLY_CALL_LOG");
  /* The shim's own file is opened and written by the system call itself, never counted. */
  if (log && kill_at >= 0)
    log_fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

/* Whether a call on the descriptor `fd` changes a file. */
static int is_file(int fd) {
  if (fd <= 2 || fd == log_fd) return 0;
  struct stat status;
  if (fstat(fd, &status) != 0) return 0;
  return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

static void note(const char* call, int folder_fd, const char* path) {
  const long number = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
  if (log_fd >= 0) {
    char target[512] = "";
    if (path) {
      if (folder_fd != AT_FDCWD && path[0] != '/') {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", folder_fd);
        const ssize_t size = readlink(link, target, sizeof target - 1);
        if (size > 0) {
          target[size] = '\0';
          strncat(target, "/", sizeof target - strlen(target) - 1);
        }
      }
      strncat(target, path, sizeof target - strlen(target) - 1);
    }
    char line[700];
    const int size = snprintf(line, sizeof line, "%ld %s %s\n", number, call, target);
    if (size > 0)
      syscall(SYS_write, log_fd, line, (size_t)size < sizeof line ? (size_t)size : sizeof line);
  }
  if (number == kill_at) raise(SIGKILL);
}

/* A call on the bytes of the open file `fd`. */
static void on_fd(const char* call, int fd) {
  if (kill_at < 0 || !is_file(fd)) return;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[512];
  const ssize_t size = readlink(link, path, sizeof path - 1);
  path[size > 0 ? size : 0] = '\0';
  note(call, AT_FDCWD, path);
}

/* A call that changes a folder's entries: counted only with ECTALLY_KILL_AT_CALL. */
static void on_path(const char* call, int folder_fd, const char* path) {
  if (kill_at < 0 || !every_call) return;
  note(call, folder_fd, path);
}

static int changes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

#define REAL(name, type)   \
  static type real_##name; \
  if (!real_##name) real_##name = (type)dlsym(RTLD_NEXT, #name)

/* An open's mode is there only when it may create the file. */
static mode_t mode_of(int flags, va_list arguments) {
  const int creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? (mode_t)va_arg(arguments, int) : 0;
}

typedef int (*open_call)(const char*, int, ...);
typedef int (*openat_call)(int, const char*, int, ...);
typedef int (*creat_call)(const char*, mode_t);

#define OPEN(name)                                      \
  int name(const char* path, int flags, ...) {          \
    REAL(name, open_call);                              \
    va_list arguments;                                  \
    va_start(arguments, flags);                         \
    const mode_t mode = mode_of(flags, arguments);      \
    va_end(arguments);                                  \
    if (changes(flags)) on_path(#name, AT_FDCWD, path); \
    return real_##name(path, flags, mode);              \
  }
OPEN(open)
OPEN(open64)

#define OPENAT(name)                                          \
  int name(int folder_fd, const char* path, int flags, ...) { \
    REAL(name, openat_call);                                  \
    va_list arguments;                                        \
    va_start(arguments, flags);                               \
    const mode_t mode = mode_of(flags, arguments);            \
    va_end(arguments);                                        \
    if (changes(flags)) on_path(#name, folder_fd, path);      \
    return real_##name(folder_fd, path, flags, mode);         \
  }
OPENAT(openat)
OPENAT(openat64)

#define CREAT(name)                         \
  int name(const char* path, mode_t mode) { \
    REAL(name, creat_call);                 \
    on_path(#name, AT_FDCWD, path);         \
    return real_##name(path, mode);         \
  }
CREAT(creat)
CREAT(creat64)

typedef ssize_t (*write_call)(int, const void*, size_t);
typedef ssize_t (*pwrite_call)(int, const void*, size_t, off_t);
typedef ssize_t (*writev_call)(int, const struct iovec*, int);
typedef ssize_t (*pwritev_call)(int, const struct iovec*, int, off_t);
typedef int (*fsync_call)(int);
typedef int (*ftruncate_call)(int, off_t);

ssize_t write(int fd, const void* from, size_t size) {
  REAL(write, write_call);
  on_fd("write", fd);
  return real_write(fd, from, size);
}

#define PWRITE(name)                                                  \
  ssize_t name(int fd, const void* from, size_t size, off_t offset) { \
    REAL(name, pwrite_call);                                          \
    on_fd(#name, fd);                                                 \
    return real_##name(fd, from, size, offset);                       \
  }
PWRITE(pwrite)
PWRITE(pwrite64)

ssize_t writev(int fd, const struct iovec* parts, int count) {
  REAL(writev, writev_call);
  on_fd("writev", fd);
  return real_writev(fd, parts, count);
}

#define PWRITEV(name)                                                        \
  ssize_t name(int fd, const struct iovec* parts, int count, off_t offset) { \
    REAL(name, pwritev_call);                                                \
    on_fd(#name, fd);                                                        \
    return real_##name(fd, parts, count, offset);                            \
  }
PWRITEV(pwritev)
PWRITEV(pwritev64)

#define SYNC(name)          \
  int name(int fd) {        \
    REAL(name, fsync_call); \
    on_fd(#name, fd);       \
    return real_##name(fd); \
  }
SYNC(fsync)
SYNC(fdatasync)

#define FTRUNCATE(name)           \
  int name(int fd, off_t size) {  \
    REAL(name, ftruncate_call);   \
    on_fd(#name, fd);             \
    return real_##name(fd, size); \
  }
FTRUNCATE(ftruncate)
FTRUNCATE(ftruncate64)

typedef int (*truncate_call)(const char*, off_t);
#define TRUNCATE(name)                     \
  int name(const char* path, off_t size) { \
    REAL(name, truncate_call);             \
    on_path(#name, AT_FDCWD, path);        \
    return real_##name(path, size);        \
  }
TRUNCATE(truncate)
TRUNCATE(truncate64)

typedef int (*rename_call)(const char*, const char*);
typedef int (*renameat_call)(int, const char*, int, const char*);
typedef int (*renameat2_call)(int, const char*, int, const char*, unsigned);

int rename(const char* from, const char* to) {
  REAL(rename, rename_call);
  on_path("rename", AT_FDCWD, to);
  return real_rename(from, to);
}

int renameat(int from_fd, const char* from, int to_fd, const char* to) {
  REAL(renameat, renameat_call);
  on_path("renameat", to_fd, to);
  return real_renameat(from_fd, from, to_fd, to);
}

int renameat2(int from_fd, const char* from, int to_fd, const char* to, unsigned flags) {
  REAL(renameat2, renameat2_call);
  on_path("renameat2", to_fd, to);
  return real_renameat2(from_fd, from, to_fd, to, flags);
}

typedef int (*link_call)(const char*, const char*);
typedef int (*linkat_call)(int, const char*, int, const char*, int);

int link(const char* from, const char* to) {
  REAL(link, link_call);
  on_path("link", AT_FDCWD, to);
  return real_link(from, to);
}

int linkat(int from_fd, const char* from, int to_fd, const char* to, int flags) {
  REAL(linkat, linkat_call);
  on_path("linkat", to_fd, to);
  return real_linkat(from_fd, from, to_fd, to, flags);
}

typedef int (*unlink_call)(const char*);
typedef int (*unlinkat_call)(int, const char*, int);

int unlink(const char* path) {
  REAL(unlink, unlink_call);
  on_path("unlink", AT_FDCWD, path);
  return real_unlink(path);
}

int unlinkat(int folder_fd, const char* path, int flags) {
  REAL(unlinkat, unlinkat_call);
  on_path("unlinkat", folder_fd, path);
  return real_unlinkat(folder_fd, path, flags);
}

typedef int (*mkdir_call)(const char*, mode_t);
typedef int (*mkdirat_call)(int, const char*, mode_t);

int mkdir(const char* path, mode_t mode) {
  REAL(mkdir, mkdir_call);
  on_path("mkdir", AT_FDCWD, path);
  return real_mkdir(path, mode);
}

int mkdirat(int folder_fd, const char* path, mode_t mode) {
  REAL(mkdirat, mkdirat_call);
  on_path("mkdirat", folder_fd, path);
  return real_mkdirat(folder_fd, path, mode);
}
