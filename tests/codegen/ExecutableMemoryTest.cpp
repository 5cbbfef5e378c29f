// Executable memory is writable or executable, never both: read from the process's own mappings.
#include "codegen/ExecutableMemory.h"

#include <gtest/gtest.h>

#include "tests/support/MappingPermissions.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(ExecutableMemory, WritableThenExecutableNeverBoth) {
  ExecutableMemory m;
  EXPECT_FALSE(m.Reserve(0));
  EXPECT_FALSE(m.MakeExecutable());

  ASSERT_TRUE(m.Reserve(6));
  EXPECT_GE(m.Size(), 6ul);
  EXPECT_FALSE(m.IsExecutable());
  EXPECT_EQ("rw-p", MappingPermissions(m.Address()));

  const unsigned char code[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};  // mov eax,42; ret
  std::memcpy(m.Address(), code, sizeof code);
  ASSERT_TRUE(m.MakeExecutable());
  EXPECT_TRUE(m.IsExecutable());
  EXPECT_EQ("r-xp", MappingPermissions(m.Address()));
  EXPECT_EQ(42, reinterpret_cast<int (*)()>(m.Address())());
}

TEST(ExecutableMemory, LoadCopiesAndSealsAndReserveReplaces) {
  ExecutableMemory m;
  const unsigned char code[] = {0x8B, 0x44, 0x24, 0x04, 0x40, 0xC3};  // mov eax,[esp+4]; inc eax; ret
  ASSERT_TRUE(m.Load(code, sizeof code));
  EXPECT_EQ("r-xp", MappingPermissions(m.Address()));
  EXPECT_EQ(8, reinterpret_cast<int (*)(int)>(m.Address())(7));

  char* old = m.Address();
  ASSERT_TRUE(m.Reserve(100000));  // the old mapping goes; the new one is writable again
  EXPECT_FALSE(m.IsExecutable());
  EXPECT_EQ("rw-p", MappingPermissions(m.Address()));
  bool reused = old >= m.Address() && old < m.Address() + m.Size();
  if (!reused) {
    EXPECT_EQ("", MappingPermissions(old));
  }
}

}  // namespace
