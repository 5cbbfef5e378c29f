/* Preloaded into a whole vqrun process (LD_PRELOAD): counts the calls of malloc, calloc and realloc
   and refuses call VQ_REFUSE_AT (counted from 1), or, with VQ_REFUSE_FROM=1, every call from that
   one on. With VQ_REFUSE_COUNT naming a file, the number of calls is written there when the
   process exits. The real allocator is glibc's own entry points, so nothing here allocates. */
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

void* __libc_malloc(size_t n);
void* __libc_calloc(size_t count, size_t n);
void* __libc_realloc(void* p, size_t n);

static long sCalls;
static long sRefuseAt = -1; /* -1: not read yet; 0: refuse nothing */
static int sRefuseFrom;

static long Number(const char* text) {
  long n = 0;
  if (!text) return 0;
  for (; *text >= '0' && *text <= '9'; ++text) n = n * 10 + (*text - '0');
  return n;
}

static int Refused(void) {
  if (sRefuseAt < 0) {
    sRefuseAt = Number(getenv("VQ_REFUSE_AT"));
    sRefuseFrom = Number(getenv("VQ_REFUSE_FROM")) != 0;
  }
  ++sCalls;
  if (sRefuseAt == 0) return 0;
  if (sCalls == sRefuseAt || (sRefuseFrom && sCalls > sRefuseAt)) {
    errno = ENOMEM;
    return 1;
  }
  return 0;
}

void* malloc(size_t n) { return Refused() ? NULL : __libc_malloc(n); }
void* calloc(size_t count, size_t n) { return Refused() ? NULL : __libc_calloc(count, n); }
void* realloc(void* p, size_t n) { return Refused() ? NULL : __libc_realloc(p, n); }

__attribute__((destructor)) static void WriteCount(void) {
  const char* path = getenv("VQ_REFUSE_COUNT");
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
  if (write(fd, text + k, sizeof text - k) < 0) k = 0; /* nothing to do about it at exit */
  close(fd);
}
