// Preloaded into vqrun (LD_PRELOAD): malloc, calloc and realloc refuse one request of the process.
//   VQ_REFUSE_AT=N      request N is refused (counted from 1); unset or 0: none
//   VQ_REFUSE_REPORT=F  at the compile's start, the number of requests so far is written to F
//   VQ_REFUSE_TRAP=1    the refused request stops the process (SIGTRAP), for a debugger's backtrace
// The compile's start is where its stack check first reads the main thread's mappings
// (/proc/self/maps): every request before it belongs to the host's start-up, the plug-in's load and
// registration, and the reading of the script.
#include <dlfcn.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t n);
}

namespace {

long sSeen = 0;
long sRefuseAt = -1;  // -1: not read yet
bool sReported = false;
bool sPaused = false;  // the preload's own requests are not the process's

bool Refuse() {
  if (sPaused) return false;
  if (sRefuseAt < 0) {
    const char* at = getenv("VQ_REFUSE_AT");
    sRefuseAt = at ? atol(at) : 0;
  }
  if (++sSeen != sRefuseAt) return false;
  if (getenv("VQ_REFUSE_TRAP")) __builtin_trap();
  return true;
}

typedef FILE* (*Open)(const char*, const char*);
Open sOpen, sOpen64;

__attribute__((constructor)) void FindOpen() {
  sPaused = true;
  sOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
  sOpen64 = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
  sPaused = false;
}

// Written without the heap: the count as decimal digits.
void Report() {
  if (sReported) return;
  sReported = true;
  const char* path = getenv("VQ_REFUSE_REPORT");
  if (!path) return;
  char digits[24];
  int n = 0;
  long v = sSeen;
  char reversed[24];
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  digits[n++] = '\n';
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, digits, static_cast<size_t>(n));
  (void)written;
  close(fd);
}

}  // namespace

#define VQ_INTERPOSED __attribute__((visibility("default")))

extern "C" {

VQ_INTERPOSED void* malloc(size_t n) { return Refuse() ? nullptr : __libc_malloc(n); }
VQ_INTERPOSED void* calloc(size_t n, size_t size) { return Refuse() ? nullptr : __libc_calloc(n, size); }
VQ_INTERPOSED void* realloc(void* p, size_t n) { return Refuse() ? nullptr : __libc_realloc(p, n); }

VQ_INTERPOSED FILE* fopen(const char* path, const char* mode) {
  if (path && strcmp(path, "/proc/self/maps") == 0) Report();
  return sOpen ? sOpen(path, mode) : nullptr;
}
VQ_INTERPOSED FILE* fopen64(const char* path, const char* mode) {
  if (path && strcmp(path, "/proc/self/maps") == 0) Report();
  return sOpen64 ? sOpen64(path, mode) : nullptr;
}

}
