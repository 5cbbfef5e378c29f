#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/model/SemBase.h"
#include "tests/model/model_fixture.h"

namespace {

using SemBaseTest = ContextTest;

Ref<SemBase> Ident(const char* name) { return SemIdentifier::New(string(name)); }

TEST_F(SemBaseTest, ValuesTakeTheCurrentLine) {
  SetCurrentLine(9);
  Ref<SemBase> empty = SemBase::New();
  EXPECT_EQ(empty->Location().startLine, 9);
  EXPECT_EQ(empty->Location().endLine, 9);
  EXPECT_EQ(empty->Location().startCol, -1);
  EXPECT_EQ(empty->Location().endCol, -1);
  EXPECT_EQ(Std(empty->toString()), "<null>");
  EXPECT_EQ(empty->GetAddr(), nilTacAddr);
  EXPECT_TRUE(empty->GetType().Null());
  EXPECT_EQ(empty->GetValue().GetSInt32(), 0);

  Ref<SemBase> at = SemIdentifier::New(string("x"), SourceLocation(2, 1, 2, 3));
  EXPECT_EQ(at->Location().startCol, 1);
  EXPECT_EQ(SemValue::New(gTacOne, nullptr)->Location().startLine, 9);
}

TEST_F(SemBaseTest, UnsupportedOperationsAreSilentAndEmpty) {
  Ref<SemBase> empty = SemBase::New();
  EXPECT_FALSE(empty->Clone());
  EXPECT_FALSE(empty->NewTemp(IRDataType(IntegerType), nullptr));
  EXPECT_EQ(empty->Temporaries(), nullptr);
  EXPECT_EQ(empty->Code(), nullptr);
  EXPECT_FALSE(empty->GetContents());
  empty->Append(Ident("x"));
  empty->AddLine(Noop, nilTacAddr, nilTacAddr, nilTacAddr);
  empty->SetType(IRDataType(IntegerType));
  EXPECT_TRUE(empty->GetType().Null());
  EXPECT_EQ(context->currentSymbolTable->CountEntries(), 0u);
  EXPECT_FALSE(context->failed);
}

TEST_F(SemBaseTest, Kinds) {
  Ref<SemBase> id = Ident("Total");
  EXPECT_TRUE(id->IsIdentifier());
  EXPECT_FALSE(id->IsSymbol());
  EXPECT_EQ(Std(id->toString()), "Total");
  id->SetType(IRDataType(DoubleType));
  EXPECT_EQ(id->GetType().GetMainType(), DoubleType);
  Ref<SemBase> clone = id->Clone();
  EXPECT_EQ(Std(clone->toString()), "Total");
  EXPECT_TRUE(clone->GetType().Null());  // an identifier's clone drops its type

  Ref<SemBase> constant = SemValue::New(context->GetLiteral(string("hi")), nullptr);
  EXPECT_TRUE(constant->IsConstant());
  EXPECT_FALSE(constant->IsSymbol());
  EXPECT_EQ(Std(constant->toString()), "\"hi\"");
  constant->SetType(IRDataType(IntegerType));  // prohibited: stays String
  EXPECT_EQ(constant->GetType().GetMainType(), StringType);
  EXPECT_EQ(Std(constant->GetValue().text), "hi");

  SymbolID x = context->currentSymbolTable->Store(string("x"), IRDataType(IntegerType));
  Ref<SemBase> symbol = SemValue::New(x.GetAddr(), nullptr);
  EXPECT_TRUE(symbol->IsSymbol());
  EXPECT_EQ(Std(symbol->toString()).rfind("Symbol", 0), 0u);
  EXPECT_EQ(symbol->Clone()->GetAddr(), x.GetAddr());

  Ref<SemBase> list = ConcatList(Ident("a"), Ident("b"));
  list->SetType(IRDataType(StringType));
  EXPECT_EQ(list->GetContents()->GetType().GetMainType(), StringType);
  EXPECT_EQ(list->GetContents()->GetNext()->GetType().GetMainType(), StringType);
}

TEST_F(SemBaseTest, CodeWithAndWithoutResult) {
  Ref<SemBase> none = SemCode::New(IRDataType(), nullptr);
  EXPECT_EQ(none->GetAddr(), nilTacAddr);
  EXPECT_TRUE(none->GetType().Null());
  EXPECT_EQ(none->Temporaries()->size(), 0u);
  EXPECT_EQ(Std(none->toString()), "<code>");

  NewSymTable(LocalStorage, string(""));
  context->currentSymbolTable->Store(string("before"), IRDataType(DoubleType));
  Ref<SemBase> code = SemCode::New(IRDataType(IntegerType), nullptr);
  ASSERT_EQ(code->Temporaries()->size(), 1u);
  SymbolID temp = (*code->Temporaries())[0];
  EXPECT_TRUE(context->currentSymbolTable->Contains(temp));
  EXPECT_FALSE(temp.UserVisible());
  EXPECT_EQ(temp.StorageOffset(), 8u);
  EXPECT_EQ(Std(temp.Name()).size(), 8u);
  EXPECT_EQ(code->GetType().GetMainType(), IntegerType);
  EXPECT_EQ(code->GetAddr(), temp.GetAddr());

  Ref<SemBase> wrapped = SemCode::NewValueWrapper(code, nullptr);
  EXPECT_EQ(wrapped->GetAddr(), temp.GetAddr());
  EXPECT_EQ(wrapped->Temporaries()->size(), 0u);
}

TEST_F(SemBaseTest, AddLineUsesTheValuesStartLine) {
  SourceLocation at(14, 0, 15, 2);
  Ref<SemBase> code = SemCode::New(IRDataType(), &at);
  code->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  ASSERT_NE(code->Code()->first, nullptr);
  EXPECT_EQ(code->Code()->first->line, 14);
  EXPECT_EQ(code->Code()->first->opcode, Return);
}

TEST_F(SemBaseTest, ConcatCodeMovesLinesAndTemporaries) {
  Ref<SemBase> a = SemCode::New(IRDataType(IntegerType), nullptr);
  Ref<SemBase> b = SemCode::New(IRDataType(StringType), nullptr);
  a->AddLine(Store, gTacOne, nilTacAddr, a->GetAddr());
  b->AddLine(Store, gTacZero, nilTacAddr, b->GetAddr());
  TacAddr const* aResult = a->GetAddr();
  Ref<SemBase> joined = ConcatCode(a, b);
  EXPECT_TRUE(joined == a);
  EXPECT_EQ(a->Code()->first->a, gTacOne);
  EXPECT_EQ(a->Code()->last->a, gTacZero);
  EXPECT_TRUE(b->Code()->IsEmpty());
  EXPECT_EQ(a->Temporaries()->size(), 2u);
  EXPECT_EQ(a->GetAddr(), aResult);  // the other's result is not taken over

  EXPECT_TRUE(ConcatCode(Ref<SemBase>(), b) == b);
  EXPECT_TRUE(ConcatCode(a, Ref<SemBase>()) == a);

  a->Append(a);  // onto itself: nothing moves
  EXPECT_EQ(a->Code()->last->next, nullptr);
  EXPECT_EQ(a->Temporaries()->size(), 2u);
}

// Code values holding n fresh temporaries each, and the temporaries' names in list order.
Ref<SemBase> WithTemporaries(int n) {
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  for (int i = 0; i < n; ++i) code->NewTemp(IRDataType(IntegerType), nullptr);
  return code;
}

std::vector<std::string> Names(Ref<SemBase> code) {
  std::vector<std::string> names;
  TemporaryList* temps = code->Temporaries();
  for (unsigned long i = 0; i < temps->size(); ++i) names.push_back(Std((*temps)[i].Name()));
  return names;
}

// Whichever side is longer (and so keeps its storage), the joined list is this value's ids and
// then the other's, each in its own order; joins on joins keep it, whichever end they grow.
TEST_F(SemBaseTest, JoiningKeepsTheTemporariesInOrder) {
  struct Case {
    std::vector<int> sizes;  // the first value takes each later one in turn
  };
  const Case cases[] = {
      {{0, 3}}, {{3, 0}}, {{1, 3}}, {{3, 1}}, {{2, 2}},
      {{1, 4, 1, 9, 2}}, {{5, 1, 1, 1, 1, 1, 1}}, {{1, 2, 4, 8, 16}}, {{0, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<Ref<SemBase>> values;
    std::vector<std::string> expected;
    for (int n : c.sizes) {
      values.push_back(WithTemporaries(n));
      for (const std::string& name : Names(values.back())) expected.push_back(name);
    }
    // Joined from the right as well: a longer value taking a chain that itself took others.
    Ref<SemBase> joined = values[0];
    for (size_t i = 1; i < values.size(); ++i) joined = ConcatCode(joined, values[i]);
    EXPECT_EQ(Names(joined), expected);
    for (size_t i = 1; i < values.size(); ++i) EXPECT_EQ(values[i]->Temporaries()->size(), 0u);
  }
  // Built inward: the head's single id before every id of a long tail built the same way.
  Ref<SemBase> tail = WithTemporaries(1);
  std::vector<std::string> expected = Names(tail);
  for (int i = 0; i < 20; ++i) {
    Ref<SemBase> head = WithTemporaries(1);
    std::vector<std::string> front = Names(head);
    expected.insert(expected.begin(), front.begin(), front.end());
    tail = ConcatCode(head, tail);
  }
  EXPECT_EQ(Names(tail), expected);
  // A clone holds the same ids in the same order.
  EXPECT_EQ(Names(tail->Clone()), expected);
}

TEST_F(SemBaseTest, WideningTheSpan) {
  Ref<SemBase> v = SemIdentifier::New(string("x"), SourceLocation(3, 4, 3, 9));
  v->IncludeLocation(SourceLocation(3, 2, 5, 1));
  EXPECT_EQ(v->Location().startCol, 2);
  EXPECT_EQ(v->Location().endLine, 5);
  v->IncludeLocation(SourceLocation(2, 7, 2, 8));
  EXPECT_EQ(v->Location().startLine, 2);
  EXPECT_EQ(v->Location().startCol, 7);
}

TEST_F(SemBaseTest, ConcatListShapes) {
  Ref<SemBase> x = Ident("x");
  Ref<SemBase> y = Ident("y");
  Ref<SemBase> list = ConcatList(x, y);
  EXPECT_TRUE(list->IsList());
  EXPECT_TRUE(list->GetContents() == x);
  EXPECT_EQ(Std(list->toString()), "[x,y]");

  Ref<SemBase> other = ConcatList(Ident("z"), Ident("w"));
  EXPECT_TRUE(ConcatList(list, other) == list);
  EXPECT_EQ(Std(list->toString()), "[x,y,z,w]");
  EXPECT_TRUE(ConcatList(list, Ident("v")) == list);
  EXPECT_EQ(Std(list->toString()), "[x,y,z,w,v]");

  Ref<SemBase> emptyList = SemList::New(Ref<SemBase>());
  EXPECT_TRUE(ConcatList(x, emptyList) == x);
  EXPECT_TRUE(ConcatList(Ref<SemBase>(), y) == y);
}

TEST_F(SemBaseTest, NewListLiesAtTheCurrentLine) {
  SetCurrentLine(20);
  Ref<SemBase> item = SemIdentifier::New(string("a"), SourceLocation(4));
  Ref<SemBase> list = SemList::New(item);
  EXPECT_EQ(list->Location().startLine, 20);
  // Appending widens by the item's span only, not by the rest of its chain.
  Ref<SemBase> chain = ConcatList(SemIdentifier::New(string("b"), SourceLocation(30)),
                                  SemIdentifier::New(string("c"), SourceLocation(40)));
  list->Append(chain->GetContents());
  EXPECT_EQ(list->Location().endLine, 30);
  EXPECT_EQ(Std(list->toString()), "[a,b,c]");
}

TEST_F(SemBaseTest, ConcatSemBaseAppendsToCode) {
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  Ref<SemBase> first = SemCode::New(IRDataType(), nullptr);
  first->AddLine(Noop, nilTacAddr, nilTacAddr, nilTacAddr);
  Ref<SemBase> second = SemCode::New(IRDataType(), nullptr);
  second->AddLine(Stop, nilTacAddr, nilTacAddr, nilTacAddr);
  Ref<SemBase> items = ConcatList(first, second);
  EXPECT_TRUE(ConcatSemBase(code, items) == code);
  ASSERT_FALSE(code->Code()->IsEmpty());
  EXPECT_EQ(code->Code()->first, code->Code()->last);  // only the first item's code
  EXPECT_EQ(code->Code()->first->opcode, Noop);

  Ref<SemBase> names = ConcatSemBase(Ident("p"), Ident("q"));
  EXPECT_EQ(Std(names->toString()), "[p,q]");
}

TEST_F(SemBaseTest, ClonesAreIndependent) {
  Ref<SemBase> list = ConcatList(ConcatList(Ident("a"), Ident("b")), Ident("c"));
  Ref<SemBase> copy = list->Clone();
  EXPECT_EQ(Std(copy->toString()), "[a,b,c]");
  EXPECT_FALSE(copy->GetContents() == list->GetContents());
  copy->Append(Ident("d"));
  EXPECT_EQ(Std(list->toString()), "[a,b,c]");
  EXPECT_EQ(copy->Location().startLine, list->Location().startLine);

  SourceLocation at(5);
  Ref<SemBase> code = SemCode::New(IRDataType(IntegerType), &at);
  code->AddLine(Store, gTacOne, nilTacAddr, code->GetAddr());
  Ref<SemBase> codeCopy = code->Clone();
  EXPECT_EQ(codeCopy->GetAddr(), code->GetAddr());
  EXPECT_EQ(codeCopy->Location().startLine, 5);
  EXPECT_EQ(codeCopy->Temporaries()->size(), 1u);
  codeCopy->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  EXPECT_EQ(code->Code()->first, code->Code()->last);
  EXPECT_NE(codeCopy->Code()->first, code->Code()->first);
  EXPECT_EQ(codeCopy->Code()->first->a, gTacOne);
}

TEST_F(SemBaseTest, TemporaryNamesCountUpAcrossCompiles) {
  Ref<SemBase> a = SemCode::New(IRDataType(IntegerType), nullptr);
  unsigned long first = std::stoul(Std((*a->Temporaries())[0].Name()), nullptr, 16);
  delete context;
  context = new SrcContext;
  InitParserGlobals(context);
  Ref<SemBase> b = SemCode::New(IRDataType(IntegerType), nullptr);
  EXPECT_EQ(std::stoul(Std((*b->Temporaries())[0].Name()), nullptr, 16), first + 1);
}

TEST_F(SemBaseTest, LongChainsAreReleasedAtBoundedDepth) {
  Ref<SemBase> list = SemList::New(Ident("first"));
  for (int i = 0; i < 100000; ++i) list->Append(SemBase::New());
  list = Ref<SemBase>();  // a recursive release would overflow the stack here
  SUCCEED();
}

}  // namespace
