#include "sdk/HostWrappers.h"

#include "sdk/PluginMain.h"

namespace {

// The result a wrapper gives when the host lacks its service.
template <typename T>
T Neutral() {
  return T();
}
template <>
void Neutral<void>() {}

inline bool LowByteSet(unsigned char answer) { return answer != 0; }

}  // namespace

// The cache is written only by a successful lookup, so a service the host adds later is found.
#define QUAV_WRAPPER_RULE(result, hostResult, convert, name, entry, params, args) \
  result name params {                                                          \
    typedef hostResult(*Entry) params;                                          \
    static Entry sEntry;                                                        \
    if (!sEntry) sEntry = reinterpret_cast<Entry>(CallResolver(entry));         \
    if (sEntry) return convert(sEntry args);                                    \
    return Neutral<result>();                                                   \
  }

#define QUAV_WRAPPER_NOTHING(result, name, entry, params, args) \
  QUAV_WRAPPER_RULE(result, result, , name, entry, params, args)
#define QUAV_WRAPPER_VALUE QUAV_WRAPPER_NOTHING
#define QUAV_WRAPPER_DOUBLE QUAV_WRAPPER_NOTHING
// The host answers a Boolean in its low byte; the rest of the register is not part of the answer.
#define QUAV_WRAPPER_BOOLEAN(result, name, entry, params, args) \
  QUAV_WRAPPER_RULE(result, unsigned char, LowByteSet, name, entry, params, args)
#define QUAV_WRAPPER_SPECIAL(result, name, entry, params, args)
#include "sdk/HostWrappers.def"
#undef QUAV_WRAPPER_NOTHING
#undef QUAV_WRAPPER_VALUE
#undef QUAV_WRAPPER_BOOLEAN
#undef QUAV_WRAPPER_DOUBLE
#undef QUAV_WRAPPER_SPECIAL

// Without the host's interpretation the text stands for itself; the lock keeps the caller's
// ownership the same either way: one reference to the result.
QUAVstringStruct* QUAVInterpretConstantValue(QUAVstringStruct* s) {
  typedef QUAVstringStruct* (*Entry)(QUAVstringStruct*);
  static Entry sEntry;
  if (!sEntry) sEntry = reinterpret_cast<Entry>(CallResolver("PluginInterpretConstantValue"));
  if (sEntry) return sEntry(s);
  QUAVLockString(s);
  return s;
}

// The host knows an event by the word it wrote into the record at registration, not by the record.
void* QUAVGetEventInstance(QUAVcontrolInstanceStruct* instance, QUAVevent* event) {
  typedef void* (*Entry)(QUAVcontrolInstanceStruct*, long);
  static Entry sEntry;
  if (!sEntry) sEntry = reinterpret_cast<Entry>(CallResolver("GetEventInstance"));
  if (!sEntry) return nullptr;
  return sEntry(instance, event ? event->hostEvent : 0);  // no record, no event: the host answers nil
}

// Plain address arithmetic on words the host wrote; a nil handle has no data to point into.
void* QUAVGetControlData(QUAVcontrolInstanceStruct* instance, QUAVcontrol* control) {
  if (!instance || !control) return nullptr;
  return reinterpret_cast<char*>(instance) + control->controlDataOffset;
}

void* QUAVGetClassData(QUAVobjectStruct* object, QUAVclassDefinition* record) {
  if (!object || !record) return nullptr;
  return reinterpret_cast<char*>(object) + record->hostDataOffset;
}
