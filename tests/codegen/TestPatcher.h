#pragma once

// A small stand-in for the mini-linker, enough to run generated code: the module's functions are
// laid out one after another in executable memory and every import is filled — calls and function
// addresses to the module's own functions or to C test functions by name, globals to slots of a
// test data area, string literals to NUL-terminated copies of their text.

#include "codegen/ExecutableMemory.h"
#include "codegen/codestorage.h"
#include "codegen/minilinker.h"
#include "runtime/GeneratedCodeRanges.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

class TestPatcher {
 public:
  std::map<std::string, void*> symbols;  // C functions by link name

  TestPatcher() = default;
  TestPatcher(const TestPatcher&) = delete;
  TestPatcher& operator=(const TestPatcher&) = delete;
  ~TestPatcher() { UnregisterGeneratedCode(reinterpret_cast<uint8_t const*>(memory.Address())); }

  // False when a name has no target or the memory cannot be had.
  bool Link(Ref<CodeModule> module) {
    UnregisterGeneratedCode(reinterpret_cast<uint8_t const*>(memory.Address()));
    uint32_t total = 0;
    // Registered as the linker does, for the handler search: the functions' ends and the handler
    // sites the generator recorded.
    std::vector<uint32_t> ends, sites;
    for (unsigned long i = 0; i < module->CountFunctions(); ++i) {
      Ref<FunctionBlock> f = module->GetFunction(i);
      offsets[std::string(f->Name().CString())] = total;
      const SimpleVector<HandlerSite>& own = f->HandlerSites();
      for (unsigned long k = 0; k < own.size(); ++k)
        sites.push_back(RegisteredSite(HandlerSite(own[k].offset + int(total), own[k].kind)));
      total += f->Length();
      if (f->Length() > 0) ends.push_back(total);
    }
    if (!memory.Reserve(total)) return false;
    char* base = memory.Address();
    for (unsigned long i = 0; i < module->CountFunctions(); ++i) {
      Ref<FunctionBlock> f = module->GetFunction(i);
      uint32_t at = offsets[std::string(f->Name().CString())];
      std::memcpy(base + at, f->Buffer(), f->Length());
      const SimpleVector<Import>& imports = f->Imports();
      for (unsigned long k = 0; k < imports.size(); ++k) {
        const Import& im = imports[k];
        char* field = base + at + im.offset;
        std::string name(im.name.CString(), im.name.Length());
        uintptr_t value;
        switch (im.type) {
          case Import::kImportCall: {
            uintptr_t target;
            if (!Address(name, target)) return Fail(name);
            value = target - uintptr_t(field + 4);
            break;
          }
          case Import::kImportFunctionAddress:
            if (!Address(name, value)) return Fail(name);
            break;
          case Import::kImportGlobal: {
            unsigned int size = 0;
            if (!module->Globals().GetEntry(im.name, size)) return Fail(name);
            value = uintptr_t(GlobalSlot(name, size));
            break;
          }
          case Import::kImportStringLiteral:
            literals.push_back(name);
            value = uintptr_t(literals.back().c_str());
            break;
          default:
            return Fail(name);
        }
        uint32_t v = uint32_t(value);
        std::memcpy(field, &v, 4);
      }
    }
    return memory.MakeExecutable() &&
           RegisterGeneratedCode(reinterpret_cast<uint8_t const*>(memory.Address()), ends.data(),
                                 uint32_t(ends.size()), sites.data(), uint32_t(sites.size()));
  }

  void* Function(const char* name) {
    auto it = offsets.find(name);
    return it == offsets.end() ? nullptr : memory.Address() + it->second;
  }

  // The slot of a global; made zeroed on first use.
  void* GlobalSlot(const std::string& name, unsigned size = 8) {
    auto it = globals.find(name);
    if (it != globals.end()) return it->second;
    data.emplace_back(size > 8 ? size : 8, 0);
    return globals[name] = data.back().data();
  }

  std::string missing;
  ExecutableMemory memory;

 private:
  bool Address(const std::string& name, uintptr_t& out) {
    auto own = offsets.find(name);
    if (own != offsets.end()) {
      out = uintptr_t(memory.Address() + own->second);
      return true;
    }
    auto c = symbols.find(name);
    if (c == symbols.end()) return false;
    out = uintptr_t(c->second);
    return true;
  }
  bool Fail(const std::string& name) {
    missing = name;
    return false;
  }

  std::map<std::string, uint32_t> offsets;
  std::map<std::string, void*> globals;
  std::deque<std::vector<char>> data;
  std::deque<std::string> literals;
};
