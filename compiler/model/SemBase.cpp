/*
 * Builds the values that carry a compile from names and operands to three-address code:
 * identifiers, operands, lists, and code blocks with a result. The base class gives neutral
 * default answers and each kind overrides what it supports, so callers can query a value without
 * knowing its kind. Code values take temporaries from the current symbol table and list them, and
 * joining two code values moves lines and temporaries together. Lists chain items through the
 * items' own next handles, so an item can stand in one list at a time.
 */
#include "compiler/model/SemBase.h"

#include <new>

#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "foundation/utility.h"

// Temporaries are named by one counter for the whole process: names never repeat across
// compiles, so nothing ever resets it.
static uint32_t sTemporaryCounter = 0;

// Temporary lists.

bool TemporaryList::push_back(SymbolID id) { return back.push_back(id); }

// Walks other from its last entry to its first because front is kept in reverse: other[0] is
// pushed last and so becomes the first entry of the whole list. A refused push stops the walk and
// returns false.
bool TemporaryList::PutInFront(TemporaryList const& other) {
  for (unsigned long i = other.size(); i > 0; --i) {
    if (!front.push_back(other[i - 1])) return false;
  }
  return true;
}

bool TemporaryList::TakeFrom(TemporaryList& other) {
  if (&other == this || other.size() == 0) return true;
  bool moved = true;
  // The shorter list is the one copied. When [1] takes from [2,3,4], the swaps leave this list
  // with [2,3,4] and other with [1]; putting 1 in front gives [1,2,3,4] after one push instead of
  // three. Both paths keep the same order.
  if (other.size() > size()) {
    front.swap(other.front);
    back.swap(other.back);
    moved = PutInFront(other);
  } else {
    for (unsigned long i = 0; moved && i < other.size(); ++i) moved = push_back(other[i]);
  }
  other.deleteAll();
  return moved;
}

SemBase::SemBase(uint32_t t) : tag(t) {
  location.startLine = current_line();
  location.endLine = location.startLine;
}

SemBase::~SemBase() {}

Ref<SemBase> SemBase::New() {
  Ref<SemBase> handle;
  BindTo<SemBase>(handle, new (std::nothrow) SemBase(SemTag('B', 'a', 's', 'e')));
  return handle;
}

string SemBase::toString() const { return string("<null>"); }
bool SemBase::IsList() { return false; }
bool SemBase::IsSymbol() { return false; }
bool SemBase::IsIdentifier() { return false; }
bool SemBase::IsConstant() { return false; }
void SemBase::Append(Ref<SemBase>) { Error("Append called on invalid SemBase type"); }
Ref<SemBase> SemBase::GetContents() { return Ref<SemBase>(); }
Ref<SemBase> SemBase::GetNext() { return next; }

Ref<SemBase> SemBase::Clone() {
  Error("Clone called on invalid SemBase type");
  return Ref<SemBase>();
}

TacBlock* SemBase::Code() { return nullptr; }

void SemBase::AddLine(TacOpcode, TacAddr const*, TacAddr const*, TacAddr const*) {
  Error("AddLine called on invalid SemBase type");
}

Ref<SemBase> SemBase::NewTemp(IRDataType const&, SourceLocation const*) {
  Error("NewTemp called on invalid SemBase type");
  return Ref<SemBase>();
}

TemporaryList* SemBase::Temporaries() {
  Error("Temporaries called on invalid SemBase type");
  return nullptr;
}

void SemBase::SetType(IRDataType) { Error("SetType called on invalid SemBase type"); }
IRDataType SemBase::GetType() { return IRDataType(); }
IRValue SemBase::GetValue() { return kIRZeroValue; }
TacAddr const* SemBase::GetAddr() { return nilTacAddr; }

void SemBase::IncludeLocation(SourceLocation const& other) { location = location + other; }

void SemBase::SetType(Ref<SemBase> other) { SetType(other->GetType()); }

// Inside these classes this member hides the free Error functions, so an unsupported operation
// does not mark the compile as failed; the caller sees just the default result.
void SemBase::Error(char const*) {}

// Identifiers.

SemIdentifier::SemIdentifier() : SemBase(SemTag('I', 'd', 'e', 'n')) {}

Ref<SemBase> SemIdentifier::New(string name) {
  Ref<SemBase> handle;
  SemIdentifier* value = BindTo<SemIdentifier>(handle, new (std::nothrow) SemIdentifier);
  if (value) value->name = name;
  return handle;
}

Ref<SemBase> SemIdentifier::New(string name, SourceLocation const& location) {
  Ref<SemBase> handle;
  SemIdentifier* value = BindTo<SemIdentifier>(handle, new (std::nothrow) SemIdentifier);
  if (!value) return handle;
  value->name = name;
  value->location = location;
  return handle;
}

string SemIdentifier::toString() const { return name; }
bool SemIdentifier::IsIdentifier() { return true; }
Ref<SemBase> SemIdentifier::Clone() { return New(name, location); }
void SemIdentifier::SetType(IRDataType type) { declaredType = type; }
IRDataType SemIdentifier::GetType() { return declaredType; }

// Plain values.

SemValue::SemValue() : SemBase(SemTag('V', 'a', 'l', 'u')), addr(nullptr) {}

Ref<SemBase> SemValue::New(TacAddr const* addr, SourceLocation const* location) {
  Ref<SemBase> handle;
  SemValue* value = BindTo<SemValue>(handle, new (std::nothrow) SemValue);
  if (!value) return handle;
  value->addr = addr;
  if (location) value->location = *location;
  return handle;
}

string SemValue::toString() const {
  if (addr->IsConstant()) return addr->GetValue().toString(addr->type);
  // A debugging tag only: the operand's address.
  string s("Symbol");
  s += ultoa(static_cast<long>(reinterpret_cast<intptr_t>(addr)));
  return s;
}

bool SemValue::IsSymbol() { return !addr->IsConstant(); }
bool SemValue::IsConstant() { return addr->IsConstant(); }
// A new value over the same operand. The copy has its own next link, so it can stand in another
// list.
Ref<SemBase> SemValue::Clone() { return New(addr, &location); }
void SemValue::SetType(IRDataType) { Error("SetType is prohibited on SemValue"); }
IRDataType SemValue::GetType() { return addr->type; }
IRValue SemValue::GetValue() { return addr->GetValue(); }
TacAddr const* SemValue::GetAddr() { return addr; }

// Lists.

SemList::SemList() : SemBase(SemTag('L', 'i', 's', 't')) {}

// An empty item gives an empty list. The item must not lead a chain here: tail is set to the item
// itself, and the next Append links from there.
Ref<SemBase> SemList::New(Ref<SemBase> item) {
  Ref<SemBase> handle;
  SemList* list = BindTo<SemList>(handle, new (std::nothrow) SemList);
  if (!list) return handle;
  list->head = item;
  list->tail = item;
  return handle;
}

string SemList::toString() const {
  string s("[");
  for (Ref<SemBase> item = head; item; item = item->next) {
    s += item->toString();
    if (item != tail) s += ",";
  }
  s += "]";
  return s;
}

bool SemList::IsList() { return true; }

void SemList::Append(Ref<SemBase> item) {
  if (!item) return;
  IncludeLocation(item->Location());
  if (tail) {
    tail->next = item;
  } else {
    head = item;
  }
  // The item may lead a chain of its own: all of it comes along, and its end is the new tail.
  Ref<SemBase> end = item;
  while (end->next) end = end->next;
  tail = end;
}

Ref<SemBase> SemList::GetContents() { return head; }

Ref<SemBase> SemList::Clone() {
  Ref<SemBase> copy = New(head ? head->Clone() : Ref<SemBase>());
  if (head) {
    for (Ref<SemBase> item = head->next; item; item = item->next) copy->Append(item->Clone());
  }
  // Append widened the copy's location item by item, so the original's location is put back last.
  static_cast<SemList*>(&*copy)->location = location;
  return copy;
}

void SemList::SetType(IRDataType type) {
  for (Ref<SemBase> item = head; item; item = item->next) item->SetType(type);
}

// Code.

SemCode::SemCode() : SemBase(SemTag('C', 'o', 'd', 'e')) {}

Ref<SemBase> SemCode::New(IRDataType const& type, SourceLocation const* location) {
  Ref<SemBase> handle;
  SemCode* code = BindTo<SemCode>(handle, new (std::nothrow) SemCode);
  if (!code) return handle;
  // Set before NewTemp, which stamps the temporary with this value's start line.
  if (location) code->location = *location;
  // A null type gives code without a result: no temporary is made, and GetAddr answers nilTacAddr.
  if (!type.Null()) code->value = code->NewTemp(type, location);
  return handle;
}

Ref<SemBase> SemCode::NewValueWrapper(Ref<SemBase> value, SourceLocation const* location) {
  Ref<SemBase> handle;
  SemCode* code = BindTo<SemCode>(handle, new (std::nothrow) SemCode);
  if (!code) return handle;
  if (location) code->location = *location;
  // The result was made elsewhere and is not listed among this value's temporaries.
  code->value = value;
  return handle;
}

string SemCode::toString() const { return string("<code>"); }

void SemCode::Append(Ref<SemBase> other) {
  // Appending a value to itself would link its block into a cycle.
  if (!other || &*other == this) return;
  TacBlock* block = other->Code();
  if (!block) return;
  IncludeLocation(other->Location());
  // Moves the lines, so other is left with an empty block. This value's own result stays as it
  // was.
  code.Append(*block);
  // The temporaries go with the code they were made for, this value's first, then the other's:
  // the statement releases them in this order, and a destructor can show it. They move rather
  // than being copied, so a long a+a+... chain does not copy every earlier one at each step.
  TemporaryList* temps = other->Temporaries();
  if (temps) temporaries.TakeFrom(*temps);
}

Ref<SemBase> SemCode::Clone() {
  Ref<SemBase> handle;
  SemCode* copy = BindTo<SemCode>(handle, new (std::nothrow) SemCode);
  if (!copy) return handle;
  // The copy shares the result and lists the same temporaries. Only the lines are duplicated, so
  // both blocks work on the same operands.
  copy->value = value;
  copy->location = location;
  for (TacLine* line = code.first; line; line = line->next) copy->code.AddLine(*line);
  for (uint32_t i = 0; i < temporaries.size(); ++i)
    if (!copy->temporaries.push_back(temporaries[i])) break;  // refused: the compile has failed
  return handle;
}

TacBlock* SemCode::Code() { return &code; }

void SemCode::AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* c) {
  // The line gets the start line this value has now; widening the location later does not change
  // lines already added.
  code.AddLine(op, a, b, c, location.startLine);
}

Ref<SemBase> SemCode::NewTemp(IRDataType const& type, SourceLocation const* location) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  char name[9];
  uint32_t n = sTemporaryCounter++;
  // Fills eight digits from the right, leading zeros included: 26 puts 'A' at index 7, then '1' at
  // index 6, giving 0000001A.
  for (int i = 7; i >= 0; --i) {
    name[i] = kHexDigits[n & 0xF];
    n >>= 4;
  }
  name[8] = '\0';
  SymbolID id = gContext->currentSymbolTable->Store(string(name), type);
  id.SetUserVisible(false);
  // A release left for the scope's end then still names the statement the temporary serves.
  id.SetLine(this->location.startLine);
  // Unlisted, the temporary is never released; the refusal has failed the compile.
  if (!id.IsNull()) (void)temporaries.push_back(id);
  return SemValue::New(id.GetAddr(), location);
}

TemporaryList* SemCode::Temporaries() { return &temporaries; }

IRDataType SemCode::GetType() { return value ? value->GetType() : IRDataType(); }

TacAddr const* SemCode::GetAddr() { return value ? value->GetAddr() : nilTacAddr; }

// Joining.

Ref<SemBase> ConcatCode(Ref<SemBase> a, Ref<SemBase> b) {
  if (!a) return b;
  if (!b) return a;
  // The lines of b run after those of a, and the joined value keeps the result of a.
  a->Append(b);
  return a;
}

// Joins b onto a, or returns the other side when one is empty. A list b is unwrapped first, so its
// items are spliced in rather than nested: x with [y,z] gives [x,y,z].
static Ref<SemBase> Concat(Ref<SemBase> a, Ref<SemBase> b, bool codeIsTarget) {
  if (!a) return b;
  if (!b) return a;
  if (b->IsList()) {
    b = b->GetContents();
    if (!b) return a;
  }
  Ref<SemBase> target = a;
  // With codeIsTarget, an a that has a code block takes b through its own Append; otherwise an a
  // that is not a list is wrapped in a new one first.
  if (!a->IsList() && !(codeIsTarget && a->Code())) target = SemList::New(a);
  target->Append(b);
  return target;
}

Ref<SemBase> ConcatList(Ref<SemBase> a, Ref<SemBase> b) { return Concat(a, b, false); }

Ref<SemBase> ConcatSemBase(Ref<SemBase> a, Ref<SemBase> b) { return Concat(a, b, true); }
