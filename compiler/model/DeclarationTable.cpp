#include "compiler/model/DeclarationTable.h"

#include <new>

#include "compiler/model/ParserError.h"

// Name indexes of classes and modules start small; a module's class index starts at the maps'
// default of 256 bins.
constexpr unsigned int kSmallIndexBits = 4;  // 16 bins

void LockableDeclarationItem::Unlock() {
  if (--lockCount == 0) delete this;
}

template <class T>
static void UnlockAll(SimpleVector<T*>& records) {
  for (uint32_t i = 0; i < records.size(); ++i) records[i]->Unlock();
}

ConstantDeclaration* ConstantDeclaration::New() {
  return Retried([] { return new (std::nothrow) ConstantDeclaration; });
}

ParameterDeclaration* ParameterDeclaration::New() {
  return Retried([] { return new (std::nothrow) ParameterDeclaration; });
}

PropertyDeclaration* PropertyDeclaration::New() {
  return Retried([] { return new (std::nothrow) PropertyDeclaration; });
}

HandledEvent* HandledEvent::New(string eventName, string handlerName) {
  HandledEvent* handled = Retried([] { return new (std::nothrow) HandledEvent; });
  if (!handled) return nullptr;
  handled->eventName = eventName;
  handled->handlerName = handlerName;
  return handled;
}

// Method lists.

FunctionDeclarationListOwner::~FunctionDeclarationListOwner() {
  for (uint32_t i = 0; i < groups.size(); ++i) delete groups[i];
  UnlockAll(methods);
  delete baseNameIndex;
  delete nameIndex;
}

void FunctionDeclarationListOwner::AddMethod(FunctionDeclaration* method) {
  method->Lock();
  int position = static_cast<int>(methods.size());
  if (!PushedBack(methods, method)) return;
  string base = method->GetBaseName();
  if (!baseNameIndex) baseNameIndex = Retried([] { return new (std::nothrow) StringMap<unsigned int>(); });
  if (!baseNameIndex) return;
  unsigned int group = 0;
  if (baseNameIndex->GetEntry(base, group)) {
    PushedBack(*groups[group], position);
  } else {
    SimpleVector<int>* members = Retried([] { return new (std::nothrow) SimpleVector<int>(); });
    if (!members) return;
    group = groups.size();
    if (!PushedBack(groups, members)) {
      delete members;
      return;
    }
    PushedBack(*members, position);
    Entered(*baseNameIndex, base, group);
  }
  method->filed = true;
  if (nameIndex) FileName(position);
}

void FunctionDeclarationListOwner::FileName(unsigned int position) const {
  unsigned int first = 0;
  string name = methods[position]->GetName();
  if (!nameIndex->GetEntry(name, first)) Entered(*nameIndex, name, position);
}

FunctionDeclaration* FunctionDeclarationListOwner::LookupMethod(string name) const {
  if (nameIndex && nameIndexGeneration != FunctionDeclaration::RenameCount()) {
    delete nameIndex;
    nameIndex = nullptr;
  }
  if (!nameIndex) {
    nameIndex = new (std::nothrow) StringMap<unsigned int>(4);
    if (!nameIndex) {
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

Ref<SimpleVector<FunctionDeclaration*> > FunctionDeclarationListOwner::LookupMethodsByBase(
    string baseName, MethodFilter filter) const {
  Ref<SimpleVector<FunctionDeclaration*> > result;
  unsigned int group = 0;
  if (!baseNameIndex || !baseNameIndex->GetEntry(baseName, group)) return result;
  SimpleVector<int> const& members = *groups[group];
  if (members.size() == 0) return result;
  // Bound even when no method passes: the handle says the name exists, the size how many fit.
  if (!Bound(result, [] { return new (std::nothrow) SimpleVector<FunctionDeclaration*>(); })) return result;
  for (uint32_t i = 0; i < members.size(); ++i) {
    FunctionDeclaration* method = methods[members[i]];
    if (FilterKeeps(method, filter)) PushedBack(*result, method);
  }
  return result;
}

// Methods.

FunctionDeclaration* FunctionDeclaration::New() {
  return Retried([] { return new (std::nothrow) FunctionDeclaration; });
}

static unsigned long sMethodRenames = 0;

void FunctionDeclaration::SetName(string n) {
  // A method not yet in any list is in no index: naming it as it is made costs no remake.
  if (filed) ++sMethodRenames;
  ScopedDeclaration::SetName(n);
}

unsigned long FunctionDeclaration::RenameCount() { return sMethodRenames; }

FunctionDeclaration::~FunctionDeclaration() {
  UnlockAll(parameters);
  UnlockAll(constants);
}

void FunctionDeclaration::AddParameter(ParameterDeclaration* parameter) {
  parameter->Lock();
  PushedBack(parameters, parameter);
}

void FunctionDeclaration::InsertParameter(unsigned int i, ParameterDeclaration* parameter) {
  parameter->Lock();
  parameters.insert(parameter, i);
}

void FunctionDeclaration::AddConstant(ConstantDeclaration* constant) {
  constant->Lock();
  PushedBack(constants, constant);
}

ConstantDeclaration* FunctionDeclaration::LookupConstant(string name) const {
  for (uint32_t i = 0; i < constants.size(); ++i) {
    if (constants[i]->GetName() == name) return constants[i];
  }
  return nullptr;
}

// Classes.

ClassDeclaration* ClassDeclaration::New() {
  return Retried([] { return new (std::nothrow) ClassDeclaration; });
}

ClassDeclaration::ClassDeclaration() : propertyIndex(kSmallIndexBits), eventIndex(kSmallIndexBits) {
  type = IRDataType(ObjectType);
}

ClassDeclaration::~ClassDeclaration() {
  UnlockAll(properties);
  UnlockAll(events);
  UnlockAll(handledEvents);
  UnlockAll(constants);
}

// A later record of a name takes the index entry; the earlier stays reachable by position only.
void ClassDeclaration::AddProperty(PropertyDeclaration* property) {
  property->Lock();
  int position = static_cast<int>(properties.size());
  if (PushedBack(properties, property)) Entered(propertyIndex, property->GetName(), position);
}

PropertyDeclaration* ClassDeclaration::LookupProperty(string name) const {
  int position = 0;
  if (!propertyIndex.GetEntry(name, position)) return nullptr;
  return properties[position];
}

void ClassDeclaration::AddEvent(FunctionDeclaration* event) {
  event->Lock();
  int position = static_cast<int>(events.size());
  if (PushedBack(events, event)) Entered(eventIndex, event->GetBaseName(), position);
}

FunctionDeclaration* ClassDeclaration::LookupEvent(string name) const {
  int position = 0;
  if (!eventIndex.GetEntry(name, position)) return nullptr;
  return events[position];
}

void ClassDeclaration::AddHandledEvent(HandledEvent* handled) {
  handled->Lock();
  PushedBack(handledEvents, handled);
}

HandledEvent* ClassDeclaration::LookupHandledEvent(string eventName) const {
  for (uint32_t i = 0; i < handledEvents.size(); ++i) {
    if (handledEvents[i]->GetEventName() == eventName) return handledEvents[i];
  }
  return nullptr;
}

void ClassDeclaration::AddImplementedInterface(string name) { PushedBack(interfaces, name); }

void ClassDeclaration::InsertImplementedInterface(unsigned int i, string name) {
  interfaces.insert(name, i);
}

bool ClassDeclaration::LookupImplementedInterface(string name) const {
  for (uint32_t i = 0; i < interfaces.size(); ++i) {
    if (interfaces[i] == name) return true;
  }
  return false;
}

void ClassDeclaration::AddConstant(ConstantDeclaration* constant) {
  constant->Lock();
  PushedBack(constants, constant);
}

ConstantDeclaration* ClassDeclaration::LookupConstant(string name) const {
  for (uint32_t i = 0; i < constants.size(); ++i) {
    if (constants[i]->GetName() == name) return constants[i];
  }
  return nullptr;
}

// Modules.

ModuleDeclaration* ModuleDeclaration::New() {
  return Retried([] { return new (std::nothrow) ModuleDeclaration; });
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
  uint32_t n = properties.size();
  if (!PushedBack(properties, property)) return;
  Entered(propertyIndex, property->GetName(), static_cast<int>(n));
}

void ModuleDeclaration::AddConstant(ConstantDeclaration* constant) {
  if (!constant) return;
  constant->Lock();
  uint32_t n = constants.size();
  if (!PushedBack(constants, constant)) return;
  Entered(constantIndex, constant->GetName(), static_cast<int>(n));
}

void ModuleDeclaration::AddClass(ClassDeclaration* cls) {
  if (!cls) return;
  cls->Lock();
  uint32_t n = classes.size();
  if (!PushedBack(classes, cls)) return;
  Entered(classIndex, cls->GetName(), static_cast<int>(n));
}

void ModuleDeclaration::AddModule(ModuleDeclaration* module) {
  if (!module) return;
  module->Lock();
  PushedBack(modules, module);
}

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
  Ref<SimpleVector<FunctionDeclaration*> > outer = parent->LookupMethodsByBase(baseName, filter);
  if (!outer) return own;
  if (!own) return outer;
  for (uint32_t i = 0; i < outer->size(); ++i) PushedBack(*own, (*outer)[i]);
  return own;
}

void ModuleDeclaration::Unlink() {
  for (uint32_t i = 0; i < classes.size(); ++i) classes[i]->SetParent(nullptr);
  for (uint32_t i = 0; i < modules.size(); ++i) modules[i]->Unlink();
  parent = nullptr;
}
