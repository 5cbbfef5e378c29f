// Shared by the host test executables: the plug-in's notes land in the host's trace.
#pragma once

#include <string>
#include <vector>

#include "host/Host.h"

inline void TestNote(const char* text) { vqhost::AddTrace(string("note ") + string(text)); }

inline std::vector<std::string> TraceLines() {
  std::vector<std::string> lines;
  const SimpleVector<string>& trace = vqhost::Trace();
  for (unsigned long i = 0; i < trace.size(); i++) lines.push_back(trace[i].CString());
  return lines;
}

template <typename F>
F Service(const char* name) {
  return reinterpret_cast<F>(vqhost::Resolve(name));
}
