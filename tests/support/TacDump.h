// A readable dump of three-address code for shape tests: one line per instruction, the mnemonic
// (spaces trimmed) and its operands, e.g.
//   Intrn RuntimeInit
//   Store 5, -, l_x
//   IfEQi l_00000003, False, L2
// Operands: "-" is nilTacAddr (trailing ones dropped); Integer constants in decimal, except label
// positions (Label, Jump and the If targets, a handler's label) as L<n> and an Intrinsic's number
// as its link name; String constants quoted; Boolean True/False; other constants as their value
// reads; symbols as g_/l_/o_ and their link name.
#ifndef VQ_TESTS_SUPPORT_TACDUMP_H
#define VQ_TESTS_SUPPORT_TACDUMP_H

#include <string>
#include <vector>

#include "compiler/model/InterRep.h"

std::string DumpOperand(TacAddr const* operand);
std::string DumpLine(TacLine const& line);
// Every line of the block, each followed by a line feed.
std::string DumpTac(TacBlock const& block);

// A dump split at its line feeds.
std::vector<std::string> Lines(const std::string& dump);
// Temporaries (l_ and g_ followed by eight hex digits) renamed T1, T2, ... in order of appearance:
// their names come from a process-wide counter.
std::string Normalized(const std::string& dump);

#endif
