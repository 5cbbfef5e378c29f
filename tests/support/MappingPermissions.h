#pragma once

// The permission field ("rw-p", "r-xp") of the process's mapping that holds p, or "" when none does.

#include <cstdio>
#include <string>

inline std::string MappingPermissions(const void* p) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return "";
  char line[512];
  std::string found;
  unsigned long addr = (unsigned long)p;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long lo, hi;
    char perms[8];
    if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) == 3 && addr >= lo && addr < hi) {
      found = perms;
      break;
    }
  }
  std::fclose(maps);
  return found;
}
