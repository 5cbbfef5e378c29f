// The host's built-in functions: the bodies behind the script functions every script sees
// (Len, Mid, Str, Split, Sqrt...). Generated code calls them directly by the address the resolver
// gives, with the platform's calling convention, so they keep the plain frame and never throw.
//
// Text is UTF-8: the character forms count code points, the byte forms (entries named String
// followed by the operation) count bytes; positions are 1-based and a start below 1 acts as 1.
// Character-form searches ignore case, byte forms compare bytes exactly.
#pragma once

#include <stdint.h>

#include "foundation/string.h"

struct RuntimeArrayObject;

namespace vqhost {

// A String or array result as a built-in's body makes it: the value, with one reference for the
// caller, or lost when a piece of it could not be made (past the longest text, or memory refused),
// with whatever was made of it.
template <class R>
struct Made {
  R* value = nullptr;
  bool lost = false;
};
typedef Made<stringStorage> MadeText;
typedef Made<RuntimeArrayObject> MadeArray;

namespace builtins {

#define HOST_BUILTIN(entry, function, result, parameters) result function parameters;
#include "host/HostBuiltins.def"
#undef HOST_BUILTIN

}  // namespace builtins

// Adds every built-in entry to the host's service table.
void AddBuiltinServices();

// Binds the engine's routines that the built-ins call (its array maker, its raise, its array
// release) from the plug-ins loaded so far, each once: the loader calls it as each plug-in loads,
// so no call looks one up by name.
void BindEngineRoutines();

}  // namespace vqhost
