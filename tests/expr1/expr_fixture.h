// A compile context with a module, an open local scope and a recording delegate, and helpers to
// make operands, declarations and readable dumps for the expression compiler's tests.
#ifndef VQ_TESTS_EXPR1_EXPR_FIXTURE_H
#define VQ_TESTS_EXPR1_EXPR_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SrcContext.h"

inline std::string Std(string const& s) { return std::string(s.CString(), s.Length()); }

class RecordingDelegate : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    codes.push_back(error.Type());
    lines.push_back(error.Location().startLine);
    std::vector<std::string> p;
    for (unsigned int i = 0; i < error.Params().size(); ++i) p.push_back(Std(error.Params()[i]));
    params.push_back(p);
    return false;
  }
  std::vector<int> codes;
  std::vector<int> lines;
  std::vector<std::vector<std::string> > params;
};

struct Param {
  IRDataType type;
  ParameterDeclaration::Mode mode;
  long defaultValue;
  ParameterModifier modifier;
};
Param P(IRDataType type);
Param Optional(IRDataType type, long defaultValue);
Param Fixed(IRDataType type, long defaultValue);
Param ParamArray(IRDataType elementType);

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A local variable or parameter of the open scope, as lookup finds it.
  Ref<SemBase> Local(const char* name, IRDataType type);
  Ref<SemBase> Int(long v, int line = 1);
  Ref<SemBase> Dbl(double v, int line = 1);
  Ref<SemBase> Sgl(float v, int line = 1);
  Ref<SemBase> Str(const char* text, int line = 1);
  Ref<SemBase> Utf8(const char* text, int line = 1);  // as the lexer labels literals
  Ref<SemBase> Bool(bool v, int line = 1);
  Ref<SemBase> Color(long v, int line = 1);
  Ref<SemBase> Nil();
  Ref<SemBase> Ident(const char* name, int line = 2);
  Ref<SemBase> List(std::vector<Ref<SemBase> > items);

  ClassDeclaration* AddClass(const char* name, ClassDeclaration* parent = nullptr, ModuleDeclaration* in = nullptr);
  // A class's record retriever, as the pre-scan gives every class.
  void AddRetriever(ClassDeclaration* cls);
  FunctionDeclaration* Method(const char* base, IRDataType result, std::vector<Param> params);
  ConstantDeclaration* Constant(const char* name, long value);
  // Holds a lock on a declaration until the test ends, whether or not an owner takes it.
  void Keep(LockableDeclarationItem* item) {
    item->Lock();
    kept.push_back(item);
  }

  // The code of a value, temporaries renamed t1, t2, ... in order of appearance.
  std::string Dump(Ref<SemBase> code);
  // An expected dump with its temporaries t<n> renumbered in order of appearance, as Dump does.
  static std::string Canon(std::string const& expected);
  // The operand of a value, renamed as in the dump just made.
  std::string Operand(Ref<SemBase> value);
  static void SetCurrentLineForTest(int line);
  std::vector<int> Errors() const { return delegate.codes; }

  SrcContext* context = nullptr;
  RecordingDelegate delegate;
  ModuleDeclaration* module = nullptr;
  std::vector<std::string> tempNames;
  std::vector<LockableDeclarationItem*> kept;
};

#endif
