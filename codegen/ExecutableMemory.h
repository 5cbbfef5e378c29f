#pragma once

// Memory for generated machine code. It is mapped readable and writable while the code is copied in
// and patched, then switched to readable and executable; it is never writable and executable at
// once. Patching therefore happens before MakeExecutable, with Address() already the code's final
// place, so absolute addresses written into the code stay right.
class ExecutableMemory {
 public:
  ExecutableMemory();
  ~ExecutableMemory();  // unmaps

  // A fresh read+write mapping of at least size bytes (whole pages), replacing any earlier one.
  // False, with nothing mapped, for size 0 or when the system refuses.
  bool Reserve(unsigned long size);
  // Read+execute from now on. False when nothing is mapped or the system refuses; the memory is
  // then left unmapped rather than writable.
  bool MakeExecutable();
  // Reserve, copy count bytes of code, MakeExecutable.
  bool Load(void const* code, unsigned long count);

  char* Address() const { return mAddress; }
  unsigned long Size() const { return mSize; }
  bool IsExecutable() const { return mExecutable; }

  ExecutableMemory(ExecutableMemory const&) = delete;
  ExecutableMemory& operator=(ExecutableMemory const&) = delete;

 private:
  void Release();

  char* mAddress;
  unsigned long mSize;
  bool mExecutable;
};
