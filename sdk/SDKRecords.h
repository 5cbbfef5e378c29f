// The records and handles that a plug-in and its host exchange. The records are a binary format
// shared with the host, word for word: a plug-in fills them in static, writable data and the host
// writes some of their words when it registers a class. Handles are pointers to the host's own
// objects; a plug-in reads only the few words named here and passes the rest through.
#pragma once

#include <stddef.h>

// The SDK version that the records follow, announced through "RegisterPluginVersion".
constexpr long kQUAVSDKVersion = 6;

struct QUAVobjectStruct;
struct QUAVstringStruct;
struct QUAVclassRefStruct;

// A plug-in's constructor and destructor both take the object they work on.
typedef void (*QUAVobjectFunction)(QUAVobjectStruct* object);

// A property getter or setter of -1 asks the host to read or write the instance-data field at byte
// offset param itself; a setter of 0 makes the property read-only.
#define QUAV_HOST_ACCESSOR ((void*)-1)

struct QUAVpropertyDefinition {
  const char* leadingText;  // word 0: the host's; the system writes null or ""
  const char* name;         // word 1
  const char* type;         // word 2: "Integer", "String", "Boolean", "Object" or a class name
  long flags;               // word 3: the host's meaning; 0 or 2 in this system
  void* getter;             // word 4: QUAV_HOST_ACCESSOR or a function (object, param) -> value
  void* setter;             // word 5: QUAV_HOST_ACCESSOR, 0, or a function (object, param, value)
  long param;               // word 6: byte offset of the field in the instance data
  long reserved[3] = {};    // words 7 to 9: 0
};

struct QUAVmethodDefinition {
  void* function;           // word 0: takes the object first, then the declared parameters
  long reserved;            // word 1: 0
  const char* declaration;  // word 2: as written in the host's language, e.g. "Run()"
};

struct QUAVevent {
  const char* declaration;  // word 0: e.g. "Print(msg As String)"
  long hostEvent;           // word 1: 0 in the record; the host's name for the event, written at registration
};

struct QUAVclassDefinition {
  long version;                      // word 0: kQUAVSDKVersion
  const char* className;             // word 1
  const char* superclassName;        // word 2: null or "" for none
  long instanceDataSize;             // word 3: bytes of plug-in data in each object
  long hostDataOffset;               // word 4: 0 in the record; written by the host at registration
  QUAVobjectFunction constructor;    // word 5: null for none
  QUAVobjectFunction destructor;     // word 6: null for none
  QUAVpropertyDefinition* properties;  // word 7
  long propertyCount;                // word 8
  QUAVmethodDefinition* methods;     // word 9
  long methodCount;                  // word 10
  QUAVevent* events;                 // word 11
  long eventCount;                   // word 12
  long reserved[7] = {};             // words 13 to 19: 0
};

// The host reads these records as 32-bit words; any drift breaks registration silently.
static_assert(sizeof(void*) == 4 && sizeof(long) == 4, "the SDK records are IA-32 words");
static_assert(sizeof(QUAVclassDefinition) == 80, "class record is 20 words");
static_assert(sizeof(QUAVpropertyDefinition) == 40, "property record is 10 words");
static_assert(sizeof(QUAVmethodDefinition) == 12, "method record is 3 words");
static_assert(sizeof(QUAVevent) == 8, "event record is 2 words");
static_assert(offsetof(QUAVclassDefinition, className) == 1 * 4, "class word 1");
static_assert(offsetof(QUAVclassDefinition, superclassName) == 2 * 4, "class word 2");
static_assert(offsetof(QUAVclassDefinition, instanceDataSize) == 3 * 4, "class word 3");
static_assert(offsetof(QUAVclassDefinition, hostDataOffset) == 4 * 4, "class word 4");
static_assert(offsetof(QUAVclassDefinition, constructor) == 5 * 4, "class word 5");
static_assert(offsetof(QUAVclassDefinition, destructor) == 6 * 4, "class word 6");
static_assert(offsetof(QUAVclassDefinition, properties) == 7 * 4, "class word 7");
static_assert(offsetof(QUAVclassDefinition, propertyCount) == 8 * 4, "class word 8");
static_assert(offsetof(QUAVclassDefinition, methods) == 9 * 4, "class word 9");
static_assert(offsetof(QUAVclassDefinition, methodCount) == 10 * 4, "class word 10");
static_assert(offsetof(QUAVclassDefinition, events) == 11 * 4, "class word 11");
static_assert(offsetof(QUAVclassDefinition, eventCount) == 12 * 4, "class word 12");
static_assert(offsetof(QUAVclassDefinition, reserved) == 13 * 4, "class words 13 to 19");
static_assert(offsetof(QUAVpropertyDefinition, name) == 1 * 4, "property word 1");
static_assert(offsetof(QUAVpropertyDefinition, type) == 2 * 4, "property word 2");
static_assert(offsetof(QUAVpropertyDefinition, flags) == 3 * 4, "property word 3");
static_assert(offsetof(QUAVpropertyDefinition, getter) == 4 * 4, "property word 4");
static_assert(offsetof(QUAVpropertyDefinition, setter) == 5 * 4, "property word 5");
static_assert(offsetof(QUAVpropertyDefinition, param) == 6 * 4, "property word 6");
static_assert(offsetof(QUAVpropertyDefinition, reserved) == 7 * 4, "property words 7 to 9");
static_assert(offsetof(QUAVmethodDefinition, reserved) == 1 * 4, "method word 1");
static_assert(offsetof(QUAVmethodDefinition, declaration) == 2 * 4, "method word 2");
static_assert(offsetof(QUAVevent, hostEvent) == 1 * 4, "event word 1");

// Handles. Only the words named here are the plug-in's to read.

// A host object, counted by the host. Word 1 is its class.
struct QUAVobjectStruct {
  unsigned long hostWord0;
  QUAVclassRefStruct* classRef;
};

// A host string, counted by the host. The buffer holds a length byte, the bytes and a NUL; text
// exchanged with the host is UTF-8. The helpers are static so that a nil handle is legal input.
struct QUAVstringStruct {
  unsigned long hostWord0;
  unsigned char* buffer;
  long hostWord2;
  long length;

  static int Length(const QUAVstringStruct* s);             // 0 for nil
  static const char* CString(const QUAVstringStruct* s);    // "" for nil
  static const unsigned char* PString(const QUAVstringStruct* s);  // a zero length byte for nil
};
static_assert(offsetof(QUAVobjectStruct, classRef) == 1 * 4, "object word 1 is the class");
static_assert(offsetof(QUAVstringStruct, buffer) == 1 * 4, "string word 1 is the buffer");
static_assert(offsetof(QUAVstringStruct, length) == 3 * 4, "string word 3 is the length");

// A control record: word 15 is the offset of a control's plug-in data in a control instance.
struct QUAVcontrol {
  unsigned long hostWords[15];
  long controlDataOffset;
};
static_assert(offsetof(QUAVcontrol, controlDataOffset) == 15 * 4, "control word 15");

// Opaque handles and records that the wrappers only pass through.
struct QUAVclassRefStruct;
struct QUAVcontrolInstanceStruct;
struct QUAVgraphicsStruct;
struct QUAVpictureStruct;
struct QUAVpictureDescription;
struct QUAVsoundStruct;
struct QUAVsoundDescription;
struct QUAVsocketStruct;
struct QUAVfolderItemStruct;
struct QUAVmemoryBlockStruct;
struct QUAVdbDatabaseStruct;
struct QUAVdbEngineDefinition;
struct QUAVdbTableDefinition;
struct QUAVdbCursorDefinition;
struct QUAVinterfaceDefinition;
struct QUAVmoduleDefinition;
struct QUAVwindowStruct;
struct QUAVfontStyle;
struct QUAVintArrayStruct;
struct QUAVstringArrayStruct;
struct QUAVobjectArrayStruct;
struct dbCursor;
struct dbDatabase;
// The host's pixel formats; any 32-bit value may come through.
enum VQPixelType : int { kVQPixelTypeDefault = 0 };

namespace VQ {
struct Rect {
  short top, left, bottom, right;
};
}  // namespace VQ

// The first four bytes of the text, padded with blanks, as one word in memory order.
unsigned long QUAVstringToOSType(const QUAVstringStruct* s);
