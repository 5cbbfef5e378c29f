// Every wrapper against a resolver that records what it is asked. The table is typed from the SDK's
// list of services: wrapper, host entry, parameter types and result kind. Each row checks that the
// wrapper asks for exactly its entry name, gives the neutral result and asks again while the host
// lacks the service, then keeps the entry once found and passes its arguments through unchanged.
//
// Caches last the whole process, so this executable calls each wrapper here and nowhere else.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sdk/PluginMain.h"

extern "C" void PluginEntry() {}

namespace {

enum class Kind { Nothing, Value, Boolean, Double };

template <typename T>
uint64_t Bits(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    double d = v;
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(v);
  } else {
    return static_cast<uint32_t>(v);  // every integer the host passes is at most one word
  }
}

// A distinct argument of each type, so a swapped or dropped argument shows.
template <typename T>
T Arg(int seed) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(0x10000 + seed * 16));
  } else if constexpr (std::is_floating_point_v<T>) {
    return seed + 0.25;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(seed);
  } else if constexpr (sizeof(T) == 1) {
    return static_cast<T>(0x80 | seed);
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<T>(-(seed * 7 + 1));
  } else {
    return static_cast<T>(0x80000000u + seed);
  }
}

struct HostCall {
  int row;
  std::vector<uint64_t> args;
};

std::vector<std::string> sAsked;
std::vector<HostCall> sHostCalls;
const char* sServedName = nullptr;  // the one entry the resolver knows, or none
void* sServedEntry = nullptr;

void* RecordingResolver(const char* name) {
  sAsked.push_back(name);
  if (sServedName && strcmp(name, sServedName) == 0) return sServedEntry;
  return nullptr;
}

constexpr uint32_t kValueMarker = 0xC0DE0000;
// A Boolean answer is its low byte: the first answer is true under set high bits, the second
// false although the word is not 0.
constexpr uint32_t kBooleanAnswers[2] = {0xFFFFFF01, 0x00000100};

template <int N, Kind K, typename... A>
auto Fake(A... a) {
  sHostCalls.push_back({N, {Bits(a)...}});
  if constexpr (K == Kind::Value) {
    return static_cast<unsigned long>(kValueMarker + N);
  } else if constexpr (K == Kind::Boolean) {
    int calls = 0;
    for (const HostCall& c : sHostCalls) calls += c.row == N;
    return static_cast<unsigned long>(kBooleanAnswers[calls > 1]);
  } else if constexpr (K == Kind::Double) {
    return 4.5 + N;
  }
}

template <typename F, typename... X>
uint64_t ResultBits(F f, X... x) {
  if constexpr (std::is_void_v<decltype(f(x...))>) {
    f(x...);
    return 0;
  } else {
    return Bits(f(x...));
  }
}

struct Row {
  const char* wrapper;
  Kind kind;
  const char* entry;
  int index;
  void* fake;
  std::function<uint64_t()> call;  // the wrapper with the row's arguments; its result as bits
  std::vector<uint64_t> args;
};

template <int N, typename... A, size_t... I>
std::tuple<A...> RowArgs(std::index_sequence<I...>) {
  return std::tuple<A...>(Arg<A>(N * 8 + static_cast<int>(I))...);
}

template <int N, Kind K, typename F, typename... A>
Row MakeRow(const char* wrapper, const char* entry, F f, void (*)(A...)) {
  std::tuple<A...> args = RowArgs<N, A...>(std::index_sequence_for<A...>());
  Row row{wrapper, K, entry, N, reinterpret_cast<void*>(&Fake<N, K, A...>), nullptr, {}};
  row.call = [f, args] { return std::apply([f](A... a) { return ResultBits(f, a...); }, args); };
  std::apply([&row](A... a) { row.args = {Bits(a)...}; }, args);
  return row;
}

#define ROW(kind, entry, wrapper, params)                                             \
  MakeRow<__COUNTER__, Kind::kind>(#wrapper, entry, [](auto... a) { return wrapper(a...); }, \
                                   static_cast<void(*) params>(nullptr))

std::vector<Row> WrapperRows() {
  return {
    ROW(Boolean, "QUAVinRuntime", QUAVinRuntime, ()),
    ROW(Nothing, "RuntimeGraphicsDrawLine", GraphicsDrawLine, (QUAVgraphicsStruct*, int, int, int, int)),
    ROW(Nothing, "PluginRegisterMethod", QUAVRegisterMethod, (QUAVmethodDefinition*)),
    ROW(Nothing, "PluginRegisterControl", QUAVRegisterControl, (QUAVcontrol*)),
    ROW(Nothing, "PluginRegisterClassExtension", QUAVRegisterClassExtension, (QUAVclassDefinition*)),
    ROW(Nothing, "PluginRegisterDBEngine", QUAVRegisterDBEngine, (QUAVdbEngineDefinition*)),
    ROW(Nothing, "PluginRegisterDBTable", QUAVRegisterDBTable, (QUAVdbTableDefinition*)),
    ROW(Nothing, "PluginRegisterDBCursor", QUAVRegisterDBCursor, (QUAVdbCursorDefinition*)),
    ROW(Nothing, "PluginRegisterClass", QUAVRegisterClass, (QUAVclassDefinition*)),
    ROW(Value, "StringGetCString", QUAVCString, (QUAVstringStruct*)),
    ROW(Value, "StringGetPString", QUAVPString, (QUAVstringStruct*)),
    ROW(Value, "PluginDefaultControlFont", QUAVDefaultControlFont, ()),
    ROW(Value, "PluginDefaultControlCaption", QUAVDefaultControlCaption, ()),
    ROW(Value, "PluginDefaultControlFontSize", QUAVDefaultControlFontSize, ()),
    ROW(Value, "QUAVBuildString", QUAVBuildString, (const char*, int)),
    ROW(Nothing, "QUAVLockObject", QUAVLockObject, (QUAVobjectStruct*)),
    ROW(Nothing, "QUAVUnlockObject", QUAVUnlockObject, (QUAVobjectStruct*)),
    ROW(Nothing, "QUAVLockString", QUAVLockString, (QUAVstringStruct*)),
    ROW(Nothing, "QUAVUnlockString", QUAVUnlockString, (QUAVstringStruct*)),
    ROW(Value, "GetInterfaceRoutine", QUAVInterfaceRoutine, (QUAVobjectStruct*, const char*, const char*)),
    ROW(Value, "QUAVBuildPictureFromGWorld", QUAVBuildPictureFromGWorld, (void*, unsigned char)),
    ROW(Value, "QUAVBuildPictureFromPictureDescription", QUAVBuildPictureFromPictureDescription, (QUAVpictureDescription*, unsigned char)),
    ROW(Nothing, "lockPictureDescription", QUAVLockPictureDescription, (QUAVpictureStruct*, QUAVpictureDescription*)),
    ROW(Nothing, "unlockPictureDescription", QUAVUnlockPictureDescription, (QUAVpictureStruct*)),
    ROW(Nothing, "lockSoundDescription", QUAVLockSoundDescription, (QUAVsoundStruct*, QUAVsoundDescription*)),
    ROW(Nothing, "unlockSoundDescription", QUAVUnlockSoundDescription, (QUAVsoundStruct*)),
    ROW(Nothing, "QUAVPictureClearCache", QUAVPictureClearCache, (QUAVpictureStruct*)),
    ROW(Value, "QUAVdbCursorFromDBCursor", QUAVdbCursorFromDBCursor, (dbCursor*, QUAVdbCursorDefinition*)),
    ROW(Value, "QUAVdbDatabaseFromDBDatabase", QUAVdbDatabaseFromDBDatabase, (dbDatabase*, QUAVdbEngineDefinition*)),
    ROW(Nothing, "GetControlBounds", QUAVGetControlBounds, (QUAVcontrolInstanceStruct*, VQ::Rect*)),
    ROW(Value, "GetControlVisible", QUAVGetControlVisible, (QUAVcontrolInstanceStruct*)),
    ROW(Boolean, "QUAVGetControlEnabled", QUAVGetControlEnabled, (QUAVcontrolInstanceStruct*)),
    ROW(Nothing, "SetControlVisible", QUAVSetControlVisible, (QUAVcontrolInstanceStruct*, unsigned long)),
    ROW(Value, "QUAVGetControlGraphics", QUAVGetControlGraphics, (QUAVcontrolInstanceStruct*)),
    ROW(Value, "FolderItemFromPath", QUAVFolderItemFromPath, (const char*)),
    ROW(Value, "QUAVpathFromFolderItem", QUAVpathFromFolderItem, (QUAVfolderItemStruct*)),
    ROW(Nothing, "QUAVInvalidateControl", QUAVInvalidateControl, (QUAVcontrolInstanceStruct*)),
    ROW(Nothing, "QUAVInvalidateControlRect", QUAVInvalidateControlRect, (QUAVcontrolInstanceStruct*, int, int, int, int)),
    ROW(Value, "getControlWindow", QUAVGetControlWindow, (QUAVcontrolInstanceStruct*)),
    ROW(Value, "PluginNewInstance", QUAVnewInstance, (const char*)),
    ROW(Nothing, "PluginMarkSocketUsage", QUAVMarkSocketUsage, ()),
    ROW(Nothing, "socketDirectConnect", QUAVSocketConnect, (QUAVsocketStruct*, QUAVstringStruct*, int)),
    ROW(Nothing, "socketClose", QUAVSocketClose, (QUAVsocketStruct*)),
    ROW(Value, "pluginSocketReadAll", QUAVSocketReadAll, (QUAVsocketStruct*)),
    ROW(Value, "pluginSocketRead", QUAVSocketRead, (QUAVsocketStruct*, int)),
    ROW(Nothing, "SocketWrite", QUAVSocketWrite, (QUAVsocketStruct*, QUAVstringStruct*)),
    ROW(Value, "socketLastErrorCode", QUAVSocketLastErrorCode, (QUAVsocketStruct*, int)),
    ROW(Value, "pluginSocketLookahead", QUAVSocketLookahead, (QUAVsocketStruct*, int)),
    ROW(Value, "socketLocalAddressGetter", QUAVSocketLocalAddressGetter, (QUAVsocketStruct*)),
    ROW(Nothing, "socketPoll", QUAVSocketPoll, (QUAVsocketStruct*)),
    ROW(Value, "socketGetEvents", QUAVSocketGetEvents, (QUAVsocketStruct*, int)),
    ROW(Nothing, "RegisterDataSourceInterface", QUAVRegisterDataSourceInterface, (const char*, void (*)())),
    ROW(Nothing, "RegisterDataSource", QUAVRegisterDataSource, (const char*, QUAVdbDatabaseStruct* (*)(char*, int))),
    ROW(Nothing, "DesignAddDataSource", QUAVDesignAddDataSource, (const char*, const char*, char*, int)),
    ROW(Nothing, "RuntimeMsgBox", QUAVMessageBox, (QUAVstringStruct*)),
    ROW(Nothing, "controlEnabledSetter", QUAVSetControlEnabled, (QUAVcontrolInstanceStruct*, long, unsigned char)),
    ROW(Value, "ctlPosGetter", QUAVGetControlPosition, (QUAVcontrolInstanceStruct*, long)),
    ROW(Nothing, "ctlPosSetter", QUAVSetControlPosition, (QUAVcontrolInstanceStruct*, long, long)),
    ROW(Value, "pluginPictureGraphicsGetter", QUAVGetPictureGraphics, (QUAVpictureStruct*)),
    ROW(Value, "newPicture", QUAVNewPicture, (long, long, long)),
    ROW(Value, "newMemoryBlock", QUAVNewMemoryBlock, (int)),
    ROW(Value, "memoryBlockGetPtr", QUAVMemoryBlockGetPtr, (QUAVmemoryBlockStruct*)),
    ROW(Value, "memoryBlockGetSize", QUAVMemoryBlockGetSize, (QUAVmemoryBlockStruct*)),
    ROW(Value, "PtrToMemoryBlock", QUAVPtrToMemoryBlock, (void*)),
    ROW(Nothing, "QUAVSetAccelerator", QUAVSetAccelerator, (QUAVcontrolInstanceStruct*, QUAVstringStruct*)),
    ROW(Double, "QUAVGetVQVersion", QUAVGetVQVersion, ()),
    ROW(Nothing, "RuntimeRaiseException", QUAVRaiseException, (QUAVobjectStruct*)),
    ROW(Value, "RuntimeUBound", QUAVGetArrayUBound, (void*)),
    ROW(Value, "RuntimeDirectReadIntArray", QUAVGetArrayInt, (QUAVintArrayStruct*, int)),
    ROW(Value, "RuntimeDirectReadStringArray", QUAVGetArrayString, (QUAVstringArrayStruct*, int)),
    ROW(Value, "RuntimeDirectReadObjectArray", QUAVGetArrayObject, (QUAVobjectArrayStruct*, int)),
    ROW(Value, "GetTabPanelVisible", QUAVGetTabPanelVisible, (QUAVcontrolInstanceStruct*)),
    ROW(Boolean, "QUAVGetControlFocus", QUAVGetControlFocus, (QUAVcontrolInstanceStruct*)),
    ROW(Nothing, "QUAVSetControlFocus", QUAVSetControlFocus, (QUAVcontrolInstanceStruct*, unsigned char)),
    ROW(Nothing, "QUAVYieldToVQ", QUAVYieldToVQ, ()),
    ROW(Value, "pluginObjectType", QUAVGetClassRef, (const char*)),
    ROW(Value, "CreateInstance", QUAVnewInstance, (QUAVclassRefStruct*)),
    ROW(Nothing, "PluginRegisterInterface", QUAVRegisterInterface, (QUAVinterfaceDefinition*)),
    ROW(Value, "QUAVGetControlParent", QUAVGetControlParent, (QUAVcontrolInstanceStruct*)),
    ROW(Value, "QUAVGetDBHost", QUAVGetDBHost, (QUAVdbDatabaseStruct*)),
    ROW(Value, "QUAVGetDBDatabaseName", QUAVGetDBDatabaseName, (QUAVdbDatabaseStruct*)),
    ROW(Value, "QUAVGetDBPassword", QUAVGetDBPassword, (QUAVdbDatabaseStruct*)),
    ROW(Value, "QUAVGetDBUserName", QUAVGetDBUserName, (QUAVdbDatabaseStruct*)),
    ROW(Value, "QUAVGetDBFromQUAVdbDatabase", QUAVGetDBFromQUAVdbDatabase, (QUAVdbDatabaseStruct*)),
    ROW(Nothing, "QUAVConstructDBDatabase", QUAVConstructDBDatabase, (QUAVdbDatabaseStruct*, dbDatabase*, QUAVdbEngineDefinition*)),
    ROW(Value, "QUAVGetStringEncoding", QUAVGetStringEncoding, (QUAVstringStruct*)),
    ROW(Nothing, "QUAVSetStringEncoding", QUAVSetStringEncoding, (QUAVstringStruct*, unsigned long)),
    ROW(Value, "QUAVDBConnectionDialogCreate", QUAVDBConnectionDialogCreate, ()),
    ROW(Nothing, "QUAVDBConnectionDialogAddField", QUAVDBConnectionDialogAddField, (unsigned long, QUAVstringStruct*, QUAVstringStruct*, unsigned char)),
    ROW(Value, "QUAVDBConnectionDialogShow", QUAVDBConnectionDialogShow, (unsigned long, QUAVstringStruct*)),
    ROW(Nothing, "QUAVDBConnectionDialogDelete", QUAVDBConnectionDialogDelete, (unsigned long)),
    ROW(Value, "QUAVGetControlName", QUAVGetControlName, (QUAVcontrolInstanceStruct*)),
    ROW(Boolean, "QUAVIsHIViewWindow", QUAVIsHIViewWindow, (QUAVwindowStruct*)),
    ROW(Value, "QUAVBuildPictureFromBuffer", QUAVBuildPictureFromBuffer, (long, long, VQPixelType, void*, long)),
    ROW(Value, "QUAVGetFontEncoding", QUAVGetFontEncoding, (const char*)),
    ROW(Value, "QUAVConvertString", QUAVConvertString, (QUAVstringStruct*, unsigned long)),
    ROW(Value, "QUAVGetPictureMask", QUAVGetPictureMask, (QUAVpictureStruct*, unsigned char)),
    ROW(Boolean, "QUAVInDebugMode", QUAVInDebugMode, ()),
    ROW(Nothing, "RuntimeGraphicsDrawString", QUAVGraphicsDrawString, (QUAVgraphicsStruct*, QUAVstringStruct*, long, long, long)),
    ROW(Nothing, "QUAVGetGraphicsFontStyle", QUAVGetGraphicsFontStyle, (QUAVgraphicsStruct*, QUAVfontStyle*)),
    ROW(Nothing, "QUAVSetGraphicsStyle", QUAVSetGraphicsStyle, (QUAVgraphicsStruct*, QUAVfontStyle*)),
    ROW(Nothing, "QUAVStripAmpersands", QUAVStripAmpersands, (QUAVstringStruct**)),
    ROW(Value, "RuntimeGraphicsStringWidth", QUAVGraphicsStringWidth, (QUAVgraphicsStruct*, QUAVstringStruct*)),
    ROW(Value, "RuntimeGraphicsStringHeight", QUAVGraphicsStringHeight, (QUAVgraphicsStruct*, QUAVstringStruct*, long)),
    ROW(Value, "RuntimeGraphicsTextHeight", QUAVGraphicsTextHeight, (QUAVgraphicsStruct*)),
    ROW(Value, "RuntimeGraphicsTextAscent", QUAVGraphicsTextAscent, (QUAVgraphicsStruct*)),
    ROW(Nothing, "pluginSocketListen", QUAVSocketListen, (QUAVsocketStruct*)),
    ROW(Value, "QUAVGetProjectFolder", QUAVGetProjectFolder, ()),
    ROW(Value, "QUAVGetControlHandle", QUAVGetControlHandle, (QUAVcontrolInstanceStruct*)),
    ROW(Value, "QUAVGraphicsDC", QUAVGraphicsDC, (QUAVgraphicsStruct*)),
    ROW(Nothing, "QUAVDrawPicturePrimitive", QUAVDrawPicturePrimitive, (QUAVgraphicsStruct*, QUAVpictureStruct*, VQ::Rect const*, int)),
    ROW(Nothing, "PluginRegisterModule", QUAVRegisterModule, (QUAVmoduleDefinition*)),
    ROW(Value, "QUAVLoadGlobalMethod", QUAVLoadGlobalMethod, (const char*, const char*)),
    ROW(Value, "QUAVLoadObjectMethod", QUAVLoadObjectMethod, (QUAVobjectStruct*, const char*)),
    ROW(Boolean, "QUAVGetPropValueInt", QUAVGetPropValue, (QUAVobjectStruct*, const char*, long*)),
    ROW(Boolean, "QUAVGetPropValueString", QUAVGetPropValue, (QUAVobjectStruct*, const char*, QUAVstringStruct**)),
    ROW(Boolean, "QUAVGetPropValueDouble", QUAVGetPropValue, (QUAVobjectStruct*, const char*, double*)),
    ROW(Boolean, "QUAVGetPropValueObject", QUAVGetPropValue, (QUAVobjectStruct*, const char*, QUAVobjectStruct**)),
    ROW(Boolean, "QUAVGetPropValueBool", QUAVGetPropValue, (QUAVobjectStruct*, const char*, unsigned char*)),
    ROW(Nothing, "QUAVSetDBIsConnected", QUAVSetDBIsConnected, (QUAVdbDatabaseStruct*, unsigned char)),
    ROW(Value, "stringToVariant", QUAVNewVariantString, (QUAVstringStruct*)),
    ROW(Value, "intToVariant", QUAVNewVariantInteger, (long)),
    ROW(Value, "doubleToVariant", QUAVNewVariantDouble, (double)),
    ROW(Value, "booleanToVariant", QUAVNewVariantBoolean, (unsigned char)),
    ROW(Value, "colorToVariant", QUAVNewVariantColor, (long)),
    ROW(Boolean, "QUAVSetPropValueInt", QUAVSetPropValue, (QUAVobjectStruct*, const char*, long)),
    ROW(Boolean, "QUAVSetPropValueString", QUAVSetPropValue, (QUAVobjectStruct*, const char*, QUAVstringStruct*)),
    ROW(Boolean, "QUAVSetPropValueDouble", QUAVSetPropValue, (QUAVobjectStruct*, const char*, double)),
    ROW(Boolean, "QUAVSetPropValueObject", QUAVSetPropValue, (QUAVobjectStruct*, const char*, QUAVobjectStruct*)),
    ROW(Boolean, "QUAVSetPropValueBoolean", QUAVSetPropValue, (QUAVobjectStruct*, const char*, unsigned char)),
    ROW(Value, "QUAVGraphicsGdkDrawable", QUAVGraphicsGdkDrawable, (QUAVgraphicsStruct*)),
  };
}

uint64_t ExpectedAnswer(const Row& row, int call) {
  switch (row.kind) {
    case Kind::Nothing: return 0;
    case Kind::Value: return kValueMarker + row.index;
    case Kind::Boolean: return (kBooleanAnswers[call] & 0xFF) != 0;
    case Kind::Double: return Bits(4.5 + row.index);
  }
  return 0;
}

TEST(HostWrappers, EveryWrapperFollowsTheLookupRule) {
  QUAVPluginMain(&RecordingResolver);
  std::vector<Row> rows = WrapperRows();
  ASSERT_EQ(rows.size(), 131u);  // with the four written by hand, the SDK's 135
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.wrapper) + " -> " + row.entry);
    const std::vector<std::string> askedOnce{row.entry};

    sServedName = nullptr;
    for (int call = 0; call < 2; ++call) {
      sAsked.clear();
      sHostCalls.clear();
      EXPECT_EQ(row.call(), 0u) << "neutral result without the service";
      EXPECT_EQ(sAsked, askedOnce) << "a failed lookup is repeated";
      EXPECT_TRUE(sHostCalls.empty());
    }

    sServedName = row.entry;
    sServedEntry = row.fake;
    sHostCalls.clear();
    for (int call = 0; call < 2; ++call) {
      sAsked.clear();
      EXPECT_EQ(row.call(), ExpectedAnswer(row, call));
      EXPECT_EQ(sAsked, call == 0 ? askedOnce : std::vector<std::string>{}) << "found once, kept";
      ASSERT_EQ(sHostCalls.size(), static_cast<size_t>(call + 1));
      EXPECT_EQ(sHostCalls.back().row, row.index);
      EXPECT_EQ(sHostCalls.back().args, row.args) << "arguments passed through unchanged";
    }
  }
  sServedName = nullptr;
}

}  // namespace
