// Compile speed through the real Compiler, in-process: the two generated program shapes the shared
// workload script times (many short methods; one long method), each at N and 4N lines. Prints lines
// per second at 4N and how the time grows from N to 4N; linear work grows about 4 times.
//
//   compile_speed [N]      (N defaults to 10000 lines for many methods, 2000 for one long method)
//   compile_speed FILE     compiles one program file, to profile or to time a program of one's own
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "codegen/compiler.h"
#include "compiler/model/Intrinsics.h"
#include "engine/VQScriptIntrinsics.h"

namespace {

// Repeats of one compile; the best time is quoted, since a shared machine only ever adds time.
constexpr int kRuns = 5;
// A quarter of the shared script's 16000-line method: at that length the method's own exception
// handler variable, laid out after all of its temporaries, lies beyond the frame offset that the
// handler block can encode, and the compile fails.
constexpr int kLongMethodLines = 2000;

std::string ManyMethods(int lines) {
  std::string text;
  char method[512];
  for (int i = 0; i < lines / 10; i++) {
    snprintf(method, sizeof method,
             "Function F%d(a As Integer) As Integer\nDim b As Integer\nb = a * 3 + %d\nIf b > 100 Then\n"
             "b = b - 7\nElse\nb = b + 1\nEnd If\nReturn b\nEnd Function\n",
             i, i);
    text += method;
  }
  return text + "Print Str(F0(1))\n";
}

std::string OneLongMethod(int lines) {
  std::string text = "Sub Work()\nDim b As Integer\n";
  char block[256];
  for (int i = 0; i < lines / 4; i++) {
    snprintf(block, sizeof block, "If b > %d Then\nb = b - 1\nEnd If\nb = b + 2\n", i);
    text += block;
  }
  return text + "Print Str(b)\nEnd Sub\nWork\n";
}

// Says the first error of a failing compile, so that a program the compiler refuses is seen as such.
class FirstError : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    if (!reported) fprintf(stderr, "error %d at line %d\n", int(error.Type()), int(error.Location().startLine));
    reported = true;
    return false;
  }
  bool reported = false;
};

double Seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Best wall time of compiling text with the engine's own prefix; negative when it fails.
double CompileTime(const std::string& text) {
  double best = -1;
  for (int run = 0; run < kRuns; run++) {
    Compiler compiler;
    compiler.linkNames = IntrinsicFunctionNames();
    compiler.target = kTargetIA32;
    ModuleDeclaration* prefix = MakeVqScriptRuntimeDeclarations();
    // Str is the host's, not the engine's: the runner declares it through its callbacks.
    const IRDataType none(NullType);
    prefix->AddMethod(MakeRuntimeMethodDeclaration(string("StringStr"), string("Str"), StringType, DoubleType,
                                                   none, none));
    compiler.SetPrefix(prefix);
    FirstError errors;
    compiler.SetDelegate(&errors);
    double start = Seconds();
    Ref<CodeModule> module = compiler.Compile(text.c_str());
    double took = Seconds() - start;
    if (!module) return -1;
    if (best < 0 || took < best) best = took;
  }
  return best;
}

bool Measure(const char* name, std::string (*program)(int), int lines) {
  double small = CompileTime(program(lines));
  double large = CompileTime(program(4 * lines));
  if (small < 0 || large < 0) {
    printf("%-16s does not compile\n", name);
    return false;
  }
  printf("%-16s %6d lines %8.4f s, %6d lines %8.4f s: %10.0f lines/s, growth %.2f\n", name, lines, small,
         4 * lines, large, 4 * lines / large, large / small);
  return true;
}

bool MeasureFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) {
    fprintf(stderr, "%s: cannot be read\n", path);
    return false;
  }
  std::string text;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  fclose(file);
  double took = CompileTime(text);
  if (took < 0) return false;
  printf("%s %8.4f s\n", path, took);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && atoi(argv[1]) <= 0) return MeasureFile(argv[1]) ? 0 : 1;
  int scale = argc > 1 ? atoi(argv[1]) : 0;
  bool ok = Measure("many_methods", ManyMethods, scale > 0 ? scale : 10000);
  ok = Measure("one_long_method", OneLongMethod, scale > 0 ? scale : kLongMethodLines) && ok;
  return ok ? 0 : 1;
}
