#pragma once

// Hand-built three-address code for the back-end tests: operands, one frame table, lines, and the
// generation itself through CGIA32 with a delegate that records errors.

#include "codegen/CGIA32.h"
#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/InterRep.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class RecordingDelegate : public CompilerDelegate {
 public:
  bool CompilerBackendProgress(int done, int total) override {
    progressCalls.push_back(done);
    lastTotal = total;
    return abortAtCall >= 0 && int(progressCalls.size()) - 1 == abortAtCall;
  }
  bool CompilerError(CompileError error) override {
    errors.push_back(error.Type());
    errorLines.push_back(error.Location().startLine);
    return false;
  }
  std::vector<int> errors;
  std::vector<int> errorLines;
  std::vector<int> progressCalls;
  int lastTotal = -1;
  int abortAtCall = -1;
};

class TacBuilder {
 public:
  TacBuilder() {
    InitParserGlobals(nullptr);  // the shared operands nilTacAddr, gTacZero, ...
    tables.BindNewObject(new SymbolTableList);
    Ref<SymbolTable> global;
    global.BindNewObject(new SymbolTable);
    global->SetStorageClass(StaticStorage);
    tables->AddTable(global);
    frame.BindNewObject(new SymbolTable);
    frame->SetStorageClass(LocalStorage);
    frameNumber = long(tables->AddTable(frame));
  }

  // Constants.
  TacAddr const* I(long v) { return Keep(new ConstAddr(v)); }
  TacAddr const* Typed(long v, SimpleDataType t) {
    ConstAddr* c = new ConstAddr(v);
    c->type = IRDataType(t);
    return Keep(c);
  }
  TacAddr const* B(bool v) { return Typed(v ? 1 : 0, BooleanType); }
  TacAddr const* D(double v) { return Keep(new ConstAddr(IRValue::Double(v), IRDataType(DoubleType))); }
  TacAddr const* F(float v) { return Keep(new ConstAddr(IRValue::Single(v), IRDataType(SingleType))); }
  TacAddr const* Str(const char* text) { return Keep(new ConstAddr(string(text))); }
  TacAddr const* Nil() { return nilTacAddr; }

  // A new local of the frame table, laid out after the previous ones.
  TacAddr const* Local(SimpleDataType t) {
    SymbolID id = frame->Store(string(("l" + std::to_string(localCount++)).c_str()), IRDataType(t));
    return id.GetAddr();
  }
  // A compiler temporary of the frame table: a local the user never sees.
  TacAddr const* Temp(SimpleDataType t) {
    SymbolID id = frame->Store(string(("t" + std::to_string(localCount++)).c_str()), IRDataType(t));
    id.SetUserVisible(false);
    return id.GetAddr();
  }
  TacAddr const* Global(SimpleDataType t, const char* linkName) {
    return Keep(new SymbolAddr(StaticStorage, IRDataType(t), string(linkName), 0));
  }
  TacAddr const* Field(SimpleDataType t, unsigned offset) {
    return Keep(new SymbolAddr(ObjectStorage, IRDataType(t), string("field"), offset));
  }

  void Line(TacOpcode op, TacAddr const* a = nullptr, TacAddr const* b = nullptr,
            TacAddr const* c = nullptr) {
    block.AddLine(op, a ? a : nilTacAddr, b ? b : nilTacAddr, c ? c : nilTacAddr, long(lineNumber++));
  }

  // Label "name"; Symbols of the frame table.
  void BeginMethod(const char* name) {
    Line(Label, Str(name));
    Line(Symbols, I(frameNumber));
  }

  Ref<CodeModule> Generate() {
    CGIA32 generator;
    EXPECT_TRUE(generator.Configure(CGIA32Options(), IntrinsicFunctionNames()));
    generator.SetDelegate(&delegate);
    return generator.Generate(&block, tables);
  }

  TacBlock block;
  Ref<SymbolTableList> tables;
  Ref<SymbolTable> frame;
  long frameNumber = 0;
  RecordingDelegate delegate;

 private:
  TacAddr const* Keep(ConstAddr* c) {
    constants.emplace_back(c);
    return c;
  }
  TacAddr const* Keep(SymbolAddr* s) {
    symbols.emplace_back(s);
    return s;
  }
  std::vector<std::unique_ptr<ConstAddr>> constants;
  std::vector<std::unique_ptr<SymbolAddr>> symbols;
  int localCount = 0;
  int lineNumber = 0;
};

// The bytes of a function block as "55 8B EC ...".
inline std::string Hex(Ref<FunctionBlock> f, unsigned from = 0, unsigned count = ~0u) {
  std::string s;
  char buf[4];
  for (unsigned i = from; i < f->Length() && i - from < count; ++i) {
    std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", unsigned(uint8_t(f->Buffer()[i])));
    s += buf;
  }
  return s;
}
