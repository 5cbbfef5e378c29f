// The debug-symbol store of a compile. The compile context only holds a handle to it and never
// looks inside; the store's contents come with the debug-symbol export.
#ifndef VQ_CODEGEN_DEBUGGERSYMBOLS_H
#define VQ_CODEGEN_DEBUGGERSYMBOLS_H

class DebuggerSymbols {
 public:
  virtual ~DebuggerSymbols() {}
};

#endif
