#ifndef JOYVANE_JOYVANEPLUGIN_H
#define JOYVANE_JOYVANEPLUGIN_H

// What the back end needs of the script-class layer: element objects made and looked into.

#include "plugins/joyvane/JoyvaneBase.h"

// A new JoyvaneElement host object owning the element (one reference, the caller's), or nil
// when the host makes none.
QUAVobjectStruct* NewJoyvaneElementObject(JoyvaneElementBase* element);

// The back-end element an element object owns, or null.
JoyvaneElementBase* JoyvaneElementOf(QUAVobjectStruct* object);

#endif
