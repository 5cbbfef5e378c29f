#ifndef TESTS_RUNTIME_MACHINECODE_H
#define TESTS_RUNTIME_MACHINECODE_H

// Hand-assembled IA-32 functions with the shape the code generator gives its functions: the
// push ebp / mov ebp,esp prologue with the saved-ESP slot, calls out of the code through
// push/ret stubs, the stack pointer reloaded after each call, handler blocks and Try markers, and
// the epilogue that ends in pop ebp / ret. The code is written into writable memory, which is
// then made read+execute (never both at once).

#include <string.h>
#include <sys/mman.h>

#include <cstdint>
#include <map>
#include <vector>

#include "runtime/GeneratedCodeRanges.h"
#include "runtime/RuntimeExceptionFoundation.h"

// A call argument: an immediate, a local of the frame, or the frame pointer itself.
struct Arg {
  enum Kind { kImmediate, kLocal, kFramePointer } kind;
  int32_t value;
};
inline Arg Imm(int32_t v) { return Arg{Arg::kImmediate, v}; }
inline Arg Imm(void const* p) { return Arg{Arg::kImmediate, int32_t(reinterpret_cast<uintptr_t>(p))}; }
inline Arg Local(int32_t offset) { return Arg{Arg::kLocal, offset}; }
inline Arg FramePointer() { return Arg{Arg::kFramePointer, 0}; }

class MachineCode {
 public:
  ~MachineCode() {
    if (mImage) munmap(mImage, mImageSize);
  }

  void Byte(uint8_t b) { mBytes.push_back(b); }
  void Bytes(std::initializer_list<uint8_t> bytes) { mBytes.insert(mBytes.end(), bytes); }
  void Word16(int32_t w) { Bytes({uint8_t(w), uint8_t(w >> 8)}); }
  void Word32(int32_t w) { Bytes({uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)}); }
  std::vector<uint8_t> const& Emitted() const { return mBytes; }
  // The handler block or Try marker about to be written, as the code generator records it.
  void MarkSite(uint32_t kind) { mSites.push_back(uint32_t(mBytes.size()) << kSiteKindBits | kind); }
  // Offsets from the first byte, in the form RegisterGeneratedCode takes.
  std::vector<uint32_t> const& Sites() const { return mSites; }

  int NewLabel() {
    mLabels.push_back(-1);
    return int(mLabels.size()) - 1;
  }
  void Bind(int label) { mLabels[label] = int32_t(mBytes.size()); }

  // opcode(s), then a rel32 to the label, patched in Finish.
  void Rel32To(int label) {
    mFixups.push_back({int32_t(mBytes.size()), label});
    Word32(0);
  }
  void CallStub(void const* target) {
    auto it = mStubs.find(target);
    int label = it != mStubs.end() ? it->second : (mStubs[target] = NewLabel());
    Byte(0xE8);
    Rel32To(label);
  }

  // Appends the stubs, resolves the labels, and maps the code read+execute.
  void Finish() {
    for (auto const& [target, label] : mStubs) {
      Bind(label);
      Byte(0x68);   // push imm32; ret: how the linker's stubs leave the caller's return address
      Word32(int32_t(reinterpret_cast<uintptr_t>(target)));
      Byte(0xC3);
    }
    for (Fixup const& f : mFixups) {
      int32_t rel = mLabels[f.label] - (f.at + 4);
      memcpy(&mBytes[f.at], &rel, 4);
    }
    mImageSize = mBytes.size();
    void* p = mmap(nullptr, mImageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    memcpy(p, mBytes.data(), mImageSize);
    if (mprotect(p, mImageSize, PROT_READ | PROT_EXEC) != 0) {
      munmap(p, mImageSize);
      return;
    }
    mImage = static_cast<uint8_t*>(p);
  }
  bool Ready() const { return mImage != nullptr; }
  uint8_t* Address(int label) const { return mImage + mLabels[label]; }

 private:
  struct Fixup {
    int32_t at, label;
  };
  std::vector<uint8_t> mBytes;
  std::vector<uint32_t> mSites;
  std::vector<int32_t> mLabels;
  std::vector<Fixup> mFixups;
  std::map<void const*, int> mStubs;
  uint8_t* mImage = nullptr;
  size_t mImageSize = 0;
};

// One generated function with an Integer return value: locals take T bytes, the saved stack
// pointer sits at EBP - S (S = T + 4), the return value at EBP - F (F = S + 4).
class GeneratedFunction {
 public:
  GeneratedFunction(MachineCode& code, int32_t localBytes, bool savesEbx = false)
      : mCode(code), mS(localBytes + 4), mF(localBytes + 8), mSavesEbx(savesEbx) {
    mEntry = code.NewLabel();
    mEnd = code.NewLabel();
    code.Bind(mEntry);
    code.Bytes({0x55, 0x8B, 0xEC});   // push ebp; mov ebp,esp
    code.Bytes({0x81, 0xEC});         // sub esp,F
    code.Word32(mF);
    if (savesEbx) code.Byte(0x53);
    // The locals start cleared, as the compiled prologue leaves them: the walk releases what a
    // handler variable held before it stores the exception there.
    if (localBytes >= 4) {
      code.Bytes({0x57, 0x8D, 0xBD});   // push edi; lea edi,[ebp - localBytes]
      code.Word32(-localBytes);
      code.Byte(0xB9);                  // mov ecx,localBytes / 4
      code.Word32(localBytes / 4);
      code.Bytes({0x33, 0xC0, 0xF3, 0xAB, 0x5F});   // xor eax,eax; rep stosd; pop edi
    }
    code.Bytes({0x89, 0xA5});         // mov [ebp - S],esp, always disp32
    code.Word32(-mS);
  }

  int Entry() const { return mEntry; }
  int EndLabel() const { return mEnd; }
  int32_t SavedStackPointerOffset() const { return -mS; }

  // The call sequence: arguments last first, the call, then ESP reloaded from its slot. Calls
  // are kept 16-byte aligned (entry from C++ leaves EBP at 8 mod 16) so the sanitizer's frames
  // below them are poisoned where they lie.
  void Call(void const* target, std::vector<Arg> args = {}) {
    PushArguments(args);
    mCode.CallStub(target);
    ReloadStackPointer();
  }
  void CallFunction(GeneratedFunction const& callee, std::vector<Arg> args = {}) {
    CallLabel(callee.Entry(), args);
  }
  void CallLabel(int entry, std::vector<Arg> args = {}) {
    PushArguments(args);
    mCode.Byte(0xE8);   // a call between the script's own functions: direct
    mCode.Rel32To(entry);
    ReloadStackPointer();
  }

  void StoreLocal(int32_t offset, int32_t value) {
    mCode.Bytes({0xC7, 0x85});   // mov dword [ebp + disp32],imm32
    mCode.Word32(offset);
    mCode.Word32(value);
  }
  void SetResult(int32_t value) { StoreLocal(-mF, value); }

  void Jump(int label) {
    mCode.Byte(0xE9);
    mCode.Rel32To(label);
  }
  void JumpToEnd() { Jump(mEnd); }

  // The handler block: normal flow jumps over it (to the label, or 14 bytes on to the handler's
  // code); the runtime resumes at its reload of ESP.
  void HandlerBlock(int16_t variableOffset, int jumpLabel = -1) {
    mCode.MarkSite(kSiteHandlerBlock);
    mCode.Byte(kJumpRel32Opcode);
    if (jumpLabel >= 0)
      mCode.Rel32To(jumpLabel);
    else
      mCode.Word32(kHandlerBlockSize - 5);
    mCode.Word32(int32_t(kHandlerBlockMarker));
    mCode.Word16(0);
    mCode.Word16(variableOffset);
    mCode.Bytes({0x8B, 0xA5});
    mCode.Word32(-mS);
  }
  void BeginTry() { TryMarker(kTryBeginMarker, kSiteTryBegin); }
  void EndTry() { TryMarker(kTryEndMarker, kSiteTryEnd); }

  // The epilogue: the result into EAX, saved registers, the frame, pop ebp; ret.
  void End() {
    mCode.Bind(mEnd);
    LoadEax(-mF);
    if (mSavesEbx) mCode.Byte(0x5B);
    mCode.Bytes({0x81, 0xC4});
    mCode.Word32(mF);
    mCode.Bytes({0x5D, 0xC3});
  }

 private:
  void TryMarker(uint32_t marker, uint32_t site) {
    mCode.MarkSite(site);
    mCode.Bytes({kJumpRel32Opcode, 4, 0, 0, 0});
    mCode.Word32(int32_t(marker));
  }
  void PushArguments(std::vector<Arg> const& args) {
    int32_t below = mF + (mSavesEbx ? 4 : 0) + 4 * int32_t(args.size());
    int32_t pad = ((8 - below) % 16 + 16) % 16;
    if (pad) mCode.Bytes({0x83, 0xEC, uint8_t(pad)});   // sub esp,imm8
    for (auto a = args.rbegin(); a != args.rend(); ++a) {
      switch (a->kind) {
        case Arg::kImmediate:
          mCode.Byte(0x68);
          mCode.Word32(a->value);
          break;
        case Arg::kLocal:
          mCode.Bytes({0xFF, 0xB5});   // push dword [ebp + disp32]
          mCode.Word32(a->value);
          break;
        case Arg::kFramePointer:
          mCode.Byte(0x55);
          break;
      }
    }
  }
  void ReloadStackPointer() { ModRM(0x8B, 4, -mS); }   // mov esp,[ebp - S]
  void LoadEax(int32_t offset) { ModRM(0x8B, 0, offset); }
  // [ebp + d] with the short displacement whenever it fits, as the code generator writes it.
  void ModRM(uint8_t opcode, int reg, int32_t d) {
    mCode.Byte(opcode);
    if (d >= -128 && d <= 127) {
      mCode.Byte(uint8_t(0x45 | reg << 3));
      mCode.Byte(uint8_t(d));
    } else {
      mCode.Byte(uint8_t(0x85 | reg << 3));
      mCode.Word32(d);
    }
  }

  MachineCode& mCode;
  int32_t mS, mF;
  bool mSavesEbx;
  int mEntry, mEnd;
};

template <class Function>
Function EntryOf(MachineCode const& code, GeneratedFunction const& f) {
  return reinterpret_cast<Function>(code.Address(f.Entry()));
}

#endif
