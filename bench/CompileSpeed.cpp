// Compile speed through the real Compiler, in-process: the two generated program shapes the shared
// workload script times (many short methods; one long method) and the shapes that once grew with
// the square of their size (inheritance chains, GoTo labels, chains of properties, calls and
// operators, nested calls through plain parameters and through a ParamArray, long sums), each at
// N and 4N units. Prints units per second at 4N and how the time and the peak memory of a compile
// grow from N to 4N (the memory measured in a fresh process of its own, less what a one-line
// program takes); linear work grows about 4 times.
//
//   compile_speed [--check] [N]   (N defaults to a size per shape; --check fails on a growth
//                                  past kLinearGrowthLimit)
//   compile_speed FILE     compiles one program file, to profile or to time a program of one's own
//   compile_speed --peak SHAPE N   the kilobytes one compile of the shape at N adds to the peak
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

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

// A chain of classes, each inheriting the one before.
std::string ClassChain(int classes) {
  std::string text = "Class C0\nEnd Class\n";
  for (int i = 1; i < classes; i++)
    text += "Class C" + std::to_string(i) + "\nInherits C" + std::to_string(i - 1) + "\nEnd Class\n";
  return text + "Dim o As C" + std::to_string(classes - 1) + "\no = New C" + std::to_string(classes - 1) +
         "\nPrint Str(1)\n";
}

// One method with a GoTo label on every other line, each jumping to the next.
std::string ManyLabels(int labels) {
  std::string text = "Sub Work()\n";
  for (int i = 0; i < labels; i++)
    text += "GoTo L" + std::to_string(i) + "\nL" + std::to_string(i) + ":\n";
  return text + "Print Str(1)\nEnd Sub\nWork\n";
}

// o.nxt.nxt... one property step after another in one expression, on a local (a global's every
// use is an import, and main would meet the import limit first).
std::string PropertyChain(int steps) {
  std::string text = "Class Node\nDim nxt As Node\nDim v As Integer\nEnd Class\nSub Work()\nDim o As Node\n"
                     "o = New Node\no.nxt = o\nPrint Str(o";
  for (int i = 0; i < steps; i++) text += ".nxt";
  return text + ".v)\nEnd Sub\nWork\n";
}

// o.Again.Again... one call without arguments after another in one expression, on a local.
std::string CallChain(int steps) {
  std::string text = "Class Node\nFunction Again() As Node\nReturn Me\nEnd Function\nDim v As Integer\nEnd Class\n"
                     "Sub Work()\nDim o As Node\no = New Node\nPrint Str(o";
  for (int i = 0; i < steps; i++) text += ".Again";
  return text + ".v)\nEnd Sub\nWork\n";
}

// Calls with arguments, one after another in one expression, on a local: o.M(1).M(1)...
std::string ArgumentCallChain(int steps) {
  std::string text = "Class Node\nFunction M(k As Integer) As Node\nReturn Me\nEnd Function\nDim v As Integer\n"
                     "End Class\nSub Work()\nDim o As Node\no = New Node\nPrint Str(o";
  for (int i = 0; i < steps; i++) text += ".M(1)";
  return text + ".v)\nEnd Sub\nWork\n";
}

// Calls, properties and elements of array properties mixed: o.M(1).nxt.a(0).Again.M(2)...
std::string MixedChain(int steps) {
  std::string text = "Class Node\nFunction M(k As Integer) As Node\nReturn Me\nEnd Function\n"
                     "Function Again() As Node\nReturn Me\nEnd Function\nDim nxt As Node\nDim a(1) As Node\n"
                     "Dim v As Integer\nEnd Class\nSub Work()\nDim o As Node\no = New Node\no.nxt = o\n"
                     "o.a(0) = o\nPrint Str(o";
  static const char* const kSteps[] = {".M(1)", ".nxt", ".a(0)", ".Again", ".M(2)"};
  for (int i = 0; i < steps; i++) text += kSteps[i % 5];
  return text + ".v)\nEnd Sub\nWork\n";
}

// New Node(1).M(1).M(1)...: a chain on a new object, through a constructor with an argument.
std::string NewChain(int steps) {
  std::string text = "Class Node\nSub Constructor(k As Integer)\nEnd Sub\nFunction M(k As Integer) As Node\n"
                     "Return Me\nEnd Function\nDim v As Integer\nEnd Class\nSub Work()\nPrint Str(New Node(1)";
  for (int i = 0; i < steps; i++) text += ".M(1)";
  return text + ".v)\nEnd Sub\nWork\n";
}

// s.Mid(1).Mid(1)...: an extension method with an argument on a String, one after another.
std::string StringChain(int steps) {
  std::string text = "Function Mid(Extends s As String, k As Integer) As String\nReturn s\nEnd Function\n"
                     "Sub Work()\nDim s As String\ns = \"a\"\nPrint s";
  for (int i = 0; i < steps; i++) text += ".Mid(1)";
  return text + "\nEnd Sub\nWork\n";
}

// Calls nested in the arguments of calls, of a method and of a global: o.M(o.M(...o...)) and
// F(F(...1...)), on a local.
std::string NestedCalls(int depth) {
  std::string text = "Class Node\nFunction M(k As Node) As Node\nReturn k\nEnd Function\nDim v As Integer\nEnd Class\n"
                     "Function F(k As Integer) As Integer\nReturn k\nEnd Function\n"
                     "Sub Work()\nDim o As Node\no = New Node\nPrint Str(";
  for (int i = 0; i < depth / 2; i++) text += "o.M(";
  text += "o";
  for (int i = 0; i < depth / 2; i++) text += ")";
  text += ".v)\nPrint Str(";
  for (int i = 0; i < depth / 2; i++) text += "F(";
  text += "1";
  for (int i = 0; i < depth / 2; i++) text += ")";
  return text + ")\nEnd Sub\nWork\n";
}

// The same nest through a ParamArray: F(1, F(1, ...1...)).
std::string NestedParamArray(int depth) {
  std::string text = "Function F(k As Integer, ParamArray r As Integer) As Integer\nReturn k + r(0)\nEnd Function\n"
                     "Sub Work()\nPrint Str(";
  for (int i = 0; i < depth; i++) text += "F(1, ";
  text += "1";
  for (int i = 0; i < depth; i++) text += ")";
  return text + ")\nEnd Sub\nWork\n";
}

// An operator method on each step, both ways: o + o + ... and o + (o + (...)).
std::string OperatorChain(int terms) {
  std::string text = "Class Node\nFunction Operator_Add(k As Node) As Node\nReturn Me\nEnd Function\nEnd Class\n"
                     "Sub Work()\nDim o, r As Node\no = New Node\nr = o";
  for (int i = 0; i < terms / 2; i++) text += " + o";
  text += "\nr = ";
  for (int i = 0; i < terms / 2; i++) text += "o + (";
  text += "o";
  for (int i = 0; i < terms / 2; i++) text += ")";
  return text + "\nEnd Sub\nWork\n";
}

// y + y + ... over an Integer local: one long expression.
std::string IntegerChain(int terms) {
  std::string text = "Sub Work()\nDim x, y As Integer\ny = 1\nx = y";
  for (int i = 1; i < terms; i++) text += " + y";
  return text + "\nPrint Str(x)\nEnd Sub\nWork\n";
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

// One compile of text with the engine's own prefix: its wall time, negative when it fails.
double CompileOnce(const std::string& text) {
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
  return module ? took : -1;
}

// Best wall time of compiling text; negative when it fails.
double CompileTime(const std::string& text) {
  double best = -1;
  for (int run = 0; run < kRuns; run++) {
    double took = CompileOnce(text);
    if (took < 0) return -1;
    if (best < 0 || took < best) best = took;
  }
  return best;
}

// The resident memory of this process now, from /proc, in kilobytes; negative when unknown.
long ResidentKilobytes() {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  long kilobytes = -1;
  char line[256];
  while (kilobytes < 0 && fgets(line, sizeof line, status)) sscanf(line, "VmRSS: %ld", &kilobytes);
  fclose(status);
  return kilobytes;
}

// What one compile of text adds to the peak resident memory of this process, in kilobytes;
// negative when it fails. Meant for a fresh process, which holds no memory an earlier compile freed
// and the next would take again.
long PeakGrowth(const std::string& text) {
  long before = ResidentKilobytes();
  if (before < 0 || CompileOnce(text) < 0) return -1;
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss - before;  // Linux counts it in kilobytes
}

struct Shape {
  const char* name;
  std::string (*program)(int);
  int units;  // N, unless the command line gives one
};

// The two shapes the shared workload script times, then the shapes that once grew with the square
// of their size.
const Shape kShapes[] = {
    {"many_methods", ManyMethods, 10000},
    {"one_long_method", OneLongMethod, kLongMethodLines},
    {"class_chain", ClassChain, 5000},
    {"goto_labels", ManyLabels, 10000},
    {"property_chain", PropertyChain, 1000},
    {"call_chain", CallChain, 500},
    {"arg_call_chain", ArgumentCallChain, 500},
    {"mixed_chain", MixedChain, 500},
    {"new_chain", NewChain, 500},
    {"string_chain", StringChain, 500},
    {"nested_calls", NestedCalls, 1000},
    {"paramarray_nest", NestedParamArray, 500},
    {"operator_chain", OperatorChain, 1000},
    {"integer_chain", IntegerChain, 25000},
};

// What every compile takes whatever its program (the prefix's declarations, the first blocks of
// each pool): a peak less this is the program's own.
std::string Baseline(int) { return "Print Str(1)\n"; }
const Shape kBaseline = {"baseline", Baseline, 0};

Shape const* FindShape(const char* name) {
  if (std::string(kBaseline.name) == name) return &kBaseline;
  for (Shape const& shape : kShapes)
    if (std::string(shape.name) == name) return &shape;
  return nullptr;
}

// This program's own path, to run a compile in a fresh process of its own.
std::string sSelf;
// The baseline's peak, in kilobytes.
long sBaselineKilobytes = 0;

// The peak memory one compile of the shape adds, measured in a fresh process (compile_speed --peak);
// negative when it fails.
long PeakKilobytes(Shape const& shape, int units) {
  std::string command = "'" + sSelf + "' --peak " + shape.name + " " + std::to_string(units);
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  long kilobytes = -1;
  if (fscanf(child, "%ld", &kilobytes) != 1) kilobytes = -1;
  if (pclose(child) != 0) return -1;
  return kilobytes;
}

// The part of that peak the program itself takes, never below 0; negative when it fails.
long MemoryKilobytes(Shape const& shape, int units) {
  long kilobytes = PeakKilobytes(shape, units);
  if (kilobytes < 0) return -1;
  return kilobytes > sBaselineKilobytes ? kilobytes - sBaselineKilobytes : 0;
}

// Linear work grows about 4 times from N to 4N, up to 8 on a busy machine with the caches a larger
// program misses; work quadratic in the program grows 16 times. With --check a growth past this,
// in time or in memory, fails the run.
constexpr double kLinearGrowthLimit = 10.0;
// Below a megabyte a peak is more the allocator's and the page size's than the program's.
constexpr long kMemoryFloorKilobytes = 1024;

double MemoryGrowth(long small, long large) {
  return double(large > kMemoryFloorKilobytes ? large : kMemoryFloorKilobytes) /
         double(small > kMemoryFloorKilobytes ? small : kMemoryFloorKilobytes);
}

bool Measure(Shape const& shape, int scale, bool check) {
  int lines = scale > 0 ? scale : shape.units;
  double small = CompileTime(shape.program(lines));
  double large = CompileTime(shape.program(4 * lines));
  long smallMemory = small < 0 ? -1 : MemoryKilobytes(shape, lines);
  long largeMemory = large < 0 ? -1 : MemoryKilobytes(shape, 4 * lines);
  if (small < 0 || large < 0 || smallMemory < 0 || largeMemory < 0) {
    printf("%-16s does not compile\n", shape.name);
    return false;
  }
  double growth = large / small;
  double memoryGrowth = MemoryGrowth(smallMemory, largeMemory);
  printf("%-16s %6d units %8.4f s %7.1f MB, %6d units %8.4f s %7.1f MB: %10.0f units/s, growth %.2f, "
         "memory %.2f\n",
         shape.name, lines, small, smallMemory / 1024.0, 4 * lines, large, largeMemory / 1024.0, 4 * lines / large,
         growth, memoryGrowth);
  if (check && (growth > kLinearGrowthLimit || memoryGrowth > kLinearGrowthLimit)) {
    printf("%-16s grows faster than its program\n", shape.name);
    return false;
  }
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
  if (argc == 4 && std::string(argv[1]) == "--peak") {
    // The child of PeakKilobytes: one compile, and the kilobytes it added.
    Shape const* shape = FindShape(argv[2]);
    long kilobytes = shape ? PeakGrowth(shape->program(atoi(argv[3]))) : -1;
    if (kilobytes < 0) return 1;
    printf("%ld\n", kilobytes);
    return 0;
  }
  bool check = argc > 1 && std::string(argv[1]) == "--check";
  if (check) {
    argc--;
    argv++;
  }
  if (argc > 1 && atoi(argv[1]) <= 0) return MeasureFile(argv[1]) ? 0 : 1;
  int scale = argc > 1 ? atoi(argv[1]) : 0;
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    fprintf(stderr, "compile_speed: cannot find its own program\n");
    return 1;
  }
  sSelf.assign(self, length);
  sBaselineKilobytes = PeakKilobytes(kBaseline, 0);
  if (sBaselineKilobytes < 0) {
    fprintf(stderr, "compile_speed: the peak memory of a compile cannot be measured\n");
    return 1;
  }
  bool ok = true;
  for (Shape const& shape : kShapes) ok = Measure(shape, scale, check) && ok;
  return ok ? 0 : 1;
}
