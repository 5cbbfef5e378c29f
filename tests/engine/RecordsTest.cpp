// The VqScript class record word by word: the host reads these words, so a setter of the plug-in
// where the host's own accessor belongs changes who may write the field and when.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include "engine/VQScript.h"

namespace {

// Checks the property table of VqScriptClass against a hand-written copy, field by field, and then
// the layout of VqScriptData that the table's offsets point into. The two overloads turn setters
// of different signatures into the plain pointer the table stores. Overload resolution picks by
// the last parameter, string or object, so a setter that takes neither does not compile here.
void* Function(void (*f)(QUAVobjectStruct*, long, QUAVstringStruct*)) { return reinterpret_cast<void*>(f); }
void* Function(void (*f)(QUAVobjectStruct*, long, QUAVobjectStruct*)) { return reinterpret_cast<void*>(f); }

TEST(ScriptClassRecord, PropertyWords) {
  struct Row {
    const char* name;
    const char* type;
    long flags;
    void* setter;
    long param;
  };
  const Row kRows[] = {
      {"State", "Integer", 2, QUAV_HOST_ACCESSOR, offsetof(VqScriptData, state)},
      {"CurrentLineNumber", "Integer", 2, nullptr, offsetof(VqScriptData, currentLineNumber)},
      {"Source", "String", 0, Function(&VqScriptSetSource), offsetof(VqScriptData, source)},
      {"EncodingFont", "String", 0, QUAV_HOST_ACCESSOR, offsetof(VqScriptData, encodingFont)},
      {"Context", "Object", 2, Function(&VqScriptSetContext), offsetof(VqScriptData, context)},
  };
  // Stops the test on a wrong count, before the loop indexes five entries.
  ASSERT_EQ(VqScriptClass.propertyCount, 5);
  for (int i = 0; i < 5; i++) {
    const QUAVpropertyDefinition& p = VqScriptClass.properties[i];
    const Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(p.leadingText, nullptr);
    EXPECT_STREQ(p.name, row.name);
    EXPECT_STREQ(p.type, row.type);
    EXPECT_EQ(p.flags, row.flags);
    EXPECT_EQ(p.getter, QUAV_HOST_ACCESSOR);
    EXPECT_EQ(p.setter, row.setter);
    EXPECT_EQ(p.param, row.param);
    for (long word : p.reserved) EXPECT_EQ(word, 0);
  }
  // The rows above use offsetof and would follow a moved field; these literal offsets fix the
  // layout itself.
  EXPECT_EQ(offsetof(VqScriptData, state), 0u);
  EXPECT_EQ(offsetof(VqScriptData, source), 4u);
  EXPECT_EQ(offsetof(VqScriptData, currentLineNumber), 8u);
  EXPECT_EQ(offsetof(VqScriptData, encodingFont), 16u);
  EXPECT_EQ(offsetof(VqScriptData, context), 20u);
}

}  // namespace
