// Compile errors are numbers with a location, reported without throwing: the reporter marks the
// compile as failed, tells the delegate, and the caller goes on with a placeholder result.
#ifndef VQ_COMPILER_MODEL_PARSERERROR_H
#define VQ_COMPILER_MODEL_PARSERERROR_H

#include <stdint.h>

#include "compiler/model/datatypes.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

enum CompileErrorCode : int32_t {
  kNoCompileError = 0,  // callers that decide a code start here
#define COMPILE_ERROR(number, name, meaning) kErr##name = number,
#include "compiler/model/errors.def"
#undef COMPILE_ERROR
};

class CompileError {
 public:
  CompileError(CompileErrorCode type, SourceLocation const& location);
  CompileError(CompileErrorCode type, SourceLocation const& location, SimpleVector<string> params);

  CompileErrorCode Type() const { return type; }
  SourceLocation const& Location() const { return location; }
  // Words that belong to the error (type names, modifiers); nothing in the system reads them.
  SimpleVector<string> const& Params() const { return params; }

 private:
  CompileErrorCode type;
  SourceLocation location;
  SimpleVector<string> params;
};

// At the lexer's current line: {current_line(), -1, -1, -1}.
void Error(CompileErrorCode code);
void Error(CompileErrorCode code, SourceLocation const& location);
void Error(CompileErrorCode code, SourceLocation const& location, SimpleVector<string> params);

// A request the heap refused: gContext's MemoryRefused (error 93 once, the compile's reserve given
// back), or nothing outside a compile. The caller then asks once more: the reserve may have made
// room.
void CompileMemoryRefused();

// A new record from make (a creator's lambda, which may call a protected constructor), asked for
// once more after a refusal. Null only when the heap refused twice.
template <class F>
auto Retried(F make) -> decltype(make()) {
  auto record = make();
  if (!record) {
    CompileMemoryRefused();
    record = make();
  }
  return record;
}

// Binds a new record from make to handle, asking once more after a refusal (of the record or of
// the handle's own); false when the heap refused twice.
template <class Handle, class F>
bool Bound(Handle& handle, F make) {
  handle.BindNewObject(make());
  if (handle) return true;
  CompileMemoryRefused();
  handle.BindNewObject(make());
  return static_cast<bool>(handle);
}

template <class T>
struct NotDeduced {
  typedef T type;
};

// Appends item, asking once more after a refusal; false when the heap refused twice.
template <class T>
bool PushedBack(SimpleVector<T>& vector, typename NotDeduced<T>::type const& item) {
  unsigned long n = vector.size();
  vector.push_back(item);
  if (vector.size() != n) return true;
  CompileMemoryRefused();
  vector.push_back(item);
  return vector.size() != n;
}

// Enters key into a map (a StringMap or an IntMap), asking once more after a refusal; false when
// the heap refused twice.
template <class Map, class Key, class Value>
bool Entered(Map& map, Key const& key, Value const& value) {
  Value found = value;
  map.AddEntry(key, value);
  if (map.GetEntry(key, found)) return true;
  CompileMemoryRefused();
  map.AddEntry(key, value);
  return map.GetEntry(key, found);
}

#endif
