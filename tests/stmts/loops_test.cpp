/*
 * Builds loops by calling the compile functions directly and compares the three-address code they
 * return, turned into text by Shape. Each loop is made in two steps: a head function is called
 * first, then a closing function takes that head with the body, limit, step or condition and
 * returns the whole loop. Between the two steps an open loop keeps its exit label on
 * context->loopExitStack, so a test that opens a loop also closes it. Shape numbers labels and
 * temporaries by first appearance, so L1 is whichever label the text mentions first, not always
 * the top of the loop. Errors arrive in delegate.codes and delegate.lines.
 */
#include "compiler/statements/FlowControlStructures.h"
#include "tests/stmts/stmts_fixture.h"

#include <iterator>
#include <regex>
#include <string>

namespace {

using LoopsTest = StatementTest;

// Keeps the text through the end of the first match. When nothing matches it returns the whole
// text, so an equality check on the result fails and prints the full code.
std::string Prefix(std::string const& text, std::string const& until) {
  size_t at = text.find(until);
  return at == std::string::npos ? text : text.substr(0, at + until.size());
}
// Unlike Prefix, the cut falls before the match, so the result begins with the searched text
// itself. No match again gives back everything.
std::string Suffix(std::string const& text, std::string const& from) {
  size_t at = text.find(from);
  return at == std::string::npos ? text : text.substr(at);
}
// The search resumes one character after the last hit, so overlapping matches would count too:
// "aa" is found twice in "aaa".
int Count(std::string const& text, std::string const& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The variable c goes to both calls, but its test appears once, at the top. The stack sizes show
// that the head opens the exit label and Wend removes it.
TEST_F(LoopsTest, WhileTestsAtTheTopAndYieldsAfterTheBody) {
  Ref<SemBase> c = Local("c", IRDataType(BooleanType));
  Ref<SemBase> head = CompileWhileLoop(c);
  EXPECT_EQ(context->loopExitStack.size(), 1u);
  Ref<SemBase> code = CompileWend(c, head, Statement("Body"));
  EXPECT_EQ(context->loopExitStack.size(), 0u);
  EXPECT_EQ(Shape(code),
            "Label L1\n"
            "IfEQi l_c, False, L2\n"
            "Call \"Body\"\n"
            "Intrn QUAVYieldToVQ\n"
            "Jump -, -, L1\n"
            "Label L2\n");
}

// With a condition after Until, the backward jump is itself the test: post equal to False returns
// to L1, and True falls through to L2. Without one, a plain Jump closes the pass, and L2 is still
// placed after it as the loop's exit.
TEST_F(LoopsTest, DoUntilLeavesBeforeThePassLoopUntilRepeatsWhileFalse) {
  Ref<SemBase> pre = Local("pre", IRDataType(BooleanType));
  Ref<SemBase> post = Local("post", IRDataType(BooleanType));
  Ref<SemBase> both = CompileLoopUntil(pre, CompileDoLoop(pre), Statement("Body"), post);
  EXPECT_EQ(Shape(both),
            "Label L1\n"
            "IfNEi l_pre, False, L2\n"
            "Call \"Body\"\n"
            "Intrn QUAVYieldToVQ\n"
            "IfEQi l_post, False, L1\n"
            "Label L2\n");
  Ref<SemBase> neither =
      CompileLoopUntil(Ref<SemBase>(), CompileDoLoop(Ref<SemBase>()), Statement("Body"), Ref<SemBase>());
  EXPECT_EQ(Shape(neither),
            "Label L1\n"
            "Call \"Body\"\n"
            "Intrn QUAVYieldToVQ\n"
            "Jump -, -, L1\n"
            "Label L2\n");
  EXPECT_EQ(context->loopExitStack.size(), 0u);
}

// What one pass runs: the lines from the label the loop jumps back to, to that jump (the one Jump
// whose label comes before it), and what follows the jump.
struct Pass {
  // Includes both the label line and the jump line; stays empty when no plain Jump goes backwards,
  // as in a loop closed by a conditional jump.
  std::string lines;
  std::string wayOut;
};

// A jump whose label is missing or lies further down is a forward jump and is skipped. For "Label
// L1\nJump -, -, L1\nLabel L2\n", lines takes the first two lines and wayOut is "Label L2\n". The
// newline in the label search keeps L1 from matching L10. If several jumps went backwards, the
// last would win.
Pass PassOf(std::string const& shape) {
  Pass pass;
  std::regex backJump("Jump -, -, (L[0-9]+)\n");
  for (auto it = std::sregex_iterator(shape.begin(), shape.end(), backJump); it != std::sregex_iterator(); ++it) {
    size_t label = shape.find("Label " + (*it)[1].str() + "\n");
    size_t at = static_cast<size_t>(it->position());
    if (label == std::string::npos || label > at) continue;
    pass.lines = shape.substr(label, at + it->length() - label);
    pass.wayOut = shape.substr(at + it->length());
  }
  return pass;
}

// The opcode must begin a line, so "LTi t1, l_i, t2" counts but the conditional jump "IfLTi t3,
// t1, L3" does not.
int Comparisons(std::string const& lines) {
  std::regex comparison("(^|\n)(EQ|NE|LT|LE)[id] ");
  return static_cast<int>(std::distance(std::sregex_iterator(lines.begin(), lines.end(), comparison),
                                        std::sregex_iterator()));
}

// A local Integer with a constant step above zero up to an Integer constant, or with step 1 up to
// a plain Integer variable, is counted: a pass runs the body and one comparison, of the next value
// with the limit, and only the way out guards the end of the Integers. Any other loop tests its
// limit at the top of each pass.
TEST_F(LoopsTest, CountedLoopsMakeOneComparisonPerPassOthersTestAtTheTop) {
  Local("i", IRDataType(IntegerType));
  Local("n", IRDataType(IntegerType));
  // Used as a limit below: a loop bounded by its own variable has a limit that moves with every
  // increment, so it may not be counted.
  Ref<SemBase> self = FindLocalSymbol(Name("i"));
  Ref<SemBase> n = FindLocalSymbol(Name("n"));
  Ref<SemBase> half = SemValue::New(context->GetLiteral(IRValue::Double(0.5), IRDataType(DoubleType)), nullptr);
  // The extreme limits decide whether limit and step can be combined within 32 bits. DownTo
  // -2147483648 with step 3 gives -2147483645, which fits, so the loop is counted. To -2147483648
  // with step 5 gives -2147483653, and DownTo 2147483647 with step 5 gives 2147483652; neither
  // fits, so both loops fall back to the test at the top.
  struct Case {
    bool downTo;
    Ref<SemBase> limit, step;
    bool counted;
  } cases[] = {
      {false, n, Ref<SemBase>(), true},
      {true, n, Ref<SemBase>(), true},
      {false, n, Int(1), true},
      {false, Int(10), Int(4), true},
      {true, Int(1), Int(2), true},
      {false, Int(2147483647), Ref<SemBase>(), true},
      {true, Int(-2147483647 - 1), Int(3), true},
      // The next value's bound would not be an Integer.
      {false, Int(-2147483647 - 1), Int(5), false},
      {true, Int(2147483647), Int(5), false},
      // The limit is not plainly read, or the step is not a constant Integer above zero.
      {false, n, Int(3), false},
      {false, self, Ref<SemBase>(), false},
      {false, CallValue("Limit%i", IRDataType(IntegerType)), Ref<SemBase>(), false},
      {false, Int(9), n, false},
      {false, Int(9), half, false},
      {false, Int(9), Int(0), false},
  };
  for (Case const& c : cases) {
    Ref<SemBase> head = CompileForLoop(Name("i"), Int(1));
    std::string shape =
        Shape(CompileNext(Name("i"), head, c.downTo, c.limit, c.step, Statement("Body"), Ref<SemBase>()));
    Pass pass = PassOf(shape);
    // The loop's exit is the label the code ends with.
    std::string leaves = "False, " + shape.substr(shape.rfind("Label ") + 6);
    size_t body = pass.lines.find("Call \"Body\"");
    EXPECT_NE(body, std::string::npos) << shape;
    EXPECT_EQ(Count(shape, "Call \"Body\""), 1) << shape;
    // For code ending in "Label L3\n", leaves is "False, L3\n", the end of a conditional jump to
    // the exit. Finding it before the body means the limit is tested at the top. If it is absent,
    // find returns npos, the largest size_t, so the comparison is false, as a counted loop needs.
    EXPECT_EQ(pass.lines.find(leaves) < body, !c.counted) << shape;
    if (c.counted) {
      EXPECT_EQ(Comparisons(pass.lines), 1) << shape;
      EXPECT_EQ(Count(pass.lines, "\nIf"), 1) << shape;
      EXPECT_EQ(pass.lines.find(leaves), std::string::npos) << shape;
      EXPECT_NE(pass.wayOut.find(leaves), std::string::npos) << shape;
    } else {
      // Position 0 means the code opens with the start value's assignment, directly followed by
      // the loop's top label.
      EXPECT_EQ(shape.find("Store 1, -, l_i\nLabel "), 0u) << shape;
    }
  }
  EXPECT_TRUE(delegate.codes.empty());
}

// A negative step would run the loop away from its limit: it makes no pass, after the start value
// is assigned, in To and DownTo alike. A zero step is left alone.
TEST_F(LoopsTest, NegativeConstantStepLeavesRightAfterTheStartAssignment) {
  Local("i", IRDataType(IntegerType));
  Local("d", IRDataType(DoubleType));
  struct Case {
    char const* variable;
    bool downTo;
    Ref<SemBase> step;
    bool leaves;
  } cases[] = {
      {"i", false, Int(-1), true},
      {"i", true, Int(-1), true},
      {"i", false, Int(0), false},
      {"i", false, Int(3), false},
      {"d", false, SemValue::New(context->GetLiteral(IRValue::Double(-0.5), IRDataType(DoubleType)), nullptr), true},
      {"d", true, SemValue::New(context->GetLiteral(IRValue::Double(0.5), IRDataType(DoubleType)), nullptr), false},
  };
  for (Case const& c : cases) {
    // The start literal has the variable's own type, so no conversion comes before the store and
    // both types print "Store 1".
    Ref<SemBase> start = c.variable[0] == 'd'
                             ? SemValue::New(context->GetLiteral(IRValue::Double(1), IRDataType(DoubleType)), nullptr)
                             : Int(1);
    Ref<SemBase> head = CompileForLoop(Name(c.variable), start);
    std::string shape =
        Shape(CompileNext(Name(c.variable), head, c.downTo, Int(5), c.step, Statement("Body"), Ref<SemBase>()));
    std::string assigned = std::string("Store 1, -, l_") + c.variable + "\n";
    if (c.leaves) {
      // The exit is L1 here because the early jump mentions it before the top label, which becomes
      // L2. The order is then store, jump to L1, label L2, the usual pass, jump to L2, label L1:
      // the body is still generated once, but control never reaches it.
      EXPECT_EQ(Prefix(shape, "Label L2\n"), assigned + "Jump -, -, L1\nLabel L2\n") << shape;
      EXPECT_EQ(Suffix(shape, "Jump -, -, L2\n"), "Jump -, -, L2\nLabel L1\n") << shape;
    } else {
      EXPECT_EQ(shape.find(assigned + "Jump"), std::string::npos) << shape;
    }
    EXPECT_EQ(Count(shape, "Call \"Body\""), 1) << shape;
  }
  EXPECT_TRUE(delegate.codes.empty());
}

// A computed step is tested where it is read, at the increment: below zero it leaves, keeping the
// variable; not below, it bounds the variable so that the sum cannot pass the largest Integer.
TEST_F(LoopsTest, VariableStepIsTestedAtEachIncrementBeforeTheSum) {
  Local("i", IRDataType(IntegerType));
  Local("s", IRDataType(IntegerType));
  Ref<SemBase> head = CompileForLoop(Name("i"), Int(1));
  Ref<SemBase> s = FindLocalSymbol(Name("s"));
  std::string lines =
      PassOf(Shape(CompileNext(Name("i"), head, false, Int(9), s, Statement("Body"), Ref<SemBase>()))).lines;
  std::smatch bound;
  // The back reference \1 ties the comparison to the temporary that holds the subtraction. With s
  // = 5 the bound is 2147483642; an i of 2147483643 is above it, so the loop leaves before i + 5
  // could overflow.
  ASSERT_TRUE(std::regex_search(lines, bound, std::regex("SubI 2147483647, l_s, (t[0-9]+)\nLTi \\1, l_i, ")))
      << lines;
  size_t body = lines.find("Call \"Body\"");
  size_t below = lines.find("LTi l_s, 0, ");
  size_t sum = lines.find("AddI l_i, l_s, ");
  EXPECT_LT(body, below) << lines;
  EXPECT_LT(below, static_cast<size_t>(bound.position())) << lines;
  EXPECT_LT(static_cast<size_t>(bound.position()), sum) << lines;
  // A missing sum would be npos, which is larger than any position and would satisfy the ordering
  // check above, so its presence needs its own check.
  EXPECT_NE(sum, std::string::npos) << lines;
}

TEST_F(LoopsTest, StepWithCodeRunsOnceAtEachIncrementAfterTheBody) {
  Local("i", IRDataType(IntegerType));
  Ref<SemBase> head = CompileForLoop(Name("i"), Int(1));
  // A call may return something different each time, so its result is kept in t2, and both the
  // sign test and the sum read that temporary. Calling again for the sum could add a step that was
  // never tested.
  Ref<SemBase> step = CallValue("Step%i", IRDataType(IntegerType));
  std::string shape =
      Shape(CompileNext(Name("i"), head, false, Int(9), step, Statement("Body"), Ref<SemBase>()));
  EXPECT_EQ(Count(shape, "Call \"Step%i\""), 1) << shape;
  EXPECT_NE(shape.find("Call \"Body\"\nIntrn QUAVYieldToVQ\nCall \"Step%i\", -, t2\nLTi t2, 0, t3\n"),
            std::string::npos)
      << shape;
  EXPECT_NE(shape.find("AddI l_i, t2, "), std::string::npos) << shape;
}

// An Integer variable with a Double step: the sum is computed as a Double and tested against the
// first Double that no longer truncates into an Integer before it is stored.
TEST_F(LoopsTest, DoubleStepOnAnIntegerVariableIsTestedBeforeItIsNarrowed) {
  // The constant is printed with six significant digits, so 2147483648 appears as 2.14748e+09.
  // Leaving through L2 skips both the conversion and the store, so the variable keeps its last
  // Integer value.
  Local("i", IRDataType(IntegerType));
  Ref<SemBase> half = SemValue::New(context->GetLiteral(IRValue::Double(0.5), IRDataType(DoubleType)), nullptr);
  struct Case {
    bool downTo;
    char const* tail;
  } cases[] = {
      {false, "ItoD l_i, -, t2\nAddD t2, 0.5, t3\nLTd t3, 2.14748e+09, t4\nIfEQi t4, False, L2\nDtoI t3, -, t5\nStore t5, -, l_i\n"},
      {true, "ItoD l_i, -, t2\nSubD t2, 0.5, t3\nLTd -2.14748e+09, t3, t4\nIfEQi t4, False, L2\nDtoI t3, -, t5\nStore t5, -, l_i\n"},
  };
  for (Case const& c : cases) {
    Ref<SemBase> head = CompileForLoop(Name("i"), Int(1));
    std::string shape =
        Shape(CompileNext(Name("i"), head, c.downTo, Int(9), half, Ref<SemBase>(), Ref<SemBase>()));
    EXPECT_NE(shape.find(c.tail), std::string::npos) << shape;
  }
}

// The call stands below Label L1, so the jump back runs it again. If it returns 3, then at i = 4
// the test 3 < 4 is true and the loop ends.
TEST_F(LoopsTest, LimitWithCodeIsComputedAtEveryTest) {
  Local("i", IRDataType(IntegerType));
  Ref<SemBase> head = CompileForLoop(Name("i"), Int(1));
  Ref<SemBase> limit = CallValue("Limit%i", IRDataType(IntegerType));
  std::string shape = Shape(CompileNext(Name("i"), head, false, limit, Ref<SemBase>(), Ref<SemBase>(), Ref<SemBase>()));
  EXPECT_NE(shape.find("Label L1\nCall \"Limit%i\", -, t1\nLTi t1, l_i, t2\n"), std::string::npos) << shape;
}

TEST_F(LoopsTest, NextNameMismatchReports47AndTheLoopStillCloses) {
  Local("i", IRDataType(IntegerType));
  Ref<SemBase> outer = CompileWhileLoop(Ref<SemBase>());
  // Remembered before the inner loop opens, so that the later Exit can be compared with this exact
  // label.
  TacAddr const* outerExit = context->loopExitStack.peek_back();
  Ref<SemBase> head = CompileForLoop(Name("i"), Int(1));
  std::string shape =
      Shape(CompileNext(Name("i"), head, false, Int(3), Ref<SemBase>(), Ref<SemBase>(), Name("j", 8)));
  EXPECT_EQ(delegate.codes, std::vector<int>{kErrNextVariableMismatch});
  EXPECT_EQ(delegate.lines, std::vector<int>{8});
  EXPECT_NE(shape.find("AddI l_i, 1"), std::string::npos) << shape;
  // The inner loop's exit label went with it: Exit now leaves the outer loop.
  EXPECT_EQ(CompileExit()->Code()->first->c, outerExit);
  // Closes the outer loop too, which leaves the exit stack balanced for the second half.
  CompileWend(Local("c", IRDataType(BooleanType)), outer, Ref<SemBase>());

  delegate.codes.clear();
  head = CompileForLoop(Name("i"), Int(1));
  // "I" closes a loop over "i" without an error, since names are matched regardless of case.
  CompileNext(Name("i"), head, false, Int(3), Ref<SemBase>(), Ref<SemBase>(), Name("I"));
  EXPECT_TRUE(delegate.codes.empty());
}

// The bound is fetched by a call through the array's table, with the array and dimension 1 as
// arguments. The loop leaves when bound < index: a bound of 2 gives passes for 0, 1 and 2, and a
// bound of -1 gives none. A nil array reports and jumps to the exit instead of reading the table.
TEST_F(LoopsTest, ForEachReadsTheBoundEachPassAndAdvancesBeforeTheBody) {
  Local("x", IRDataType(IntegerType));
  Ref<SemBase> a = Local("a", IRDataType(IntegerType).AsArray(1));
  Ref<SemBase> head = CompileForEachLoop(Name("x"), a);
  std::string shape = Shape(CompileNextEachLoop(Name("x"), a, head, Statement("Body"), Ref<SemBase>()));
  EXPECT_EQ(Prefix(shape, "IfLTi t3, t1, L3\n"),
            "Store 0, -, t1\n"
            "Label L1\n"
            "IfNEi l_a, 0, L2\n"
            "Intrn RuntimeNilObject\n"
            "Jump -, -, L3\n"
            "Label L2\n"
            "PeekI l_a, 4, t2\n"
            "PeekI t2, 40, t2\n"
            "PutP l_a\n"
            "PutP 1\n"
            "Call* t2, -, t3\n"
            "IfLTi t3, t1, L3\n");
  // The element (read at the index) goes to the variable, then the index moves on.
  std::string tail = Suffix(shape, "Store ");
  // Dropping the first character steps past the index's initial "Store 0", so the search lands on
  // the next store, the one that fills l_x.
  tail = Suffix(tail.substr(1), "Store ");
  EXPECT_EQ(Suffix(tail, "-, l_x\n"),
            "-, l_x\n"
            "AddI t1, 1, t1\n"
            "Call \"Body\"\n"
            "Intrn QUAVYieldToVQ\n"
            "Jump -, -, L1\n"
            "Label L3\n");
  EXPECT_EQ(context->loopExitStack.size(), 0u);
}

// With the option off, the table read follows the label at once. The head is compiled as an
// argument, so it is complete before the closing call starts.
TEST_F(LoopsTest, ForEachWithoutNilCheckingReadsTheBoundDirectly) {
  context->languageOptions.nilObjectChecking = false;
  Local("x", IRDataType(IntegerType));
  Ref<SemBase> a = Local("a", IRDataType(IntegerType).AsArray(1));
  std::string shape = Shape(CompileNextEachLoop(Name("x"), a, CompileForEachLoop(Name("x"), a),
                                                Ref<SemBase>(), Ref<SemBase>()));
  EXPECT_EQ(Prefix(shape, "PeekI l_a, 4, t2\n"), "Store 0, -, t1\nLabel L1\nPeekI l_a, 4, t2\n");
}

TEST_F(LoopsTest, ForEachArrayExpressionIsComputedOnceBeforeTheLoop) {
  Local("x", IRDataType(IntegerType));
  // The call goes in front of the label and its result stays in t1; inside the loop it would make
  // an array on every pass.
  Ref<SemBase> made = CallValue("Make%Ai", IRDataType(IntegerType).AsArray(1));
  std::string shape = Shape(CompileNextEachLoop(Name("x"), made, CompileForEachLoop(Name("x"), made),
                                                Ref<SemBase>(), Ref<SemBase>()));
  EXPECT_EQ(Prefix(shape, "Label L1\n"), "Call \"Make%Ai\", -, t1\nStore 0, -, t2\nLabel L1\n");
  EXPECT_EQ(Count(shape, "Call \"Make%Ai\""), 1);
}

TEST_F(LoopsTest, ForEachOverANonArrayOrSeveralDimensionsIsItsHeadAlone) {
  Local("x", IRDataType(IntegerType));
  struct Case {
    IRDataType type;
    int error;
  } cases[] = {
      {IRDataType(IntegerType), kErrNotAnArray},
      {IRDataType(StringType), kErrNotAnArray},
      {IRDataType(IntegerType).AsArray(2), kErrTooManySubscripts},
  };
  int n = 0;
  for (Case const& c : cases) {
    delegate.codes.clear();
    delegate.lines.clear();
    // Each case declares a variable of a different type in the same table, so each gets a name of
    // its own: v1, v2, v3.
    std::string name = "v" + std::to_string(++n);
    Local(name.c_str(), c.type);
    Ref<SemBase> value = FindLocalSymbol(Name(name.c_str(), 12));
    SourceLocation at(12);
    value = SemValue::New(value->GetAddr(), &at);
    Ref<SemBase> head = CompileForEachLoop(Name("x"), value);
    Ref<SemBase> code = CompileNextEachLoop(Name("x"), value, head, Statement("Body"), Ref<SemBase>());
    EXPECT_EQ(delegate.codes, std::vector<int>{c.error});
    EXPECT_EQ(delegate.lines, std::vector<int>{12});
    // Compares identity, not content: the closing call hands back the head object itself, and the
    // body is dropped. Since the exit stack is empty as well, a rejected loop leaves nothing open.
    EXPECT_EQ(&*code, &*head);
    EXPECT_EQ(Shape(code), "");
    EXPECT_EQ(context->loopExitStack.size(), 0u);
  }
}

TEST_F(LoopsTest, ForEachOverAByRefArrayReadsThroughTheReference) {
  Local("x", IRDataType(IntegerType));
  Ref<SemBase> p = Local("p", IRDataType(IntegerType).AsArray(1).AsReference());
  std::string shape =
      Shape(CompileNextEachLoop(Name("x"), p, CompileForEachLoop(Name("x"), p), Ref<SemBase>(), Ref<SemBase>()));
  EXPECT_TRUE(delegate.codes.empty());
  // The array passed to the bound call must be the one loaded through p; pushing l_p would pass
  // the reference's slot instead.
  EXPECT_EQ(shape.find("PutP l_p"), std::string::npos) << shape;
}

TEST_F(LoopsTest, EveryLoopKindYieldsOncePerPassOnlyWithBackgroundTasks) {
  Local("i", IRDataType(IntegerType));
  Ref<SemBase> c = Local("c", IRDataType(BooleanType));
  Ref<SemBase> a = Local("a", IRDataType(IntegerType).AsArray(1));
  // The same variables serve both rounds, so only the option differs between the two sets of code.
  for (bool on : {true, false}) {
    context->languageOptions.backgroundTasks = on;
    std::string shapes[] = {
        Shape(CompileWend(c, CompileWhileLoop(c), Ref<SemBase>())),
        Shape(CompileLoopUntil(c, CompileDoLoop(c), Ref<SemBase>(), c)),
        Shape(CompileNext(Name("i"), CompileForLoop(Name("i"), Int(1)), false, Int(3), Ref<SemBase>(),
                          Ref<SemBase>(), Ref<SemBase>())),
        Shape(CompileNextEachLoop(Name("i"), a, CompileForEachLoop(Name("i"), a), Ref<SemBase>(), Ref<SemBase>())),
    };
    for (std::string const& shape : shapes) EXPECT_EQ(Count(shape, "QUAVYieldToVQ"), on ? 1 : 0) << shape;
  }
}

}  // namespace
