// A drive that stalls, for tests: loaded with LD_PRELOAD, this library makes every open, stat and access
// of a path that contains the text of QF_STALL_MARKER wait QF_STALL_SECONDS seconds before the real call
// runs (a slow network drive), or wait for good when QF_STALL_SECONDS is "forever" (a dead mount).
// Other paths, and every call while QF_STALL_MARKER is unset or empty, go straight through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static void stall_if_marked(const char* path) {
  const char* marker = getenv("QF_STALL_MARKER");
  if (path == NULL || marker == NULL || marker[0] == '\0' || strstr(path, marker) == NULL) return;
  const char* seconds = getenv("QF_STALL_SECONDS");
  const int forever = seconds != NULL && strcmp(seconds, "forever") == 0;
  double left = forever || seconds == NULL ? 0 : strtod(seconds, NULL);
  const int saved_errno = errno;
  while (forever || left > 0) {
    const double step = forever || left > 1 ? 1 : left;
    struct timespec pause = {(time_t)step, (long)((step - (time_t)step) * 1e9)};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    if (!forever) left -= step;
  }
  errno = saved_errno;
}

// The real function of the next library in line, looked up once.
#define REAL(name)                                                  \
  static __typeof__(name)* real_##name = NULL;                      \
  if (real_##name == NULL) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

// The mode argument exists only when the flags create a file.
#define MODE_ARG(flags)                                       \
  mode_t mode = 0;                                            \
  if ((flags) & (O_CREAT | O_TMPFILE)) {                      \
    va_list args;                                             \
    va_start(args, flags);                                    \
    mode = (mode_t)va_arg(args, int);                         \
    va_end(args);                                             \
  }

int open(const char* path, int flags, ...) {
  MODE_ARG(flags);
  REAL(open);
  stall_if_marked(path);
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  MODE_ARG(flags);
  REAL(open64);
  stall_if_marked(path);
  return real_open64(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  MODE_ARG(flags);
  REAL(openat);
  stall_if_marked(path);
  return real_openat(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  MODE_ARG(flags);
  REAL(openat64);
  stall_if_marked(path);
  return real_openat64(dir, path, flags, mode);
}

int stat(const char* path, struct stat* out) {
  REAL(stat);
  stall_if_marked(path);
  return real_stat(path, out);
}

int stat64(const char* path, struct stat64* out) {
  REAL(stat64);
  stall_if_marked(path);
  return real_stat64(path, out);
}

int lstat(const char* path, struct stat* out) {
  REAL(lstat);
  stall_if_marked(path);
  return real_lstat(path, out);
}

int lstat64(const char* path, struct stat64* out) {
  REAL(lstat64);
  stall_if_marked(path);
  return real_lstat64(path, out);
}

int fstatat(int dir, const char* path, struct stat* out, int flags) {
  REAL(fstatat);
  stall_if_marked(path);
  return real_fstatat(dir, path, out, flags);
}

int fstatat64(int dir, const char* path, struct stat64* out, int flags) {
  REAL(fstatat64);
  stall_if_marked(path);
  return real_fstatat64(dir, path, out, flags);
}

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* out) {
  REAL(statx);
  stall_if_marked(path);
  return real_statx(dir, path, flags, mask, out);
}

int access(const char* path, int how) {
  REAL(access);
  stall_if_marked(path);
  return real_access(path, how);
}

int faccessat(int dir, const char* path, int how, int flags) {
  REAL(faccessat);
  stall_if_marked(path);
  return real_faccessat(dir, path, how, flags);
}
