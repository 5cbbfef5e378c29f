// What the host sees when it loads Joyvane: the start-up calls, the three class records and the
// one exported entry point.
#include <dlfcn.h>
#include <string.h>

#include "tests/joyvane/JoyvaneFixture.h"

namespace joytest {
namespace {

using Registration = JoyvaneTest;

// The whole trace is compared, so an extra call, a missing one or a changed order fails. The
// version has to be announced before the first class is registered.
TEST_F(Registration, AnnouncesVersionSixThenRegistersElementDeviceManager) {
  std::vector<std::string> trace;
  for (unsigned long i = 0; i < vqhost::Trace().size(); i++) trace.push_back(vqhost::Trace()[i].CString());
  const std::vector<std::string> expected{"RegisterPluginVersion 6", "PluginRegisterClass JoyvaneElement",
                                          "PluginRegisterClass JoyvaneDevice", "PluginRegisterClass JoyvaneManager"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(sPlugin->errors.size(), 0u);
}

TEST_F(Registration, ExportsOnlyItsEntryPoint) {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so this looks at the
  // copy the fixture loaded. It still adds a reference, which dlclose drops below.
  void* handle = dlopen(JOYVANE_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(dlsym(handle, "QUAVPluginMain"), nullptr);
  // These names are internal to the library. A null result means that the dynamic linker cannot
  // see them, so they cannot clash with the same names in another plug-in.
  for (const char* hidden : {"PluginEntry", "gResolver", "NewJoyvaneElementObject", "QUAVBuildString"})
    EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
  dlclose(handle);
}

// The expected class record. Instance data sizes are exact, so adding a field to an object's data
// means changing its row here.
struct ClassRow {
  const char* name;
  long instanceDataSize;
  bool constructor;
  bool destructor;
  std::vector<std::string> methods;
};

// Only the manager has a constructor, and the device has neither constructor nor destructor.
// Device and element objects must therefore work without any set-up by the host.
TEST_F(Registration, ClassRecords) {
  const ClassRow rows[] = {
      {"JoyvaneManager", 8, true, true,
       {"DeviceCount() As Integer", "Device(deviceIndex As Integer) As JoyvaneDevice",
        "WaitForElement(timeOut As Single) As JoyvaneElement"}},
      {"JoyvaneDevice", 4, false, false, {"Element(index as Integer) As JoyvaneElement"}},
      {"JoyvaneElement", 4, false, true, {}},
  };
  for (const ClassRow& row : rows) {
    SCOPED_TRACE(row.name);
    vqhost::HostClass* cls = vqhost::FindClass(row.name);
    ASSERT_NE(cls, nullptr);
    const QUAVclassDefinition* r = cls->record;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->version, 6);
    EXPECT_STREQ(r->className, row.name);
    ASSERT_NE(r->superclassName, nullptr);
    EXPECT_STREQ(r->superclassName, "");
    EXPECT_EQ(r->instanceDataSize, row.instanceDataSize);
    EXPECT_EQ(r->constructor != nullptr, row.constructor);
    EXPECT_EQ(r->destructor != nullptr, row.destructor);
    EXPECT_EQ(r->events, nullptr);
    EXPECT_EQ(r->eventCount, 0);
    for (long word : r->reserved) EXPECT_EQ(word, 0);
    // Stops the row on a mismatch, because the loop below indexes the record's table by the
    // expected count.
    ASSERT_EQ(r->methodCount, static_cast<long>(row.methods.size()));
    // A class without methods has a null table, not a pointer to an empty one.
    if (row.methods.empty()) {
      EXPECT_EQ(r->methods, nullptr);
    }
    for (size_t i = 0; i < row.methods.size(); i++) {
      // The declaration is compared letter by letter, including the lower-case "as" in the
      // device's Element method.
      EXPECT_EQ(std::string(r->methods[i].declaration), row.methods[i]);
      EXPECT_NE(r->methods[i].function, nullptr);
      EXPECT_EQ(r->methods[i].reserved, 0);
    }
  }
}

struct PropertyRow {
  const char* name;
  const char* type;
};

// Properties are matched by position, so their order in the record counts as well as their names
// and types.
TEST_F(Registration, PropertyRecordsAreReadOnlyGetters) {
  const struct {
    const char* cls;
    std::vector<PropertyRow> properties;
  } classes[] = {
      {"JoyvaneManager", {}},
      {"JoyvaneDevice", {{"Index", "Integer"}, {"Name", "String"}, {"Connected", "Boolean"}, {"ElementCount", "Integer"}}},
      {"JoyvaneElement", {{"Name", "String"}, {"Device", "JoyvaneDevice"}, {"Value", "Integer"}}},
  };
  for (const auto& c : classes) {
    SCOPED_TRACE(c.cls);
    const QUAVclassDefinition* r = vqhost::FindClass(c.cls)->record;
    ASSERT_EQ(r->propertyCount, static_cast<long>(c.properties.size()));
    if (c.properties.empty()) {
      EXPECT_EQ(r->properties, nullptr);
    }
    for (size_t i = 0; i < c.properties.size(); i++) {
      const QUAVpropertyDefinition& p = r->properties[i];
      SCOPED_TRACE(c.properties[i].name);
      ASSERT_NE(p.leadingText, nullptr);
      EXPECT_STREQ(p.leadingText, "");
      EXPECT_STREQ(p.name, c.properties[i].name);
      EXPECT_STREQ(p.type, c.properties[i].type);
      EXPECT_EQ(p.flags, 2);
      EXPECT_NE(p.getter, nullptr);
      // The getter must be a function of the library itself, not the marker that leaves the access
      // to the host.
      EXPECT_NE(p.getter, QUAV_HOST_ACCESSOR);
      // With no setter in the record, a script cannot assign to the property.
      EXPECT_EQ(p.setter, nullptr);
      EXPECT_EQ(p.param, 0);
      for (long word : p.reserved) EXPECT_EQ(word, 0);
    }
  }
}

// A script can create these two classes directly, with no manager in existence. Each property then
// has to give the same neutral answer as after a manager's end: 0, false, an empty text or nil.
TEST_F(Registration, ObjectsTheHostMakesWithoutABackEndAnswerNeutrally) {
  QUAVobjectStruct* device = Hold(vqhost::NewInstance("JoyvaneDevice"));
  QUAVobjectStruct* element = Hold(vqhost::NewInstance("JoyvaneElement"));
  ASSERT_NE(device, nullptr);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Int(device, "Index"), 0);
  EXPECT_EQ(Text(device, "Name"), "");
  EXPECT_FALSE(Bool(device, "Connected"));
  EXPECT_EQ(Int(device, "ElementCount"), 0);
  EXPECT_EQ(ElementAt(device, 0), nullptr);
  EXPECT_EQ(Text(element, "Name"), "");
  EXPECT_EQ(Object(element, "Device"), nullptr);
  EXPECT_EQ(Value(element), 0);
  EXPECT_TRUE(StandIn::Calls().empty());
}

}  // namespace
}  // namespace joytest
