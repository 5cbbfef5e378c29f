// Call shapes by dispatch method, argument passing with defaults, ParamArray and ByRef, and the
// argument-count errors.
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/expr1/expr_fixture.h"

namespace {

// Compiles calls against hand-built declarations and compares the emitted lines, since the order
// of those lines is the calling convention. The usual pattern is that a counted result temporary
// is released, arguments are converted, PutP lines pass them from left to right, and the call
// follows. The dispatch method decides how the target is found: by link name, by fixed address,
// through the object's table at offset 0, or through its event table at offset 8. Error cases read
// codes and lines from the recording delegate, which is replaced before a later group is checked
// on its own.
IRDataType T(SimpleDataType t) { return IRDataType(t); }
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

class CallTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    shape = AddClass("Shape");
    AddRetriever(shape);
    drawable = AddClass("Drawable");
    drawable->SetInterfaceFlag(true);
    AddRetriever(drawable);
  }
  // The receiver is an explicit first parameter, so callers list the object ahead of the Integer.
  // The id selects a table entry of eight bytes: id 2 is read at offset 16, and id 3 at 24.
  FunctionDeclaration* ClassMethod(const char* link, IRDataType receiver, IRDataType result,
                                   FunctionDeclaration::DispatchMethod dispatch, int id) {
    FunctionDeclaration* f = Method(link, result, {P(receiver), P(T(IntegerType))});
    f->SetName(string(link));
    f->SetDispatchMethod(dispatch);
    f->SetDispatchID(id);
    return f;
  }
  ClassDeclaration* shape = nullptr;
  ClassDeclaration* drawable = nullptr;
};

TEST_F(CallTest, ResultTemporaryAndNormalCalls) {
  FunctionDeclaration* sub = Method("M", T(NullType), {P(T(IntegerType))});
  Ref<SemBase> call = CompileCall(sub, Int(3));
  EXPECT_EQ(Dump(call), "PutP 3\nCall \"M\"\n");
  EXPECT_TRUE(call->GetType().Null());
  EXPECT_EQ(call->GetAddr(), nilTacAddr);

  // A counted result is released before the call writes it again; an Integer one is not.
  FunctionDeclaration* text = Method("S%s%", T(StringType), {});
  EXPECT_EQ(Dump(CompileCall(text, Ref<SemBase>())), "Unlck t1\nCall \"S%s%\", -, t1\n");
  FunctionDeclaration* number = Method("N%i%", T(IntegerType), {});
  EXPECT_EQ(Dump(CompileCall(number, Ref<SemBase>())), "Call \"N%i%\", -, t1\n");

  // A Declare is called at the unbound raiser, with a library or with none (Lib "").
  FunctionDeclaration* external = Method("Beep", T(IntegerType), {P(T(DoubleType))});
  external->SetSourceLibrary(string("libc.so"));
  // The Int 2 is folded to the Double parameter, and the dump prints both the same way.
  EXPECT_EQ(Dump(CompileCall(external, Int(2))), "PutP 2\nCall \"%__unbound\", -, t1\n");
  FunctionDeclaration* hostLibrary = Method("RuntimeUnlockObject", T(NullType), {P(T(IntegerType))});
  hostLibrary->SetExternal(true);
  EXPECT_EQ(Dump(CompileStaticCall(hostLibrary, Int(2))), "PutP 2\nCall \"%__unbound\"\n");

  FunctionDeclaration* host = Method("H", T(IntegerType), {P(T(IntegerType))});
  host->SetDispatchMethod(FunctionDeclaration::HardCodedAddressDispatch);
  // The id holds the address itself here; 0x1000 appears as 4096 in the call line.
  host->SetDispatchID(0x1000);
  EXPECT_EQ(Dump(CompileCall(host, Int(1))), "PutP 1\nCall* 4096, -, t1\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CallTest, VirtualCalls) {
  Ref<SemBase> s = Local("s", Obj("Shape"));
  FunctionDeclaration* area = ClassMethod("Shape.Area%i%o<Shape>i", Obj("Shape"), T(IntegerType),
                                          FunctionDeclaration::VtableDispatch, 2);
  // Nothing overrides it: called by its link name.
  EXPECT_EQ(Dump(CompileCall(area, List({s, Int(7)}))), "PutP l_s\nPutP 7\nCall \"Shape.Area%i%o<Shape>i\", -, t1\n");
  // Overridden: the table before the arguments, the entry after them.
  area->overridden = true;
  EXPECT_EQ(Dump(CompileCall(area, List({s, Int(7)}))),
            Canon("PeekI l_s, 0, t2\nPutP l_s\nPutP 7\nPeekI t2, 16, t3\nCall* t3, -, t1\n"));
  // Through a class name: never the table.
  EXPECT_EQ(Dump(CompileStaticCall(area, List({s, Int(7)}))),
            "PutP l_s\nPutP 7\nCall \"Shape.Area%i%o<Shape>i\", -, t1\n");
  // A ByRef receiver is read first.
  Ref<SemBase> r = Local("r", Obj("Shape").AsReference());
  // One counted temporary, t4, serves both the table read and the receiver argument, so the method
  // found and the object passed come from a single read of the reference.
  EXPECT_EQ(Dump(CompileCall(area, List({r, Int(7)}))),
            Canon("Unlck t4\nPeekO l_r, -, t4\nLock t4\nPeekI t4, 0, t2\nPutP t4\nPutP 7\nPeekI t2, 16, t3\n"
                  "Call* t3, -, t1\n"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CallTest, InterfaceReceiverAlwaysLooksTheTableUp) {
  Ref<SemBase> d = Local("d", Obj("Drawable"));
  FunctionDeclaration* draw = ClassMethod("Drawable.Draw%%o<Drawable>i", Obj("Drawable"), T(NullType),
                                          FunctionDeclaration::VtableDispatch, 1);
  // The method is not marked overridden, yet no direct call is made. The lookup result t2
  // identifies the interface to RuntimeLookupInterfaceVtable, which returns the table t1 for this
  // object; id 1 then gives offset 8.
  EXPECT_EQ(Dump(CompileCall(draw, List({d, Int(1)}))),
            Canon("Call \"Drawable.__Lookup\", -, t2\nPutP l_d\nPutP t2\nIntrn RuntimeLookupInterfaceVtable, -, t1\n"
                  "PutP l_d\nPutP 1\nPeekI t1, 8, t3\nCall* t3\n"));
}

TEST_F(CallTest, EventsAreSkippedWithoutAHandler) {
  Ref<SemBase> s = Local("s", Obj("Shape"));
  FunctionDeclaration* changed = ClassMethod("Shape.Changed", Obj("Shape"), T(NullType),
                                             FunctionDeclaration::EventDispatch, 3);
  Ref<SemBase> call = CompileCall(changed, List({s, Local("n", T(IntegerType))}));
  // Entry 3 of the event table is at 3 * 8 = 24. A zero entry jumps to L1 past the PutP lines as
  // well as the call, so no argument is left waiting for some later call.
  EXPECT_EQ(Dump(call), Canon("PeekI l_s, 8, t2\nPeekI t2, 24, t1\nIfEQi t1, 0, L1\nPutP l_s\nPutP l_n\n"
                              "Call* t1\nLabel L1\n"));
  // A result that is not counted is cleared first, so a skipped call leaves no stale value.
  FunctionDeclaration* ask = ClassMethod("Shape.Ask", Obj("Shape"), T(DoubleType), FunctionDeclaration::EventDispatch, 0);
  EXPECT_EQ(Dump(CompileCall(ask, List({s, Int(1)}))),
            Canon("PeekI l_s, 8, t3\nPeekI t3, 0, t2\nStore 0, -, t1\nIfEQi t2, 0, L2\nPutP l_s\nPutP 1\n"
                  "Call* t2, -, t1\nLabel L2\n"));
  FunctionDeclaration* name = ClassMethod("Shape.Name", Obj("Shape"), T(StringType), FunctionDeclaration::EventDispatch, 0);
  // The first nine characters are the whole Unlck line. The counted String gets this release in
  // place of the Store, which the next check rules out.
  EXPECT_EQ(Dump(CompileCall(name, List({s, Int(1)}))).substr(0, 9), "Unlck t1\n");
  EXPECT_EQ(Dump(CompileCall(name, List({s, Int(1)}))).find("Store"), std::string::npos);
}

TEST_F(CallTest, OptionalParametersTakeTheirDefaultsFromTheRight) {
  FunctionDeclaration* m = Method("M", T(NullType), {P(T(IntegerType)), Optional(T(IntegerType), 5), Optional(T(IntegerType), 7)});
  EXPECT_EQ(Dump(CompileCall(m, Int(1))), "PutP 1\nPutP 5\nPutP 7\nCall \"M\"\n");
  EXPECT_EQ(Dump(CompileCall(m, List({Int(1), Int(2)}))), "PutP 1\nPutP 2\nPutP 7\nCall \"M\"\n");
  EXPECT_EQ(Dump(CompileCall(m, List({Int(1), Int(2), Int(3)}))), "PutP 1\nPutP 2\nPutP 3\nCall \"M\"\n");
  // Fixed defaults are passed though no argument names them.
  FunctionDeclaration* h = Method("H", T(NullType), {Fixed(T(IntegerType), 9), P(T(IntegerType))});
  // The fixed 9 uses up no argument, so the 4 given by the caller lands in the second parameter.
  EXPECT_EQ(Dump(CompileCall(h, Int(4))), "PutP 9\nPutP 4\nCall \"H\"\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CallTest, ParamArrayCollectsTheRest) {
  FunctionDeclaration* m = Method("M", T(NullType), {P(T(IntegerType)), ParamArray(T(IntegerType))});
  // An empty Integer array (upper bound -1), made before the PutParams; its temporary is released
  // first, as an earlier pass may have left an array in it.
  EXPECT_EQ(Dump(CompileCall(m, Int(1))),
            "Unlck t1\nPutP 1\nPutP 0\nPutP -1\nIntrn RuntimeCreateArray, -, t1\nPeekI t1, 4, t2\nPeekI t2, 12, t2\n"
            "PutP 1\nPutP t1\nCall \"M\"\n");
  // Two values are left for the array, so its upper bound is 1 and they go in at indexes 0 and 1.
  // The array is finished before PutP 1 starts the arguments of M, because each CllVA takes PutP
  // lines of its own.
  EXPECT_EQ(Dump(CompileCall(m, List({Int(1), Int(2), Int(3)}))),
            "Unlck t1\nPutP 1\nPutP 0\nPutP 1\nIntrn RuntimeCreateArray, -, t1\nPeekI t1, 4, t2\nPeekI t2, 12, t2\n"
            "PutP t1\nPutP 2\nPutP 0\nCllVA t2\nPutP t1\nPutP 3\nPutP 1\nCllVA t2\n"
            "PutP 1\nPutP t1\nCall \"M\"\n");
  // An optional parameter before the ParamArray with nothing left takes its own default.
  FunctionDeclaration* o = Method("O", T(NullType), {P(T(IntegerType)), Optional(T(DoubleType), 5), ParamArray(T(IntegerType))});
  Ref<SemBase> call = CompileCall(o, Int(1));
  EXPECT_EQ(Dump(call),
            "Unlck t1\nPutP 1\nPutP 0\nPutP -1\nIntrn RuntimeCreateArray, -, t1\nPeekI t1, 4, t2\nPeekI t2, 12, t2\n"
            "PutP 1\nPutP 5\nPutP t1\nCall \"O\"\n");
  // Dump prints the Double 5 as a plain 5, so the text cannot show whether the default was
  // converted. The walk finds the first constant PutParam of a floating type and checks its type
  // and value directly; if there is none, line ends null and the assertion stops the test.
  TacLine* line = call->Code()->first;
  while (line && !(line->opcode == PutParam && line->a->IsConstant() && line->a->type.IsFloat())) line = line->next;
  ASSERT_TRUE(line);
  EXPECT_EQ(line->a->type.GetMainType(), DoubleType);
  EXPECT_EQ(line->a->GetValue().GetDouble(), 5.0);
  EXPECT_EQ(Dump(CompileCall(o, List({Int(1), Dbl(2.5), Int(3)}))),
            "Unlck t1\nPutP 1\nPutP 0\nPutP 0\nIntrn RuntimeCreateArray, -, t1\nPeekI t1, 4, t2\nPeekI t2, 12, t2\n"
            "PutP t1\nPutP 3\nPutP 0\nCllVA t2\nPutP 1\nPutP 2.5\nPutP t1\nCall \"O\"\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CallTest, ArgumentCountErrors) {
  FunctionDeclaration* m = Method("M", T(NullType), {P(T(IntegerType)), P(T(IntegerType))});
  // A missing argument has no source line of its own, so the report falls back on the current
  // line, 6.
  SetCurrentLineForTest(6);
  Ref<SemBase> call = CompileCall(m, Int(1));
  EXPECT_EQ(Errors(), std::vector<int>{7});
  EXPECT_EQ(delegate.lines, std::vector<int>{6});
  EXPECT_EQ(Dump(call), "PutP 1\nPutP 0\nCall \"M\"\n");  // the missing one gets 0
  delegate = RecordingDelegate();
  Ref<SemBase> args = List({Int(1, 3), Int(2, 3), Int(3, 4)});
  call = CompileCall(m, args);
  EXPECT_EQ(Errors(), std::vector<int>{6});
  EXPECT_EQ(delegate.lines, std::vector<int>{3});
  EXPECT_EQ(Dump(call), "PutP 1\nPutP 2\nCall \"M\"\n");  // the surplus is not evaluated
}

TEST_F(CallTest, ByRefArguments) {
  FunctionDeclaration* m = Method("M", T(NullType), {P(T(IntegerType).AsReference())});
  Ref<SemBase> i = Local("i", T(IntegerType));
  EXPECT_EQ(Dump(CompileCall(m, i)), "Ref l_i, -, t1\nPutP t1\nCall \"M\"\n");
  // A ByRef parameter handed on passes its reference.
  Ref<SemBase> p = Local("p", T(IntegerType).AsReference());
  EXPECT_EQ(Dump(CompileCall(m, p)), "PutP l_p\nCall \"M\"\n");
  // An object of any class fits a ByRef object parameter.
  FunctionDeclaration* o = Method("O", T(NullType), {P(Obj("Shape").AsReference())});
  EXPECT_EQ(Dump(CompileCall(o, Local("x", Obj("Drawable")))), "Ref l_x, -, t1\nPutP t1\nCall \"O\"\n");
  EXPECT_TRUE(Errors().empty());

  CompileCall(m, Int(5, 8));
  Ref<SemBase> sum = SemCode::New(T(IntegerType), nullptr);
  CompileCall(m, sum);
  // A literal and a computed value have no variable to refer to, and each gives 21.
  EXPECT_EQ(Errors(), (std::vector<int>{21, 21}));
  EXPECT_EQ(delegate.lines[0], 8);
  delegate = RecordingDelegate();
  CompileCall(m, Local("s", T(StringType)));
  EXPECT_EQ(Errors(), std::vector<int>{2});
  // The argument's type comes first and the parameter's second, the reverse of the order
  // CompileRefAs uses in its mismatch reports.
  EXPECT_EQ(delegate.params[0], (std::vector<std::string>{"String", "Integer"}));
}

TEST_F(CallTest, ArgumentsAreConvertedToTheirParameters) {
  FunctionDeclaration* m = Method("M", T(NullType), {P(T(DoubleType)), P(T(IntegerType))});
  // Both conversions come before the first PutP, so no converting line falls between the
  // arguments.
  EXPECT_EQ(Dump(CompileCall(m, List({Local("i", T(IntegerType)), Local("d", T(DoubleType))}))),
            Canon("ItoD l_i, -, t1\nDtoI l_d, -, t2\nPutP t1\nPutP t2\nCall \"M\"\n"));
  CompileCall(m, List({Str("x", 5), Int(1)}));
  EXPECT_EQ(Errors(), std::vector<int>{2});
  EXPECT_EQ(delegate.lines, std::vector<int>{5});
}

}  // namespace
