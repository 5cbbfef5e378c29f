// _ABFClass: the address-book class. Its methods mirror an address-book framework that this
// platform does not have, so the class is inert: creating an instance raises the host's
// RuntimeException, and every method answers the neutral value of its result type. Scripts
// written against the class still compile.

#include "sdk/PluginMain.h"

#include <cstdint>

namespace {

using Self = QUAVobjectStruct*;
using Integer = int32_t;
using Boolean = bool;
using String = QUAVstringStruct*;
using ByrefInteger = Integer*;

constexpr Integer kNeutralInteger = 0;
constexpr Boolean kNeutralBoolean = false;
// nil is the host's empty string
constexpr String kNeutralString = nullptr;

// One routine per method, so the host sees as many entry points as declarations. None reads
// its arguments: a Byref argument keeps what the caller put there.
#define ABF_METHOD(routine, result, params, declaration) \
  result routine params { return kNeutral##result; }
#include "plugins/kontakto/ABFMethods.def"
#undef ABF_METHOD

QUAVmethodDefinition sMethods[] = {
#define ABF_METHOD(routine, result, params, declaration) \
  {reinterpret_cast<void*>(&routine), 0, declaration},
#include "plugins/kontakto/ABFMethods.def"
#undef ABF_METHOD
};

constexpr int kMethodCount = sizeof(sMethods) / sizeof(sMethods[0]);
static_assert(kMethodCount == 117, "the class offers the framework's 117 functions and constants");

void ABFClassInitializer(QUAVobjectStruct*) {
  // A host that makes no RuntimeException has nothing to raise; a nil would reach its raiser.
  QUAVobjectStruct* exception = QUAVnewInstance("RuntimeException");
  if (exception == nullptr) return;
  QUAVRaiseException(exception);
  // the host keeps its own reference to what it raises; this one was handed to us
  QUAVUnlockObject(exception);
}

void ABFClassFinalizer(QUAVobjectStruct*) {}

// Static and writable: the host writes the data offset into it at registration.
QUAVclassDefinition sABFClass = {
    kQUAVSDKVersion,      // version
    "_ABFClass",          // class name
    nullptr,              // no superclass: a null word, not ""
    1,                    // instance data size: one byte, never used
    0,                    // host data offset, the host's to write
    ABFClassInitializer,  // constructor
    ABFClassFinalizer,    // destructor
    nullptr, 0,           // properties
    sMethods, kMethodCount,
    nullptr, 0,           // events
    {},                   // the seven trailing words
};

}  // namespace

// The class is registered whatever the host's version: it asks nothing of it.
void PluginEntry() { QUAVRegisterClass(&sABFClass); }
