// Declaration records: modules, classes, methods, properties, constants, parameters and handled
// events. Records are shared by counting owners: whatever adds a record to an owner locks it, and
// every owner unlocks what it holds when it goes.
#ifndef VQ_COMPILER_MODEL_DECLARATIONTABLE_H
#define VQ_COMPILER_MODEL_DECLARATIONTABLE_H

#include <stdint.h>

#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"

class FunctionDeclaration;

class LockableDeclarationItem {
 public:
  LockableDeclarationItem() : lockCount(0) {}
  LockableDeclarationItem(LockableDeclarationItem const&) = delete;
  LockableDeclarationItem& operator=(LockableDeclarationItem const&) = delete;
  virtual ~LockableDeclarationItem() {}

  void Lock() { ++lockCount; }
  // Destroys the record when its last owner lets go.
  void Unlock();

  int32_t lockCount;
  LockableDeclarationItem* orphanNext = nullptr;  // the compile's chain of KeepOrphan records
};

// A record locked for a list the heap refused to lengthen: the running compile (which has failed)
// keeps that lock and lets go of it when it ends, so callers may still use the record meanwhile.
void KeepOrphan(LockableDeclarationItem* item);

class Declaration : public LockableDeclarationItem {
 public:
  virtual string GetName() const { return name; }
  virtual void SetName(string n) { name = n; }

  // For a method its link name ("Shape.Area%d%o<Shape>d"); for anything else the name as written.
  string name;
};

class TypedDeclaration : public Declaration {
 public:
  IRDataType const& GetType() const { return type; }
  void SetType(IRDataType const& t) { type = t; }

  IRDataType type;
};

class ScopedDeclaration : public TypedDeclaration {
 public:
  enum Scope : int32_t {
    PublicScope = 0,
    ProtectedScope = 1,  // the owning class and its subclasses
    PrivateScope = 2,    // the owning class or module only; not inherited
  };

  ScopedDeclaration() : scope(PublicScope) {}
  Scope GetScope() const { return scope; }
  void SetScope(Scope s) { scope = s; }

  Scope scope;
};

class ConstantDeclaration : public ScopedDeclaration {
 public:
  static ConstantDeclaration* New();
  IRValue GetValue() const { return value; }
  void SetValue(IRValue v) { value = v; }

  IRValue value;  // read as a value of type
};

enum ParameterModifier : int32_t {
  NoModifier = 0,
  AssignsModifier = 1,     // receives the value on the right of obj.Name(args) = value
  ExtendsModifier = 2,     // receives the object before the dot: an extension method
  ParamArrayModifier = 3,  // collects the remaining arguments into an array
};

class ParameterDeclaration : public TypedDeclaration {
 public:
  enum Mode : int32_t {
    NormalParameter = 0,
    OptionalParameter = 1,      // may be left out when it trails
    FixedDefaultParameter = 2,  // never matched against an argument; its default is always passed
  };

  static ParameterDeclaration* New();
  Mode GetMode() const { return mode; }
  void SetMode(Mode m) { mode = m; }
  IRValue GetDefaultValue() const { return defaultValue; }
  void SetDefaultValue(IRValue v) { defaultValue = v; }

  ParameterModifier modifier = NoModifier;
  Mode mode = NormalParameter;
  IRValue defaultValue;
};

// Which methods of an overload group LookupMethodsByBase keeps, by whether the first parameter is
// Extends (E) and the last is Assigns (A).
enum MethodFilter : int32_t {
  AllMethods = 0,
  PlainMethods = 1,           // neither
  ExtendsMethods = 2,         // E, not A
  AssignsMethods = 3,         // A, not E
  ExtendsAssignsMethods = 4,  // both
};

// The method list of a method, class or module, grouped by base name ignoring case. It is no
// declaration itself and has no lock count.
class FunctionDeclarationListOwner {
 public:
  FunctionDeclarationListOwner() : baseNameIndex(nullptr), nameIndex(nullptr), nameIndexGeneration(0) {}
  FunctionDeclarationListOwner(FunctionDeclarationListOwner const&) = delete;
  FunctionDeclarationListOwner& operator=(FunctionDeclarationListOwner const&) = delete;
  virtual ~FunctionDeclarationListOwner();

  // Files the method under its base name as it is now; a later SetBaseName does not move it.
  void AddMethod(FunctionDeclaration* method);
  FunctionDeclaration* GetMethod(unsigned int i) const { return methods[i]; }
  unsigned int CountMethods() const { return methods.size(); }
  // By full link name as it is now (renames included), ignoring case; the first of equal names.
  FunctionDeclaration* LookupMethod(string name) const;
  // An empty handle when no method has that base name; otherwise a new vector of the group's
  // methods that pass the filter, possibly empty.
  virtual Ref<SimpleVector<FunctionDeclaration*> > LookupMethodsByBase(string baseName,
                                                                       MethodFilter filter) const;

 private:
  SimpleVector<FunctionDeclaration*> methods;
  StringMap<unsigned int>* baseNameIndex;  // base name -> group; made at the first AddMethod
  SimpleVector<SimpleVector<int>*> groups;  // positions in methods, one group per base name
  // Full name -> first position, made at the first LookupMethod; a method renamed since (the
  // pre-scan qualifies names after filing them) makes it stale, and the next lookup remakes it.
  mutable StringMap<unsigned int>* nameIndex;
  mutable unsigned long nameIndexGeneration;  // the rename count it was made at
  void FileName(unsigned int position) const;
};

class FunctionDeclaration : public ScopedDeclaration, public FunctionDeclarationListOwner {
 public:
  enum DispatchMethod : int32_t {
    NormalDispatch = 0,            // by link name (with sourceLibrary when set)
    VtableDispatch = 1,            // through the receiver's method-table slot
    EventDispatch = 2,             // through the receiver's event-table slot
    HardCodedAddressDispatch = 3,  // to a fixed host address
  };

  static FunctionDeclaration* New();
  ~FunctionDeclaration() override;

  void AddParameter(ParameterDeclaration* parameter);
  // Inserts before position i (at most the count); the engine's hidden arguments go this way.
  void InsertParameter(unsigned int i, ParameterDeclaration* parameter);
  ParameterDeclaration* GetParameter(unsigned int i) const { return parameters[i]; }
  unsigned int CountParameters() const { return parameters.size(); }

  void AddConstant(ConstantDeclaration* constant);
  ConstantDeclaration* LookupConstant(string name) const;

  // Counts the rename, which the lists' name indexes check before they answer.
  void SetName(string n) override;
  // Renames of any method so far; one counter for all, since a method may sit in several lists.
  static unsigned long RenameCount();

  string GetBaseName() const { return baseName; }
  void SetBaseName(string n) { baseName = n; }
  DispatchMethod GetDispatchMethod() const { return dispatchMethod; }
  void SetDispatchMethod(DispatchMethod d) { dispatchMethod = d; }
  int GetDispatchID() const { return dispatchID; }
  void SetDispatchID(int id) { dispatchID = id; }
  string GetSourceLibrary() const { return sourceLibrary; }
  void SetSourceLibrary(string library) { sourceLibrary = library; }
  // An external routine is one declared so, or one with a library.
  bool External() const { return external || sourceLibrary.Length() > 0; }
  void SetExternal(bool flag) { external = flag; }

  bool overridden = false;  // a subclass overrides it: vtable calls stay necessary
  bool filed = false;       // in a method list: its renames make the lists' name indexes stale
  SimpleVector<ParameterDeclaration*> parameters;  // a class method's first is its receiver
  SimpleVector<ConstantDeclaration*> constants;
  string baseName;  // as declared ("Area"); an event handler's starts with "#"
  DispatchMethod dispatchMethod = NormalDispatch;
  int32_t dispatchID = 0;  // slot or address, by dispatchMethod
  string sourceLibrary;
  bool external = false;
};

class PropertyDeclaration : public ScopedDeclaration {
 public:
  static PropertyDeclaration* New();

  bool computed = false;  // Get and Set accessors instead of storage
  string getterName;
  string getterLibrary;
  string setterName;
  string setterLibrary;
  int32_t storageOffset = 0;  // among the object's fields, the parent's first, header not counted
  int32_t slot = -1;          // in the class's property table, the parent's first; -1 for none
  string linkName;            // qualified ("Shape.Width"): the name of its storage operand
};

class HandledEvent : public LockableDeclarationItem {
 public:
  static HandledEvent* New(string eventName, string handlerName);
  string GetEventName() const { return eventName; }
  string GetHandlerName() const { return handlerName; }
  void SetHandlerName(string n) { handlerName = n; }

  string eventName;
  string handlerName;  // link name of the handling method
};

class ClassDeclaration : public ScopedDeclaration, public FunctionDeclarationListOwner {
 public:
  // The inherited type (TypedDeclaration::type) names the parent class: ObjectType with the name
  // after Inherits, or with an empty name.
  static ClassDeclaration* New();
  ~ClassDeclaration() override;

  ClassDeclaration* GetParent() const { return parent; }
  void SetParent(ClassDeclaration* p) { parent = p; }
  int GetStorageSize() const { return storageSize; }
  void SetStorageSize(int size) { storageSize = size; }

  void AddProperty(PropertyDeclaration* property);
  PropertyDeclaration* GetProperty(unsigned int i) const { return properties[i]; }
  unsigned int CountProperties() const { return properties.size(); }
  PropertyDeclaration* LookupProperty(string name) const;

  void AddEvent(FunctionDeclaration* event);  // indexed by base name
  FunctionDeclaration* GetEvent(unsigned int i) const { return events[i]; }
  unsigned int CountEvents() const { return events.size(); }
  FunctionDeclaration* LookupEvent(string name) const;

  unsigned int GetEventTableSlotCount() const { return eventTableSlotCount; }
  void SetEventTableSlotCount(unsigned int n) { eventTableSlotCount = n; }

  void AddHandledEvent(HandledEvent* handled);
  HandledEvent* GetHandledEvent(unsigned int i) const { return handledEvents[i]; }
  unsigned int CountHandledEvents() const { return handledEvents.size(); }
  HandledEvent* LookupHandledEvent(string eventName) const;

  void AddImplementedInterface(string name);
  void InsertImplementedInterface(unsigned int i, string name);
  string GetImplementedInterface(unsigned int i) const { return interfaces[i]; }
  unsigned int CountImplementedInterfaces() const { return interfaces.size(); }
  bool LookupImplementedInterface(string name) const;

  void AddConstant(ConstantDeclaration* constant);
  ConstantDeclaration* GetConstant(unsigned int i) const { return constants[i]; }
  unsigned int CountConstants() const { return constants.size(); }
  ConstantDeclaration* LookupConstant(string name) const;

  bool IsInterface() const { return isInterface; }
  void SetInterfaceFlag(bool flag) { isInterface = flag; }
  bool IsAbstract() const { return isAbstract; }

  string qualifiedName;           // by its module ("Shapes.Circle"); empty for an interface
  // The inheritance check's marks: the last walk up the parents that met this class, and whether
  // its chain of parents is known to end (a cut only ever shortens a chain, so that stays true).
  uint32_t ancestryWalk = 0;
  bool ancestryEnds = false;
  int32_t propertySlotCount = 0;  // the parent's plus one per own property
  int32_t vtableSlotCount = 0;    // the parent's plus one per new VtableDispatch method
  int32_t normalMethodCount = 0;  // numbered NormalDispatch methods, the parent's first

 protected:
  ClassDeclaration();

 private:
  SimpleVector<PropertyDeclaration*> properties;
  SimpleVector<FunctionDeclaration*> events;
  SimpleVector<HandledEvent*> handledEvents;
  SimpleVector<string> interfaces;  // the parent's first, then the class's own
  SimpleVector<ConstantDeclaration*> constants;
  ClassDeclaration* parent = nullptr;  // a back reference: not locked
  int32_t storageSize = 0;  // the object's fields, the parent's included, header excluded
  uint32_t eventTableSlotCount = 0;
  bool isInterface = false;
  bool isAbstract = false;  // nothing sets it
  StringMap<int> propertyIndex;
  StringMap<int> eventIndex;
};

class ModuleDeclaration : public Declaration, public FunctionDeclarationListOwner {
 public:
  static ModuleDeclaration* New();
  ~ModuleDeclaration() override;

  ModuleDeclaration* GetParent() const { return parent; }
  void SetParent(ModuleDeclaration* p) { parent = p; }

  // Lookups by name fall back to the enclosing modules.
  void AddProperty(PropertyDeclaration* property);
  PropertyDeclaration* GetProperty(unsigned int i) const { return properties[i]; }
  unsigned int CountProperties() const { return properties.size(); }
  PropertyDeclaration* LookupProperty(string name) const;

  void AddConstant(ConstantDeclaration* constant);
  ConstantDeclaration* GetConstant(unsigned int i) const { return constants[i]; }
  unsigned int CountConstants() const { return constants.size(); }
  ConstantDeclaration* LookupConstant(string name) const;

  void AddClass(ClassDeclaration* cls);
  ClassDeclaration* GetClass(unsigned int i) const { return classes[i]; }
  unsigned int CountClasses() const { return classes.size(); }
  ClassDeclaration* LookupClass(string name) const;

  void AddModule(ModuleDeclaration* module);
  ModuleDeclaration* GetModule(unsigned int i) const { return modules[i]; }
  unsigned int CountModules() const { return modules.size(); }
  ModuleDeclaration* LookupModule(string name) const;

  // This module's methods of that base name, then those of each enclosing module outward.
  Ref<SimpleVector<FunctionDeclaration*> > LookupMethodsByBase(string baseName,
                                                               MethodFilter filter) const override;

  // Clears the back references of the whole subtree; frees nothing.
  void Unlink();

 protected:
  ModuleDeclaration();

 private:
  SimpleVector<PropertyDeclaration*> properties;
  SimpleVector<ConstantDeclaration*> constants;
  SimpleVector<ClassDeclaration*> classes;
  SimpleVector<ModuleDeclaration*> modules;
  ModuleDeclaration* parent = nullptr;  // a back reference: not locked
  StringMap<int> classIndex;
  StringMap<int> constantIndex;
  StringMap<int> propertyIndex;
};

#endif
