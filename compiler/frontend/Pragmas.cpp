#include "compiler/frontend/Pragmas.h"

#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "foundation/stringmap.h"

#include <new>

namespace {

StringMap<pragmas>* pragmaTable;  // filled on the first "#pragma" of the process, kept for its life

bool AddPragma(const char* text, pragmas pragma) {
  string key;
  if (!TextFrom(text, key)) return false;
  key.SetEncoding(kEncodingUTF8);
  return pragmaTable->AddEntry(key, pragma);
}

// Kept only whole (a refused name would be an unknown pragma in every later compile); else made
// again at the next "#pragma".
void BuildPragmaTable() {
  pragmaTable = NewNoted<StringMap<pragmas>>();
  if (!pragmaTable) return;
  bool whole = true;
  // Keys carry the lexer's encoding for names, so a lookup compares without converting.
#define VQ_PRAGMA(name, text) whole = whole && AddPragma(text, kPragma##name);
#include "compiler/frontend/pragmas.def"
#undef VQ_PRAGMA
  if (whole) return;
  delete pragmaTable;
  pragmaTable = nullptr;
}

}  // namespace

Ref<SemBase> CompilePragma(Ref<SemBase> name, Ref<SemBase> value) {
  if (!pragmaTable) BuildPragmaTable();
  pragmas pragma = kPragmaReset;
  if (!name || !pragmaTable || !pragmaTable->GetEntry(name->toString(), pragma)) {
    if (name)
      Error(kErrUnknownPragma, name->Location());
    else
      Error(kErrUnknownPragma);
    return Ref<SemBase>();
  }
  LanguageOptions& options = gContext->languageOptions;
  bool on = static_cast<bool>(value);  // only True gives a value; no value and False turn it off
  switch (pragma) {
    case kPragmaDisableBoundsChecking: options.boundsChecking = false; break;
    case kPragmaDisableBackgroundTasks: options.backgroundTasks = false; break;
    case kPragmaDisableAutoWaitCursor: options.autoWaitCursorDisabled = true; break;
    case kPragmaBoundsChecking: options.boundsChecking = on; break;
    case kPragmaBackgroundTasks: options.backgroundTasks = on; break;
    case kPragmaStackOverflowChecking: options.stackOverflowChecking = on; break;
    case kPragmaNilObjectChecking: options.nilObjectChecking = on; break;
    case kPragmaDebug: options.debugCode = on; break;
    case kPragmaReset: ResetPragmas(); break;
    case kPragmaBindingPart:
    case kPragmaBindingSpecification:
      break;
  }
  return Ref<SemBase>();
}

// Refused (the compile has failed), the method's PopPragmas finds the enclosing options or none.
void PushPragmas() { (void)gContext->pragmaStack.push_back(gContext->languageOptions); }

// The grammar pairs every PushPragmas with one PopPragmas; an unpaired one finds nothing to restore.
void PopPragmas() {
  if (gContext->pragmaStack.size() == 0) return;
  gContext->languageOptions = gContext->pragmaStack.pop_back();
}

// Outside every method no options are saved: a Reset there changes nothing.
void ResetPragmas() {
  if (gContext->pragmaStack.size() == 0) return;
  gContext->languageOptions = gContext->pragmaStack.peek_back();
}
