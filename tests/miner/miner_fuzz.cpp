// Fuzz target for the pre-scan. Built with clang and VQ_FUZZ=ON it is a libFuzzer target; otherwise
// main() mutates the seed texts at random: miner_fuzz [iterations [seed]].
//
// Each input is scanned into a fresh module, which must then free cleanly; the single-declaration
// entries read the same input too.
#include "compiler/frontend/Miner.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/SrcContext.h"
#include "tests/miner/miner_seeds.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>

namespace {

void ScanOne(const std::string& text) {
  bool flag = false;
  ModuleDeclaration* module = ExtractDeclarations(text.c_str(), flag, nullptr);
  module->Lock();
  module->Unlock();
  FunctionDeclaration* method = ExtractMethodDeclaration(string(text.c_str()), nullptr);
  if (method) {
    method->Lock();
    method->Unlock();
  }
  PropertyDeclaration* property = ExtractPropertyDeclaration(string(text.c_str()));
  if (property) {
    property->Lock();
    property->Unlock();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SrcContext* context = new SrcContext;
  InitParserGlobals(context);
  ScanOne(std::string(reinterpret_cast<const char*>(data), size).c_str());  // up to a NUL inside
  PointLexerAt("");
  yylval = Ref<SemBase>();
  delete context;
  return 0;
}

#ifndef VQ_LIBFUZZER
// Mutations keep most of a seed so the scans get deep: bytes replaced, dropped, doubled, and
// lines of other seeds spliced in.
int main(int argc, char** argv) {
  long iterations = argc > 1 ? atol(argv[1]) : 100000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(atol(argv[2])) : 1;
  std::mt19937 random(seed);
  const size_t kSeedCount = sizeof kMinerSeeds / sizeof kMinerSeeds[0];
  static const char kBytes[] = "\n\r \t_\"'()=,-.#&\\ACEISabcdenrsx0159";
  for (long i = 0; i < iterations; ++i) {
    std::string text = kMinerSeeds[random() % kSeedCount];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = kBytes[random() % (sizeof kBytes - 1)]; break;
        case 1: text.erase(at, 1 + random() % 8); break;
        case 2: text.insert(at, text.substr(at, random() % 16)); break;
        default: {
          const std::string other = kMinerSeeds[random() % kSeedCount];
          size_t from = random() % other.size();
          text.insert(at, other.substr(from, random() % 40));
        }
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  printf("miner fuzz: %ld inputs\n", iterations);
  return 0;
}
#endif
