// Fuzz target for the lexer. Built with clang and VQ_FUZZ=ON it is a libFuzzer target; otherwise
// main() feeds it random texts: lexer_fuzz [iterations [seed]].
//
// Each input is scanned to its end, and at every token the state is copied and the same stretch
// read again, which must give the same codes; the conditional skip and SkipToEndOfMethod then run
// over the same text.
#include "compiler/frontend/ConditionalCompilation.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/SrcContext.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "lexer fuzz: %s\n", what);
  abort();
}

void Scan(const std::string& text) {
  InitLexer(text.c_str());
  size_t tokens = 0;
  for (;;) {
    LexerState mark = sState;
    int code = GetToken();
    int next = GetToken();
    sState = mark;
    Check(GetToken() == code, "a copied state reads another token");
    Check(GetToken() == next, "a copied state reads another second token");
    sState = mark;
    GetToken();
    if (code == kEndOfText) break;
    Check(code >= 1 && code <= Token::CONTINUE, "a code outside the token range");
    Check(++tokens <= text.size(), "more tokens than bytes");
  }
  Check(GetToken() == kEndOfText, "the end of the text does not repeat");
  InitLexer(text.c_str());
  SkipToEndOfMethod();
  InitLexer(text.c_str());
  SkipConditionallyCompiledLines(false);
  InitLexer(text.c_str());
  SkipConditionallyCompiledLines(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SrcContext* context = new SrcContext;
  InitParserGlobals(context);
  Scan(std::string(reinterpret_cast<const char*>(data), size).c_str());  // up to a NUL inside
  InitLexer("");
  yylval = Ref<SemBase>();
  delete context;
  return 0;
}

#ifndef VQ_LIBFUZZER
int main(int argc, char** argv) {
  long iterations = argc > 1 ? atol(argv[1]) : 100000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(atol(argv[2])) : 1;
  std::mt19937 random(seed);
  const char kSpecial[] = "\"\\_'/.&#=()\r\n \tEeHhOoBbCcx0123456789RrMm";
  std::string text;
  for (long i = 0; i < iterations; ++i) {
    text.clear();
    size_t length = random() % 400;
    for (size_t k = 0; k < length; ++k)
      text += static_cast<char>(i % 2 ? kSpecial[random() % (sizeof kSpecial - 1)] : 1 + random() % 255);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  printf("%ld inputs, seed %u: no fault\n", iterations, seed);
  return 0;
}
#endif
