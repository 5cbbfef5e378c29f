// The pre-scan on text it was not written for: every prefix of the seed texts, random token soup
// and a long inheritance chain. It must end, and what it built must free cleanly.
#include "tests/miner/miner_fixture.h"
#include "tests/miner/miner_seeds.h"

#include <stdint.h>

#include <random>
#include <string>

namespace {

void ScanAndFree(const std::string& text) {
  bool flag = false;
  ModuleDeclaration* module = ExtractDeclarations(text.c_str(), flag, nullptr);
  module->Lock();
  module->Unlock();
}

}  // namespace

TEST_F(MinerTest, EveryPrefixOfTheSeedsScans) {
  for (const char* seed : kMinerSeeds) {
    std::string text(seed);
    for (size_t n = 0; n <= text.size(); ++n) ScanAndFree(text.substr(0, n));
  }
}

// A cut inside the class, from its keyword to its End line, leaves a block open.
TEST_F(MinerTest, CutsInsideABlockSetTheFlag) {
  const std::string whole = "Class C\n  Sub F()\n  End Sub\nEnd Class";
  const std::string text = whole + "\n";
  for (size_t n = 0; n <= text.size(); ++n) {
    SCOPED_TRACE(text.substr(0, n));
    errorFlag = false;
    Scan(text.substr(0, n).c_str());
    EXPECT_EQ(errorFlag, n >= 5 && n < whole.size());  // "C" to "Clas" are names, not blocks
    root->Lock();
    root->Unlock();
    root = nullptr;
  }
}

TEST_F(MinerTest, RandomTokenSoupScans) {
  static const char* const kFragments[] = {
      "Class ", "End ", "Sub ", "Function ", "Module ", "Interface ", "Inherits ", "Implements ",
      "Private ", "Public ", "Protected ", "Dim ", "Const ", "Declare ", "Lib ", "Alias ", "New ",
      "Event ", "Handles ", "As ", "Integer ", "Double ", "String ", "Object ", "ByRef ", "ParamArray ",
      "Assigns ", "Extends ", "Optional ", "Not ", "Nil ", "True ", "A ", "B ", "C ", "x ", "(", ")",
      ",", "=", "-", "\n", "\n", "\n", "_", "\"s\"", "\"open", "5", "1e400", "&cFF", "'c\n", "#if ",
      "\\\"esc", ".", "\r\n",
  };
  std::mt19937 random(20261229);
  const size_t kFragmentCount = sizeof kFragments / sizeof kFragments[0];
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) text += kFragments[random() % kFragmentCount];
    ScanAndFree(text);
  }
}

// A chain written child first is finished parents first without a stack frame per generation.
// Events carry the numbering (their slots follow the parent's) without being copied, so the chain
// stays linear in size.
TEST_F(MinerTest, LongInheritanceChainIsNumbered) {
  const int kClasses = 20000;
  std::string text;
  for (int i = 0; i < kClasses; ++i) {
    text += "Class C" + std::to_string(i);
    if (i + 1 < kClasses) text += "\n Inherits C" + std::to_string(i + 1);
    text += "\n New Event E" + std::to_string(i) + "()\nEnd Class\n";
  }
  ModuleDeclaration* module = Scan(text.c_str());
  ClassDeclaration* first = Class(module, "C0");
  ClassDeclaration* last = Class(module, ("C" + std::to_string(kClasses - 1)).c_str());
  EXPECT_EQ(last->GetEventTableSlotCount(), 1u);
  EXPECT_EQ(first->GetEventTableSlotCount(), static_cast<unsigned int>(kClasses));
  EXPECT_EQ(first->GetEvent(0)->GetDispatchID(), kClasses - 1);
  EXPECT_EQ(Class(module, "C1")->GetParent(), Class(module, "C2"));
  EXPECT_FALSE(errorFlag);
}
