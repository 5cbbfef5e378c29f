/*
 * Writes the linked words out as assembly source in a fresh temporary directory, builds a program
 * from it with the PowerPC binutils and runs that under qemu-ppc, reading the final data area from
 * the program's redirected output. The disassembly helper takes a similar path, with a raw binary
 * file and objdump. Both run their commands through one shell helper that reports success by exit
 * status and appends what the command printed to the caller's string. Each removes its directory
 * once the commands are done.
 */
#include "PPCHarness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool OnPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

std::string TempDir() {
  // mkdtemp fills in the X's in place, so the pattern has to be a writable array. The result
  // points into that array and is copied into the returned string before the array goes away.
  char pattern[] = "/tmp/vqppcXXXXXX";
  const char* d = mkdtemp(pattern);
  return d ? d : "";
}

// Appends to the log without clearing it, so one log can gather several commands. pclose gives the
// wait status, so a nonzero exit code and death by a signal both return false.
bool Shell(const std::string& cmd, std::string& log) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return false;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) log.append(buf, n);
  return pclose(p) == 0;
}

// Each word is written as a number, most significant byte first, and the big-endian assembler
// turns it back into the same bytes: 94 21 FF C0 becomes 0x9421FFC0.
void EmitWords(std::ostream& s, const uint8_t* bytes, unsigned length) {
  for (unsigned i = 0; i + 4 <= length; i += 4) {
    char line[32];
    snprintf(line, sizeof line, "  .long 0x%08X\n", Big32(bytes + i));
    s << line;
  }
  // The bytes after the last whole word: a length of 10 gives words at 0 and 4, then bytes 8 and
  // 9.
  for (unsigned i = length & ~3u; i < length; ++i) s << "  .byte " << unsigned(bytes[i]) << "\n";
}

}  // namespace

std::string MissingPowerPCTools() {
  std::string missing;
  for (const char* tool : {"powerpc-linux-gnu-as", "powerpc-linux-gnu-ld", "powerpc-linux-gnu-objdump", "qemu-ppc"})
    if (!OnPath(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing;
}

void FillHarnessTable(RuntimeFunctionTable& table) {
  EXPECT_TRUE(table.AddEntry(string(kUnboundRoutineKey), reinterpret_cast<void*>(uintptr_t(kHarnessDescriptorAddress))));
}

bool RunUnderQemu(const PPCLinkedCode& linked, std::vector<uint8_t>& data, std::string& log) {
  const std::string dir = TempDir();
  if (dir.empty()) return false;
  const unsigned size = unsigned(linked.dataSize);
  std::ofstream s(dir + "/h.s");
  // stwu stores the old stack pointer at 0(r1), and the stw after it replaces that with the 0 that
  // ends the back chain. A lone lis is enough for the data and code addresses because their low
  // halves are 0. The size needs both halves: 0x12345 becomes lis 1 and ori 0x2345. The two sc
  // instructions are Linux's write (4) to descriptor 1 and exit (1) with status 0.
  s << "  .section .text\n  .globl _start\n_start:\n"
       "  clrrwi 1,1,4\n  stwu 1,-64(1)\n  li 0,0\n  stw 0,0(1)\n"
    << "  lis 2," << (kHarnessDataAddress >> 16) << "\n"
    << "  lis 12," << (kHarnessCodeAddress >> 16) << "\n"
    << "  mtctr 12\n  bctrl\n"
    << "  li 0,4\n  li 3,1\n  lis 4," << (kHarnessDataAddress >> 16) << "\n"
    << "  lis 5," << (size >> 16) << "\n  ori 5,5," << (size & 0xFFFF) << "\n  sc\n"
    << "  li 0,1\n  li 3,0\n  sc\n"
    << "rt_ret0:\n  li 3,0\n  blr\n"
    << "  .section .rtdesc,\"aw\"\n  .long rt_ret0, 0\n"
    << "  .section .gencode,\"awx\"\n";
  EmitWords(s, reinterpret_cast<const uint8_t*>(linked.code->Buffer()), linked.code->Length());
  s << "  .section .gendata,\"aw\"\n";
  EmitWords(s, reinterpret_cast<const uint8_t*>(linked.data), size);
  s << "  .long 0\n";  // the area is never empty
  // The source has to be flushed to disk before the assembler, a separate process, reads it.
  s.close();
  char starts[256];
  // The words carry no relocations, so ld cannot adjust the absolute addresses in them; they hold
  // only if the sections start exactly here.
  snprintf(starts, sizeof starts,
           "--section-start=.gencode=0x%08X --section-start=.rtdesc=0x%08X --section-start=.gendata=0x%08X",
           kHarnessCodeAddress, kHarnessDescriptorAddress, kHarnessDataAddress);
  bool ok = Shell("cd " + dir + " && powerpc-linux-gnu-as -mregnames -o h.o h.s && powerpc-linux-gnu-ld -static -e _start " +
                      starts + " -o h h.o",
                  log);
  if (ok) {
    std::string out;
    ok = Shell("qemu-ppc " + dir + "/h > " + dir + "/out", log);
    std::ifstream in(dir + "/out", std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A run that stops before its write leaves too few bytes. The extra zero word is not counted,
    // since the program writes only size bytes.
    if (data.size() != size) {
      log += "\nthe run wrote " + std::to_string(data.size()) + " of " + std::to_string(size) + " bytes";
      ok = false;
    }
  }
  Shell("rm -rf " + dir, log);
  return ok;
}

std::vector<std::string> Disassemble(const uint8_t* words, unsigned length) {
  std::vector<std::string> lines;
  const std::string dir = TempDir();
  if (dir.empty()) return lines;
  {
    // The inner block closes the stream, which puts the bytes on disk before objdump opens the
    // file.
    std::ofstream bin(dir + "/w.bin", std::ios::binary);
    bin.write(reinterpret_cast<const char*>(words), length);
  }
  std::string out;
  if (Shell("powerpc-linux-gnu-objdump -D -b binary -m powerpc:common -EB " + dir + "/w.bin", out)) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      // "   0:\t94 21 ff c0 \tstwu    r1,-64(r1)"
      size_t tab = line.find('\t');
      // Keeps only lines with a colon before the first tab, which drops objdump's headings and
      // blank lines.
      if (tab == std::string::npos || line.find(':') > tab) continue;
      size_t second = line.find('\t', tab + 1);
      if (second == std::string::npos) continue;
      std::string text = line.substr(second + 1);
      std::string compact;
      bool space = false;
      // A blank is only remembered here and written before the next visible character, so runs
      // shrink to one space and leading or trailing blanks vanish.
      for (char ch : text) {
        if (ch == ' ' || ch == '\t') {
          space = !compact.empty();
          continue;
        }
        if (space) compact += ' ';
        space = false;
        compact += ch;
      }
      lines.push_back(compact);
    }
  }
  std::string ignored;
  Shell("rm -rf " + dir, ignored);
  return lines;
}
