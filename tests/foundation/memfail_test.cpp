// Runs with malloc wrapped (-Wl,--wrap=malloc) so a test can make the heap refuse.
#include <stddef.h>
#include <string.h>

#include <gtest/gtest.h>

#include "foundation/string.h"
#include "foundation/utility.h"

static int sRefusals = 0;

extern "C" void* __real_malloc(size_t n);
extern "C" void* __wrap_malloc(size_t n) {
  if (sRefusals > 0) {
    sRefusals--;
    return nullptr;
  }
  return __real_malloc(n);
}

namespace {

// The next n heap requests of the foundation fail.
void RefuseNext(int n) { sRefusals = n; }

TEST(HeapRefuses, AllocatorsReturnNull) {
  RefuseNext(1);
  EXPECT_EQ(OSalloc(100, kMemFullDefault), nullptr);
  RefuseNext(1);
  EXPECT_EQ(OSalloclen(300, kMemFullDefault), nullptr);
  RefuseNext(1);
  EXPECT_EQ(OSstrdup("text"), nullptr);
  EXPECT_EQ(sRefusals, 0);
}

#ifndef VQ_SANITIZE
TEST(HeapRefuses, ARefusedChunkLeavesTheCarvingState) {
  char* saved = gAlloclentable[3];
  char* buf = gAlloclenBuf;
  int left = gAlloclenBufLen;
  int spare = gAlloclenSpareChunks;
  gAlloclentable[3] = nullptr;
  gAlloclenBufLen = 4;   // too little for a 12-byte block
  gAlloclenSpareChunks = 0;  // and no chunk left of the slab: the heap must be asked
  int total = gTotalAllocLen;
  RefuseNext(1);
  EXPECT_EQ(OSalloclen(12, kMemFullDefault), nullptr);
  EXPECT_EQ(gAlloclenBuf, buf);
  EXPECT_EQ(gAlloclenBufLen, 4);
  EXPECT_EQ(gAlloclenSpareChunks, 0);
  EXPECT_EQ(gTotalAllocLen, total);
  gAlloclenBufLen = left;
  gAlloclenSpareChunks = spare;
  gAlloclentable[3] = saved;
}
#endif

// Without its temporary block the move must still happen, and overlap-safely.
TEST(HeapRefuses, MoveWithoutATemporaryBlock) {
  char buf[600];
  for (int i = 0; i < 600; i++) buf[i] = static_cast<char>(i % 251);
  RefuseNext(1);
  EXPECT_EQ(umemmove(buf + 1, buf, 400), buf + 1);
  EXPECT_EQ(sRefusals, 0);
  for (int i = 1; i <= 400; i++) ASSERT_EQ(buf[i], static_cast<char>((i - 1) % 251)) << i;
}

TEST(HeapRefuses, StringsStayEmpty) {
  string s("keep");
  RefuseNext(1);
  s.AllocateBuffer(1000);
  EXPECT_EQ(s.Storage(), nullptr);
  EXPECT_EQ(s.Length(), 0);
  RefuseNext(1);
  s.ConstructFromBuffer("x", 500);
  EXPECT_EQ(s.Length(), 0);
}

TEST(HeapRefuses, ConversionKeepsTheSource) {
  char latin[300];
  memset(latin, '\xE9', sizeof latin);
  string s;
  s.ConstructFromBuffer(latin, 300);
  s.SetEncoding(0x201);
  RefuseNext(1);   // the 1206-byte output buffer
  stringStorage* out = ConvertTextUnix(s.Storage(), 0x201, kEncodingUTF8);
  EXPECT_EQ(out, s.Storage());
  EXPECT_EQ(s.Storage()->refCount, 2u);
  stringStorage::Release(out);
}

}  // namespace
