#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "foundation/SmallBlock.h"
#include "foundation/string.h"
#include "foundation/utility.h"

namespace {

// The pool's own behaviour exists only where it is live; the sanitizer build routes every block
// to malloc/free.
#ifdef VQ_SANITIZE
#define REQUIRE_LIVE_POOL() GTEST_SKIP() << "small-block pool bypassed under the sanitizers"
#else
#define REQUIRE_LIVE_POOL() (void)0
#endif

// Empties one class's free list for the test and puts it back afterwards.
class IsolatedClass {
 public:
  explicit IsolatedClass(int cls) : mClass(cls), mSaved(gAlloclentable[cls]) {
    gAlloclentable[cls] = nullptr;
  }
  ~IsolatedClass() {
    // Blocks the test returned are appended to the saved list.
    char* list = gAlloclentable[mClass];
    if (!list) {
      gAlloclentable[mClass] = mSaved;
      return;
    }
    char* tail = list;
    for (;;) {
      char* next;
      memcpy(&next, tail, sizeof next);
      if (!next) break;
      tail = next;
    }
    memcpy(tail, &mSaved, sizeof mSaved);
  }

 private:
  int mClass;
  char* mSaved;
};

TEST(SmallBlocks, NothingForNonPositiveSizes) {
  EXPECT_EQ(OSalloclen(0, kMemFullDefault), nullptr);
  EXPECT_EQ(OSalloclen(-5, kMemFullDefault), nullptr);
  OSfreelen(nullptr, 8);
  EXPECT_EQ(OSalloc(0, kMemFullDefault), nullptr);
}

TEST(SmallBlocks, CarvedInClassSteps) {
  REQUIRE_LIVE_POOL();
  struct Case {
    int size;
    int cls;
  } cases[] = {{1, 1}, {4, 1}, {5, 2}, {8, 2}, {20, 5}, {251, 63}, {252, 63}};
  for (const Case& c : cases) {
    IsolatedClass isolate(c.cls);
    if (gAlloclenBufLen < 2 * c.cls * 4) {
      char* warm = OSalloclen(c.size, kMemFullDefault);   // start a fresh chunk
      OSfreelen(warm, c.size);
      gAlloclentable[c.cls] = nullptr;
    }
    char* a = OSalloclen(c.size, kMemFullDefault);
    char* b = OSalloclen(c.size, kMemFullDefault);
    EXPECT_EQ(b - a, c.cls * 4) << c.size;
    OSfreelen(b, c.size);
    OSfreelen(a, c.size);
  }
}

TEST(SmallBlocks, ReleasedBlockIsReusedFirst) {
  REQUIRE_LIVE_POOL();
  IsolatedClass isolate(2);
  char* a = OSalloclen(6, kMemFullDefault);
  char* b = OSalloclen(7, kMemFullDefault);
  OSfreelen(a, 6);
  OSfreelen(b, 7);
  EXPECT_EQ(gAlloclentable[2], b);
  char* link;
  memcpy(&link, b, sizeof link);
  EXPECT_EQ(link, a);   // a free block's first word is the next free block
  EXPECT_EQ(OSalloclen(8, kMemFullDefault), b);
  EXPECT_EQ(OSalloclen(5, kMemFullDefault), a);
  OSfreelen(a, 5);
  OSfreelen(b, 8);
}

TEST(SmallBlocks, LargeRequestsGoToTheHeap) {
  REQUIRE_LIVE_POOL();
  char* carve = gAlloclenBuf;
  int left = gAlloclenBufLen;
  int total = gTotalAllocLen;
  char* big = OSalloclen(253, kMemFullDefault);
  ASSERT_NE(big, nullptr);
  memset(big, 1, 253);
  EXPECT_EQ(gAlloclenBuf, carve);
  EXPECT_EQ(gAlloclenBufLen, left);
  EXPECT_EQ(gTotalAllocLen, total);
  OSfreelen(big, 253);
  EXPECT_EQ(gTotalAllocLen, total);
}

TEST(SmallBlocks, AClassLargerThanTheRestStartsANewChunk) {
  REQUIRE_LIVE_POOL();
  IsolatedClass isolate(63);
  char* blocks[40];
  int n = 0;
  bool sawNewChunk = false;
  while (n < 40 && !sawNewChunk) {
    int leftBefore = gAlloclenBufLen;
    blocks[n] = OSalloclen(252, kMemFullDefault);
    if (leftBefore < 252) {
      sawNewChunk = true;
      // A chunk's first word names the pool it belongs to.
      EXPECT_EQ(gAlloclenBufLen, 8192 - kAllocChunkHeaderSize - 252);
      EXPECT_EQ(gAlloclenBuf, blocks[n] + 252);
    } else {
      EXPECT_EQ(gAlloclenBufLen, leftBefore - 252);
    }
    n++;
  }
  EXPECT_TRUE(sawNewChunk);
  EXPECT_LE(n, 8192 / 252 + 1);
  while (n > 0) {
    n--;
    OSfreelen(blocks[n], 252);
  }
}

TEST(SmallBlocks, TotalCountsRequestedBytes) {
  int total = gTotalAllocLen;
  char* a = OSalloclen(5, kMemFullDefault);
  EXPECT_EQ(gTotalAllocLen, total + 5);
  OSfreelen(a, 5);
  EXPECT_EQ(gTotalAllocLen, total);
}

// Every storage returns its blocks under the sizes it was allocated with.
TEST(SmallBlocks, StoragesReturnWhatTheyTook) {
  int total = gTotalAllocLen;
  {
    string s("abc");
    EXPECT_EQ(gTotalAllocLen, total + 20 + 5);
  }
  EXPECT_EQ(gTotalAllocLen, total);
  {
    const wchar_t w[] = {L'a', L'b', L'c'};
    string s;
    s.ConstructFromWString(w, 3);
    EXPECT_EQ(gTotalAllocLen, total + 20 + 9);
  }
  EXPECT_EQ(gTotalAllocLen, total);
  {
    string latin;
    latin.ConstructFromBuffer("\xE9\xE9", 2);
    latin.SetEncoding(0x201);
    int withSource = gTotalAllocLen;
    string out;
    out.AdoptReference(ConvertTextUnix(latin.Storage(), 0x201, kEncodingUTF8));
    EXPECT_EQ(out.Length(), 4);
    EXPECT_EQ(gTotalAllocLen, withSource + 20 + 4 * 2 + 6);
  }
  EXPECT_EQ(gTotalAllocLen, total);
}

struct PooledBase : SmallBlockObject {
  virtual ~PooledBase() {}
  int32_t a = 1;
};
struct PooledDerived : PooledBase {
  int32_t more[9] = {};
};
struct PooledLarge : SmallBlockObject {
  char bytes[300];
};

// Records on the small-block base come from the pool and go back under their own class's size,
// also when deleted through the base; one past the pooled sizes goes to the heap and back.
TEST(SmallBlocks, RecordsOnTheBaseUseThePool) {
  int total = gTotalAllocLen;
  PooledBase* base = new (std::nothrow) PooledDerived;
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(gTotalAllocLen, total + int(sizeof(PooledDerived)));
  EXPECT_EQ(sizeof(PooledBase), sizeof(void*) + 4);  // the empty base adds no byte
  delete base;
  EXPECT_EQ(gTotalAllocLen, total);
  PooledLarge* large = new (std::nothrow) PooledLarge;
  ASSERT_NE(large, nullptr);
  large->bytes[299] = 1;
  EXPECT_EQ(gTotalAllocLen, total);  // not counted: a heap block
  delete large;
  EXPECT_EQ(gTotalAllocLen, total);
}

// Another copy of the foundation (the host's, when this is ScriptEngine's) stood in by a chunk
// whose home is a record of the test's: what this copy frees there must reach that record.
struct OtherCopy {
  static OtherCopy* sCurrent;
  SmallBlockHome home;
  long liveStorages = 1;
  int released = 0;
  int releasedBytes = 0;
  char* chunk = nullptr;

  OtherCopy() : home{&home, &Release, &liveStorages} {
    sCurrent = this;
    void* p = nullptr;
    if (posix_memalign(&p, kAllocChunkSize, kAllocChunkSize) == 0) chunk = static_cast<char*>(p);
    const SmallBlockHome* h = &home;
    if (chunk) memcpy(chunk, &h, sizeof h);
  }
  ~OtherCopy() { free(chunk); }
  char* Block(int offset) { return chunk + kAllocChunkHeaderSize + offset; }
  static void Release(char*, int size) {
    sCurrent->released++;
    sCurrent->releasedBytes += size;
  }
};
OtherCopy* OtherCopy::sCurrent = nullptr;

TEST(SmallBlocks, ABlockGoesBackToTheCopyThatCarvedIt) {
  REQUIRE_LIVE_POOL();
  OtherCopy other;
  ASSERT_NE(other.chunk, nullptr);
  IsolatedClass isolate(4);
  int total = gTotalAllocLen;
  char* mine = OSalloclen(16, kMemFullDefault);
  EXPECT_EQ(SmallBlockHomeOf(mine), &gSmallBlockHome);
  EXPECT_EQ(SmallBlockHomeOf(other.Block(40)), &other.home);

  OSfreelen(other.Block(40), 16);
  EXPECT_EQ(other.released, 1);
  EXPECT_EQ(other.releasedBytes, 16);
  EXPECT_EQ(gAlloclentable[4], nullptr);   // not onto this copy's list
  EXPECT_EQ(gTotalAllocLen, total + 16);   // nor out of its total

  OSfreelen(mine, 16);
  EXPECT_EQ(gAlloclentable[4], mine);
  EXPECT_EQ(gTotalAllocLen, total);
  EXPECT_EQ(other.released, 1);
}

TEST(SmallBlocks, AStorageLeavesTheCountOfTheCopyThatMadeIt) {
  REQUIRE_LIVE_POOL();
  OtherCopy other;
  ASSERT_NE(other.chunk, nullptr);
  // A storage as the other copy makes it: header and buffer from its chunk, counted there.
  stringStorage* s = reinterpret_cast<stringStorage*>(other.Block(0));
  s->refCount = 1;
  s->buffer = other.Block(64);
  s->bufferSize = 4;
  s->length = 2;
  s->encoding = kEncodingASCII;
  memcpy(s->buffer, "\002ab", 4);
  long mine = stringStorage::LiveCount();
  stringStorage::Release(s);
  EXPECT_EQ(other.liveStorages, 0);
  EXPECT_EQ(stringStorage::LiveCount(), mine);
  EXPECT_EQ(other.released, 2);   // the buffer and the header
  EXPECT_EQ(other.releasedBytes, 4 + static_cast<int>(sizeof(stringStorage)));
}

}  // namespace
