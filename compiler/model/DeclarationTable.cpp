/*
 * Stores what a compile has declared and finds it again by name. Records sit in vectors in the
 * order they were added, and the name indexes hold positions in those vectors, not pointers, so a
 * record must keep its place once filed. Adding locks a record and the holder's destructor unlocks
 * it, while parent pointers carry no lock. Class lookups stay within the class; module lookups
 * climb the parent chain, so SetParent must have been called before they can see outward.
 */
#include "compiler/model/DeclarationTable.h"

#include <new>

#include "compiler/model/ParserError.h"

// Name indexes of classes and modules start small; a module's class index starts at the maps'
// default of 256 bins.
constexpr unsigned int kSmallIndexBits = 4;  // 16 bins

// A new record starts at count 0 and is destroyed only when a decrement brings the count back to
// 0. With two owners the count goes 2, 1, 0, and the second Unlock deletes it, so a caller must
// not touch the record after giving up its own lock.
void LockableDeclarationItem::Unlock() {
  if (--lockCount == 0) delete this;
}

// Meant for destructors: the pointers stay in the vector although some may now name destroyed
// records.
template <class T>
static void UnlockAll(SimpleVector<T*>& records) {
  for (uint32_t i = 0; i < records.size(); ++i) records[i]->Unlock();
}

ConstantDeclaration* ConstantDeclaration::New() {
  return NewNoted<ConstantDeclaration>();
}

ParameterDeclaration* ParameterDeclaration::New() {
  return NewNoted<ParameterDeclaration>();
}

PropertyDeclaration* PropertyDeclaration::New() {
  return NewNoted<PropertyDeclaration>();
}

HandledEvent* HandledEvent::New(string eventName, string handlerName) {
  HandledEvent* handled = NewNoted<HandledEvent>();
  if (!handled) return nullptr;
  handled->eventName = eventName;
  handled->handlerName = handlerName;
  return handled;
}

// Method lists.

FunctionDeclarationListOwner::~FunctionDeclarationListOwner() {
  // The groups hold positions rather than records, so they are freed outright, while the methods
  // are shared and lose just this list's lock. Either index may still be null here, which delete
  // accepts.
  for (uint32_t i = 0; i < groups.size(); ++i) delete groups[i];
  UnlockAll(methods);
  delete baseNameIndex;
  delete nameIndex;
}

void FunctionDeclarationListOwner::AddMethod(FunctionDeclaration* method) {
  if (!method) return;  // null: refused by the heap
  // Locked before the push, so that on a refusal KeepOrphan takes over a lock that already exists
  // and the caller's pointer stays usable.
  method->Lock();
  int position = static_cast<int>(methods.size());
  if (!methods.push_back(method)) {
    KeepOrphan(method);
    return;
  }
  // Adding Area, Name and a second Area gives positions 0, 1 and 2: the index maps Area to group 0
  // and Name to group 1, and the groups hold {0, 2} and {1}. From here on a refusal leaves the
  // method in the list, reachable by position.
  string base = method->GetBaseName();
  if (!baseNameIndex) baseNameIndex = NewNoted<StringMap<unsigned int>>();
  if (!baseNameIndex) return;
  unsigned int group = 0;
  if (baseNameIndex->GetEntry(base, group)) {
    if (!groups[group]->push_back(position)) return;
  } else {
    SimpleVector<int>* members = NewNoted<SimpleVector<int>>();
    if (!members) return;
    group = groups.size();
    // The group joins the vector, which owns it, before the index learns its number, so the index
    // never names a group that does not exist.
    if (!groups.push_back(members)) {
      delete members;
      return;
    }
    if (!members->push_back(position) || !baseNameIndex->AddEntry(base, group)) return;
  }
  method->filed = true;
  // Extends a name index that is already made. If that index is stale this does no harm, since the
  // next LookupMethod discards it whole.
  if (nameIndex) FileName(position);
}

// Looking before adding keeps the first method of a name in the index; a plain AddEntry would let
// a later one take its place.
void FunctionDeclarationListOwner::FileName(unsigned int position) const {
  unsigned int first = 0;
  string name = methods[position]->GetName();
  // Refused, the name is found through its base name's group only; the compile has failed.
  if (!nameIndex->GetEntry(name, first)) (void)nameIndex->AddEntry(name, position);
}

// Any rename of a filed method, even in another list, changes the shared count. An index made at
// count 5 is therefore thrown away at the first lookup after the count reaches 6, and refilled
// from the current names.
FunctionDeclaration* FunctionDeclarationListOwner::LookupMethod(string name) const {
  if (nameIndex && nameIndexGeneration != FunctionDeclaration::RenameCount()) {
    delete nameIndex;
    nameIndex = nullptr;
  }
  if (!nameIndex) {
    nameIndex = NewNoted<StringMap<unsigned int>>(4);
    if (!nameIndex) {
      // Without memory for an index, a scan from the front gives the same first match.
      for (uint32_t i = 0; i < methods.size(); ++i) {
        if (methods[i]->GetName() == name) return methods[i];
      }
      return nullptr;
    }
    nameIndexGeneration = FunctionDeclaration::RenameCount();
    for (uint32_t i = 0; i < methods.size(); ++i) FileName(i);
  }
  unsigned int position = 0;
  return nameIndex->GetEntry(name, position) ? methods[position] : nullptr;
}

// A parameter has one modifier, so a method with a single parameter can be Extends or Assigns but
// not both; ExtendsAssignsMethods needs at least two. A method without parameters counts as plain.
static bool FilterKeeps(FunctionDeclaration const* method, MethodFilter filter) {
  unsigned int n = method->CountParameters();
  bool lastAssigns = n > 0 && method->GetParameter(n - 1)->modifier == AssignsModifier;
  bool firstExtends = n > 0 && method->GetParameter(0)->modifier == ExtendsModifier;
  switch (filter) {
    case AllMethods: return true;
    case PlainMethods: return !lastAssigns && !firstExtends;
    case ExtendsMethods: return firstExtends && !lastAssigns;
    case AssignsMethods: return lastAssigns && !firstExtends;
    case ExtendsAssignsMethods: return lastAssigns && firstExtends;
    default: return false;
  }
}

// Positions within a group ascend, so the methods come out in the order they were added. The
// vector's pointers are not locked: they last as long as some owner keeps the methods.
Ref<SimpleVector<FunctionDeclaration*> > FunctionDeclarationListOwner::LookupMethodsByBase(
    string baseName, MethodFilter filter) const {
  Ref<SimpleVector<FunctionDeclaration*> > result;
  unsigned int group = 0;
  if (!baseNameIndex || !baseNameIndex->GetEntry(baseName, group)) return result;
  SimpleVector<int> const& members = *groups[group];
  if (members.size() == 0) return result;
  // Bound even when no method passes: the handle says the name exists, the size how many fit.
  result.BindNewObject(NewNoted<SimpleVector<FunctionDeclaration*>>());
  if (!result) return result;
  for (uint32_t i = 0; i < members.size(); ++i) {
    FunctionDeclaration* method = methods[members[i]];
    if (FilterKeeps(method, filter) && !result->push_back(method))
      return Ref<SimpleVector<FunctionDeclaration*> >();  // refused: the compile has failed
  }
  return result;
}

// Methods.

FunctionDeclaration* FunctionDeclaration::New() {
  return NewNoted<FunctionDeclaration>();
}

// One count for the whole program, never reset; the indexes compare it for equality only.
static unsigned long sMethodRenames = 0;

void FunctionDeclaration::SetName(string n) {
  // A method not yet in any list is in no index: naming it as it is made costs no remake.
  if (filed) ++sMethodRenames;
  ScopedDeclaration::SetName(n);
}

unsigned long FunctionDeclaration::RenameCount() { return sMethodRenames; }

// Nested methods are not unlocked here: the destructor of the method list base does that after
// this one.
FunctionDeclaration::~FunctionDeclaration() {
  UnlockAll(parameters);
  UnlockAll(constants);
}

void FunctionDeclaration::AddParameter(ParameterDeclaration* parameter) {
  if (!parameter) return;  // null: refused by the heap
  parameter->Lock();
  if (!parameters.push_back(parameter)) KeepOrphan(parameter);
}

// Parameters from position i on move up by one, so positions a caller noted earlier no longer fit.
void FunctionDeclaration::InsertParameter(unsigned int i, ParameterDeclaration* parameter) {
  if (!parameter) return;  // null: refused by the heap
  parameter->Lock();
  if (!parameters.insert(parameter, i)) KeepOrphan(parameter);
}

void FunctionDeclaration::AddConstant(ConstantDeclaration* constant) {
  if (!constant) return;  // null: refused by the heap
  constant->Lock();
  if (!constants.push_back(constant)) KeepOrphan(constant);
}

// The first of equal names wins, unlike the indexed lookups of properties, where the latest does.
ConstantDeclaration* FunctionDeclaration::LookupConstant(string name) const {
  for (uint32_t i = 0; i < constants.size(); ++i) {
    if (constants[i]->GetName() == name) return constants[i];
  }
  return nullptr;
}

// Classes.

ClassDeclaration* ClassDeclaration::New() {
  // The constructor is protected, so the object is made here, inside a member, and Noted gets the
  // result, which may be null.
  return Noted(new (std::nothrow) ClassDeclaration);
}

ClassDeclaration::ClassDeclaration() : propertyIndex(kSmallIndexBits), eventIndex(kSmallIndexBits) {
  // Until a parent's name is set, this type stands for a class without one.
  type = IRDataType(ObjectType);
}

// The parent class is left alone, because SetParent never locked it.
ClassDeclaration::~ClassDeclaration() {
  UnlockAll(properties);
  UnlockAll(events);
  UnlockAll(handledEvents);
  UnlockAll(constants);
}

// A later record of a name takes the index entry; the earlier stays reachable by position only.
void ClassDeclaration::AddProperty(PropertyDeclaration* property) {
  if (!property) return;  // null: refused by the heap
  property->Lock();
  // The size before the push is the new record's position: with three properties already present
  // it is 3.
  int position = static_cast<int>(properties.size());
  if (!properties.push_back(property))
    KeepOrphan(property);
  else
    (void)propertyIndex.AddEntry(property->GetName(), position);  // refused: found by position only
}

// Searches this class alone; a caller that wants inherited properties must walk GetParent itself.
PropertyDeclaration* ClassDeclaration::LookupProperty(string name) const {
  int position = 0;
  if (!propertyIndex.GetEntry(name, position)) return nullptr;
  return properties[position];
}

void ClassDeclaration::AddEvent(FunctionDeclaration* event) {
  if (!event) return;  // null: refused by the heap
  event->Lock();
  int position = static_cast<int>(events.size());
  if (!events.push_back(event))
    KeepOrphan(event);
  else
    (void)eventIndex.AddEntry(event->GetBaseName(), position);  // refused: found by position only
}

// Found under the base name the event had when it was added; a later SetBaseName does not move the
// index entry.
FunctionDeclaration* ClassDeclaration::LookupEvent(string name) const {
  int position = 0;
  if (!eventIndex.GetEntry(name, position)) return nullptr;
  return events[position];
}

void ClassDeclaration::AddHandledEvent(HandledEvent* handled) {
  if (!handled) return;  // null: refused by the heap
  handled->Lock();
  if (!handledEvents.push_back(handled)) KeepOrphan(handled);
}

// Handled events have no index, so this scans them and returns the first match.
HandledEvent* ClassDeclaration::LookupHandledEvent(string eventName) const {
  for (uint32_t i = 0; i < handledEvents.size(); ++i) {
    if (handledEvents[i]->GetEventName() == eventName) return handledEvents[i];
  }
  return nullptr;
}

// A refused name is an interface the class does not implement, in a compile that has failed.
void ClassDeclaration::AddImplementedInterface(string name) { (void)interfaces.push_back(name); }

void ClassDeclaration::InsertImplementedInterface(unsigned int i, string name) {
  (void)interfaces.insert(name, i);
}

// Sees only names put into this list. The parent's interfaces count once they have been inserted
// here, and adding does not check for duplicates.
bool ClassDeclaration::LookupImplementedInterface(string name) const {
  for (uint32_t i = 0; i < interfaces.size(); ++i) {
    if (interfaces[i] == name) return true;
  }
  return false;
}

void ClassDeclaration::AddConstant(ConstantDeclaration* constant) {
  if (!constant) return;  // null: refused by the heap
  constant->Lock();
  if (!constants.push_back(constant)) KeepOrphan(constant);
}

ConstantDeclaration* ClassDeclaration::LookupConstant(string name) const {
  for (uint32_t i = 0; i < constants.size(); ++i) {
    if (constants[i]->GetName() == name) return constants[i];
  }
  return nullptr;
}

// Modules.

ModuleDeclaration* ModuleDeclaration::New() {
  return Noted(new (std::nothrow) ModuleDeclaration);
}

ModuleDeclaration::ModuleDeclaration()
    : classIndex(), constantIndex(kSmallIndexBits), propertyIndex(kSmallIndexBits) {}

ModuleDeclaration::~ModuleDeclaration() {
  UnlockAll(properties);
  UnlockAll(constants);
  UnlockAll(classes);
  UnlockAll(modules);
}

void ModuleDeclaration::AddProperty(PropertyDeclaration* property) {
  if (!property) return;
  property->Lock();
  // Taken before the push, so it is the position the property will have.
  uint32_t n = properties.size();
  if (!properties.push_back(property)) {
    KeepOrphan(property);
    return;
  }
  (void)propertyIndex.AddEntry(property->GetName(), static_cast<int>(n));  // refused: by position only
}

void ModuleDeclaration::AddConstant(ConstantDeclaration* constant) {
  if (!constant) return;
  constant->Lock();
  uint32_t n = constants.size();
  if (!constants.push_back(constant)) {
    KeepOrphan(constant);
    return;
  }
  (void)constantIndex.AddEntry(constant->GetName(), static_cast<int>(n));  // refused: by position only
}

void ModuleDeclaration::AddClass(ClassDeclaration* cls) {
  if (!cls) return;
  cls->Lock();
  uint32_t n = classes.size();
  if (!classes.push_back(cls)) {
    KeepOrphan(cls);
    return;
  }
  (void)classIndex.AddEntry(cls->GetName(), static_cast<int>(n));  // refused: by position only
}

// Leaves the child's parent pointer as it is; the caller must also call SetParent for lookups to
// climb out of the child.
void ModuleDeclaration::AddModule(ModuleDeclaration* module) {
  if (!module) return;
  module->Lock();
  if (!modules.push_back(module)) KeepOrphan(module);
}

// The innermost module that has the name wins: a property here hides one of the same name in an
// enclosing module.
PropertyDeclaration* ModuleDeclaration::LookupProperty(string name) const {
  for (ModuleDeclaration const* m = this; m; m = m->parent) {
    int position = 0;
    if (m->propertyIndex.GetEntry(name, position)) return m->properties[position];
  }
  return nullptr;
}

ConstantDeclaration* ModuleDeclaration::LookupConstant(string name) const {
  for (ModuleDeclaration const* m = this; m; m = m->parent) {
    int position = 0;
    if (m->constantIndex.GetEntry(name, position)) return m->constants[position];
  }
  return nullptr;
}

ClassDeclaration* ModuleDeclaration::LookupClass(string name) const {
  for (ModuleDeclaration const* m = this; m; m = m->parent) {
    int position = 0;
    if (m->classIndex.GetEntry(name, position)) return m->classes[position];
  }
  return nullptr;
}

// Looks at the direct children of this module, then at those of each enclosing one. A sibling is
// thus found through the parent, but a child of a sibling is not.
ModuleDeclaration* ModuleDeclaration::LookupModule(string name) const {
  for (ModuleDeclaration const* m = this; m; m = m->parent) {
    for (uint32_t i = 0; i < m->modules.size(); ++i) {
      if (m->modules[i]->GetName() == name) return m->modules[i];
    }
  }
  return nullptr;
}

Ref<SimpleVector<FunctionDeclaration*> > ModuleDeclaration::LookupMethodsByBase(
    string baseName, MethodFilter filter) const {
  Ref<SimpleVector<FunctionDeclaration*> > own =
      FunctionDeclarationListOwner::LookupMethodsByBase(baseName, filter);
  if (!parent) return own;
  // The call is virtual, so it climbs to the outermost module. Unlike the other lookups nothing is
  // hidden: two methods here, one in the parent and one in the grandparent give four, innermost
  // first.
  Ref<SimpleVector<FunctionDeclaration*> > outer = parent->LookupMethodsByBase(baseName, filter);
  if (!outer) return own;
  if (!own) return outer;
  // The handle from the base lookup is a fresh vector, so growing it leaves this module's own
  // groups unchanged.
  for (uint32_t i = 0; i < outer->size(); ++i)
    if (!own->push_back((*outer)[i])) return Ref<SimpleVector<FunctionDeclaration*> >();
  return own;
}

// Parent pointers hold no lock, so a record with another owner could outlive the parent it points
// to. Clearing them while the tree is still whole prevents that; afterwards lookups no longer
// reach enclosing modules or parent classes.
void ModuleDeclaration::Unlink() {
  for (uint32_t i = 0; i < classes.size(); ++i) classes[i]->SetParent(nullptr);
  for (uint32_t i = 0; i < modules.size(); ++i) modules[i]->Unlink();
  parent = nullptr;
}
