/*
 * Compiles a member read on a Color value, such as c.Red, into one call of a runtime intrinsic. A
 * map from member name to compile function is filled on first use, and both public functions fill
 * it before they read it. The function found there passes its intrinsic and result type to
 * DoColorMethod, which converts the value to a Color, pushes it and makes the call.
 */
#include "compiler/expressions/Colors.h"

#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/Intrinsics.h"
#include "foundation/stringmap.h"

namespace {

typedef Ref<SemBase> (*ColorMethodCompiler)(Ref<SemBase> value);

StringMap<ColorMethodCompiler> sColorMethodNames;

// One runtime reader per member; it takes the 0x00RRGGBB value and answers the component.
Ref<SemBase> DoColorMethod(Ref<SemBase> value, int intrinsic, IRDataType resultType) {
  Ref<SemBase> r = SemCode::New(resultType, nullptr);
  Ref<SemBase> v = CompileRefAs(value, IRDataType(ColorType), r);
  r->AddLine(PutParam, v->GetAddr(), nilTacAddr, nilTacAddr);
  r->AddLine(Intrinsic, IntrinsicTacAddr(intrinsic), nilTacAddr, r->GetAddr());
  return r;
}

// Each wrapper fixes the intrinsic and the result type, so that functions of one plain pointer
// type can sit in the map.
#define COLOR_METHOD(member, intrinsic, type) \
  Ref<SemBase> ColorMethod##member(Ref<SemBase> value) { return DoColorMethod(value, intrinsic, IRDataType(type)); }
// The first three members answer an Integer, the other six a Double. The type given here has to be
// the one the runtime reader returns, as nothing converts the answer afterwards.
COLOR_METHOD(Red, kIntrinsic_readColorRed, IntegerType)
COLOR_METHOD(Green, kIntrinsic_readColorGreen, IntegerType)
COLOR_METHOD(Blue, kIntrinsic_readColorBlue, IntegerType)
COLOR_METHOD(Hue, kIntrinsic_readColorHue, DoubleType)
COLOR_METHOD(Saturation, kIntrinsic_readColorSaturation, DoubleType)
COLOR_METHOD(Value, kIntrinsic_readColorValue, DoubleType)
COLOR_METHOD(Cyan, kIntrinsic_readColorCyan, DoubleType)
COLOR_METHOD(Magenta, kIntrinsic_readColorMagenta, DoubleType)
COLOR_METHOD(Yellow, kIntrinsic_readColorYellow, DoubleType)
#undef COLOR_METHOD

void InitMethodNames() {
  static bool namesInited = false;
  if (namesInited) return;
  struct Row {
    const char* name;
    ColorMethodCompiler method;
  };
  const Row rows[] = {{"Red", ColorMethodRed},     {"Green", ColorMethodGreen},
                      {"Blue", ColorMethodBlue},   {"Hue", ColorMethodHue},
                      {"Saturation", ColorMethodSaturation},
                      {"Value", ColorMethodValue}, {"Cyan", ColorMethodCyan},
                      {"Magenta", ColorMethodMagenta},
                      {"Yellow", ColorMethodYellow}};
  // Kept only whole (a refused name would make its method unknown); else made again next time.
  bool whole = true;
  // After the first refusal the && skips the remaining rows, and whole stays false.
  for (Row const& row : rows) {
    string key;
    whole = whole && TextFrom(row.name, key) && sColorMethodNames.AddEntry(key, row.method);
  }
  namesInited = whole;
}

}  // namespace

bool IsPotentialColorMethodName(string name) {
  InitMethodNames();
  return sColorMethodNames.HasEntry(name);
}

Ref<SemBase> HandleColorMethodCall(Ref<SemBase> value, Ref<SemBase> name) {
  InitMethodNames();
  ColorMethodCompiler compile = nullptr;
  // Name lookup asks IsPotentialColorMethodName first; a stray name still gets a typed value.
  if (!sColorMethodNames.GetEntry(name->toString(), compile)) return SemCode::New(IRDataType(NullType), nullptr);
  return compile(value);
}
