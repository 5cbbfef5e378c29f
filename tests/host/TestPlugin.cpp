// A small plug-in for the host tests: classes with properties of both accessor forms, methods,
// events, a subclass, a raising constructor and an exception class of its own. It marks what
// the host makes it do through the test's "TestNote" service.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "foundation/string.h"
#include "sdk/HostExports.h"
#include "sdk/PluginMain.h"

namespace {

void Note(const char* text) {
  typedef void (*NoteService)(const char*);
  if (auto note = reinterpret_cast<NoteService>(CallResolver("TestNote"))) note(text);
}

// --- TestWidget

struct WidgetData {
  long count;
  QUAVstringStruct* label;
  long serial;
  unsigned char flag;
  double ratio;
  long guarded;
  QUAVobjectStruct* partner;
};

void WidgetConstructor(QUAVobjectStruct* self);
void WidgetDestructor(QUAVobjectStruct* self);
QUAVstringStruct* WidgetGetLabel(QUAVobjectStruct* self, long param);
void WidgetSetLabel(QUAVobjectStruct* self, long param, QUAVstringStruct* value);
long WidgetTwice(QUAVobjectStruct* self, long x);
QUAVstringStruct* WidgetDescribe(QUAVobjectStruct* self);
void WidgetFire(QUAVobjectStruct* self, long value);
QUAVstringStruct* WidgetAsk(QUAVobjectStruct* self, QUAVstringStruct* prompt);
QUAVstringStruct* WidgetEncode(QUAVobjectStruct* self, long code);
void WidgetFail(QUAVobjectStruct* self, QUAVstringStruct* detail);
QUAVstringStruct* WidgetMethodText(QUAVobjectStruct* self, QUAVobjectStruct* target, long index);
void WidgetSwallow(QUAVobjectStruct* self, QUAVstringStruct* text);
void WidgetRefuseGuarded(QUAVobjectStruct* self, long param, long value);

QUAVpropertyDefinition sWidgetProperties[] = {
    {"", "Count", "Integer", 2, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(WidgetData, count)},
    {"", "Label", "String", 0, reinterpret_cast<void*>(&WidgetGetLabel),
     reinterpret_cast<void*>(&WidgetSetLabel), offsetof(WidgetData, label)},
    {"", "Serial", "Integer", 2, QUAV_HOST_ACCESSOR, nullptr, offsetof(WidgetData, serial)},
    {"", "Flag", "Boolean", 0, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(WidgetData, flag)},
    {"", "Ratio", "Double", 0, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(WidgetData, ratio)},
    {"", "Guarded", "Integer", 0, QUAV_HOST_ACCESSOR, reinterpret_cast<void*>(&WidgetRefuseGuarded),
     offsetof(WidgetData, guarded)},
    {"", "Partner", "TestWidget", 0, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(WidgetData, partner)},
};

QUAVmethodDefinition sWidgetMethods[] = {
    {reinterpret_cast<void*>(&WidgetTwice), 0, "Twice(x As Integer) As Integer"},
    {reinterpret_cast<void*>(&WidgetDescribe), 0, "Describe() As String"},
    {reinterpret_cast<void*>(&WidgetFire), 0, "Fire(value As Integer)"},
    {reinterpret_cast<void*>(&WidgetAsk), 0, "Ask(prompt As String) As String"},
    {reinterpret_cast<void*>(&WidgetEncode), 0, "Encode(code As Integer) As String"},
    {reinterpret_cast<void*>(&WidgetFail), 0, "Fail(detail As String)"},
    {reinterpret_cast<void*>(&WidgetMethodText), 0,
     "MethodText(target As Object, index As Integer) As String"},
    {reinterpret_cast<void*>(&WidgetSwallow), 0, "Swallow(text As String)"},
};

QUAVevent sWidgetEvents[] = {
    {"Changed(value As Integer)", 0},
    {"Question(prompt As String) As String", 0},
};

QUAVclassDefinition sWidgetClass = {
    kQUAVSDKVersion, "TestWidget", nullptr, sizeof(WidgetData), 0, &WidgetConstructor,
    &WidgetDestructor, sWidgetProperties, 7, sWidgetMethods, 8, sWidgetEvents, 2};

WidgetData* Widget(QUAVobjectStruct* self) {
  return static_cast<WidgetData*>(QUAVGetClassData(self, &sWidgetClass));
}

long sSerials = 0;

void WidgetConstructor(QUAVobjectStruct* self) {
  Note("Widget constructor");
  Widget(self)->count = 1;
  Widget(self)->serial = ++sSerials;
}

void WidgetDestructor(QUAVobjectStruct* self) {
  Note("Widget destructor");
  QUAVUnlockString(Widget(self)->label);
  Widget(self)->label = nullptr;
  QUAVUnlockObject(Widget(self)->partner);
  Widget(self)->partner = nullptr;
}

// The getter's result is the caller's reference; param is the record's, the field's offset.
QUAVstringStruct* WidgetGetLabel(QUAVobjectStruct* self, long param) {
  QUAVstringStruct* label =
      *reinterpret_cast<QUAVstringStruct**>(reinterpret_cast<char*>(Widget(self)) + param);
  QUAVLockString(label);
  return label;
}

void WidgetSetLabel(QUAVobjectStruct* self, long param, QUAVstringStruct* value) {
  QUAVstringStruct*& field =
      *reinterpret_cast<QUAVstringStruct**>(reinterpret_cast<char*>(Widget(self)) + param);
  QUAVLockString(value);
  QUAVUnlockString(field);
  field = value;
}

long WidgetTwice(QUAVobjectStruct*, long x) { return 2 * x; }

// A setter that refuses every change, as a busy object does: it raises and changes nothing.
void WidgetRefuseGuarded(QUAVobjectStruct*, long, long) {
  QUAVobjectStruct* error = QUAVnewInstance("OutOfBoundsException");
  QUAVRaiseException(error);
  QUAVUnlockObject(error);
}

QUAVstringStruct* WidgetDescribe(QUAVobjectStruct* self) {
  char text[64];
  int n = snprintf(text, sizeof text, "Widget %ld of %ld", Widget(self)->serial, Widget(self)->count);
  return QUAVBuildString(text, n);
}

void WidgetFire(QUAVobjectStruct* self, long value) {
  typedef void (*Changed)(QUAVobjectStruct*, long);
  auto handler = reinterpret_cast<Changed>(
      QUAVGetEventInstance(reinterpret_cast<QUAVcontrolInstanceStruct*>(self), &sWidgetEvents[0]));
  if (handler) handler(self, value);
}

// The handler's answer carries one reference, which goes on to our caller.
QUAVstringStruct* WidgetAsk(QUAVobjectStruct* self, QUAVstringStruct* prompt) {
  typedef QUAVstringStruct* (*Question)(QUAVobjectStruct*, QUAVstringStruct*);
  auto handler = reinterpret_cast<Question>(
      QUAVGetEventInstance(reinterpret_cast<QUAVcontrolInstanceStruct*>(self), &sWidgetEvents[1]));
  return handler ? handler(self, prompt) : nullptr;
}

// Binds the executable's encoder, which the plug-in can only have found when it was loaded.
QUAVstringStruct* WidgetEncode(QUAVobjectStruct*, long code) {
  char bytes[16];
  int n = UTF8Encode(static_cast<unsigned long>(code), bytes);
  return QUAVBuildString(bytes, n);
}

// --- TestError: an exception class of the plug-in under the host's RuntimeException

struct ErrorData {
  QUAVstringStruct* detail;
};

void ErrorDestructor(QUAVobjectStruct* self);

QUAVpropertyDefinition sErrorProperties[] = {
    {"", "Detail", "String", 0, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(ErrorData, detail)},
};

QUAVclassDefinition sErrorClass = {
    kQUAVSDKVersion, "TestError", "RuntimeException", sizeof(ErrorData), 0, nullptr,
    &ErrorDestructor, sErrorProperties, 1, nullptr, 0, nullptr, 0};

void ErrorDestructor(QUAVobjectStruct* self) {
  auto* data = static_cast<ErrorData*>(QUAVGetClassData(self, &sErrorClass));
  QUAVUnlockString(data->detail);
  data->detail = nullptr;
}

// Raises and then lets go of its own reference: the host keeps what it holds pending.
void WidgetFail(QUAVobjectStruct*, QUAVstringStruct* detail) {
  QUAVobjectStruct* error = QUAVnewInstance("TestError");
  if (!error) return;
  auto* data = static_cast<ErrorData*>(QUAVGetClassData(error, &sErrorClass));
  QUAVLockString(detail);
  data->detail = detail;
  QUAVRaiseException(error);
  QUAVUnlockObject(error);
}

// Strings across the boundary: the host writes its declaration into a string of ours, and the
// text we answer is made by our own string code for the host to free.
QUAVstringStruct* WidgetMethodText(QUAVobjectStruct*, QUAVobjectStruct* target, long index) {
  typedef unsigned char (*GetClassMethod)(QUAVclassRefStruct*, unsigned long, void**, string*);
  auto get = reinterpret_cast<GetClassMethod>(CallResolver("QUAVGetClassMethod"));
  if (!get || !target) return nullptr;
  void* function = nullptr;
  string declaration;
  if (!get(target->classRef, static_cast<unsigned long>(index), &function, &declaration)) return nullptr;
  string answer = declaration + string(" (seen)");
  return reinterpret_cast<QUAVstringStruct*>(answer.ExtractStringStorage());
}

// Takes over the caller's reference and lets our own string code release it.
void WidgetSwallow(QUAVobjectStruct*, QUAVstringStruct* text) {
  string taken;
  taken.AdoptReference(reinterpret_cast<stringStorage*>(text));
}

// --- TestGadget, a subclass of TestWidget

struct GadgetData {
  long extra;
};

void GadgetConstructor(QUAVobjectStruct* self);
void GadgetDestructor(QUAVobjectStruct*) { Note("Gadget destructor"); }
void GadgetPing(QUAVobjectStruct* self);
QUAVstringStruct* GadgetDescribe(QUAVobjectStruct* self);

QUAVpropertyDefinition sGadgetProperties[] = {
    {"", "Extra", "Integer", 0, QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(GadgetData, extra)},
};
QUAVmethodDefinition sGadgetMethods[] = {
    {reinterpret_cast<void*>(&GadgetPing), 0, "Ping()"},
    {reinterpret_cast<void*>(&GadgetDescribe), 0, "Describe() As String"},
};
QUAVevent sGadgetEvents[] = {
    {"Pinged()", 0},
};
QUAVclassDefinition sGadgetClass = {
    kQUAVSDKVersion, "TestGadget", "TestWidget", sizeof(GadgetData), 0, &GadgetConstructor,
    &GadgetDestructor, sGadgetProperties, 1, sGadgetMethods, 2, sGadgetEvents, 1};

void GadgetConstructor(QUAVobjectStruct* self) {
  Note("Gadget constructor");
  static_cast<GadgetData*>(QUAVGetClassData(self, &sGadgetClass))->extra = 7;
}

QUAVstringStruct* GadgetDescribe(QUAVobjectStruct*) { return QUAVBuildString("Gadget", 6); }

void GadgetPing(QUAVobjectStruct* self) {
  typedef void (*Pinged)(QUAVobjectStruct*);
  auto handler = reinterpret_cast<Pinged>(
      QUAVGetEventInstance(reinterpret_cast<QUAVcontrolInstanceStruct*>(self), &sGadgetEvents[0]));
  if (handler) handler(self);
}

// --- TestRaiser: its constructor raises, as a class that cannot work on this platform does

void RaiserConstructor(QUAVobjectStruct*) {
  Note("Raiser constructor");
  QUAVobjectStruct* error = QUAVnewInstance("RuntimeException");
  QUAVRaiseException(error);
  QUAVUnlockObject(error);
}
void RaiserDestructor(QUAVobjectStruct*) { Note("Raiser destructor"); }

QUAVclassDefinition sRaiserClass = {
    kQUAVSDKVersion, "TestRaiser", "", 4, 0, &RaiserConstructor, &RaiserDestructor,
    nullptr, 0, nullptr, 0, nullptr, 0};

// A record the host must refuse: its superclass is nowhere.
QUAVclassDefinition sOrphanClass = {
    kQUAVSDKVersion, "TestOrphan", "NoSuchClass", 0, 0, nullptr, nullptr,
    nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

extern "C" void PluginEntry() {
  Note("PluginEntry");
  QUAVRegisterClass(&sWidgetClass);
  QUAVRegisterClass(&sGadgetClass);
  QUAVRegisterClass(&sRaiserClass);
  QUAVRegisterClass(&sErrorClass);
  QUAVRegisterClass(&sOrphanClass);
}
