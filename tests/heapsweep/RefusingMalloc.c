/* Preloaded into a whole vqrun process (LD_PRELOAD): counts the calls of malloc, calloc and realloc
   and refuses call VQ_REFUSE_AT (counted from 1), or, with VQ_REFUSE_FROM=1, every call from that
   one on; with VQ_REFUSE_TRAP=1 the refused call stops the process (SIGTRAP) for a debugger's
   backtrace. With VQ_REFUSE_COUNT naming a file, the number of calls is written there when the
   process exits; with VQ_REFUSE_REPORT naming one, the number so far when the compile starts (its
   stack check's first read of /proc/self/maps). The real allocator is glibc's own entry points,
   so nothing here allocates. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void* __libc_malloc(size_t n);
void* __libc_calloc(size_t count, size_t n);
void* __libc_realloc(void* p, size_t n);

static long sCalls;
static long sRefuseAt = -1; /* -1: not read yet; 0: refuse nothing */
static int sRefuseFrom;
static int sPaused; /* this library's own requests are not the process's */

static long Number(const char* text) {
  long n = 0;
  if (!text) return 0;
  for (; *text >= '0' && *text <= '9'; ++text) n = n * 10 + (*text - '0');
  return n;
}

static int Refused(void) {
  if (sPaused) return 0;
  if (sRefuseAt < 0) {
    sRefuseAt = Number(getenv("VQ_REFUSE_AT"));
    sRefuseFrom = Number(getenv("VQ_REFUSE_FROM")) != 0;
  }
  ++sCalls;
  if (sRefuseAt == 0) return 0;
  if (sCalls == sRefuseAt || (sRefuseFrom && sCalls > sRefuseAt)) {
    if (getenv("VQ_REFUSE_TRAP")) __builtin_trap();
    errno = ENOMEM;
    return 1;
  }
  return 0;
}

void* malloc(size_t n) { return Refused() ? NULL : __libc_malloc(n); }
void* calloc(size_t count, size_t n) { return Refused() ? NULL : __libc_calloc(count, n); }
void* realloc(void* p, size_t n) { return Refused() ? NULL : __libc_realloc(p, n); }

/* The count as decimal digits into the file the variable names, without the heap. */
static void WriteCountTo(const char* variable) {
  const char* path = getenv(variable);
  char text[24];
  int k = sizeof text;
  long n = sCalls;
  int fd;
  if (!path) return;
  text[--k] = '\n';
  do {
    text[--k] = (char)('0' + n % 10);
    n /= 10;
  } while (n > 0);
  fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, text + k, sizeof text - k) < 0) k = 0; /* nothing to do about it */
  close(fd);
}

__attribute__((destructor)) static void WriteCount(void) { WriteCountTo("VQ_REFUSE_COUNT"); }

typedef FILE* (*Open)(const char*, const char*);
static Open sOpen, sOpen64;
static int sReported;

__attribute__((constructor)) static void FindOpen(void) {
  sPaused = 1;
  sOpen = (Open)dlsym(RTLD_NEXT, "fopen");
  sOpen64 = (Open)dlsym(RTLD_NEXT, "fopen64");
  sPaused = 0;
}

static void NoteOpen(const char* path) {
  if (sReported || !path || strcmp(path, "/proc/self/maps") != 0) return;
  sReported = 1;
  WriteCountTo("VQ_REFUSE_REPORT");
}

FILE* fopen(const char* path, const char* mode) {
  NoteOpen(path);
  return sOpen ? sOpen(path, mode) : NULL;
}

FILE* fopen64(const char* path, const char* mode) {
  NoteOpen(path);
  return sOpen64 ? sOpen64(path, mode) : NULL;
}
