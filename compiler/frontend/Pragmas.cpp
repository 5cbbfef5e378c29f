#include "compiler/frontend/Pragmas.h"

#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "foundation/stringmap.h"

#include <new>

namespace {

StringMap<pragmas>* pragmaTable;  // filled on the first "#pragma" of the process, kept for its life

void AddPragma(const char* text, pragmas pragma) {
  string key(text);
  key.SetEncoding(kEncodingUTF8);
  pragmaTable->AddEntry(key, pragma);
}

void BuildPragmaTable() {
  pragmaTable = new (std::nothrow) StringMap<pragmas>;
  if (!pragmaTable) return;
  // Keys carry the lexer's encoding for names, so a lookup compares without converting.
#define VQ_PRAGMA(name, text) AddPragma(text, kPragma##name);
#include "compiler/frontend/pragmas.def"
#undef VQ_PRAGMA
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

void PushPragmas() { PushedBack(gContext->pragmaStack, gContext->languageOptions); }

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
