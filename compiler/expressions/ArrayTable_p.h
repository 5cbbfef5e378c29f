// The layout of a run-time array's method table, as the array units of the expression compiler
// read it.
#ifndef VQ_COMPILER_EXPRESSIONS_ARRAYTABLE_P_H
#define VQ_COMPILER_EXPRESSIONS_ARRAYTABLE_P_H

// The array record's method table pointer, and the byte offsets of the table's 4-byte slots.
constexpr long kArrayMethodTableOffset = 4;
constexpr long kSlotGet = 0;
constexpr long kSlotSet = 4;
constexpr long kSlotGetFast = 8;
constexpr long kSlotSetFast = 12;
constexpr long kSlotRedim = 16;
constexpr long kSlotInsert = 20;
constexpr long kSlotRemove = 24;
constexpr long kSlotSort = 28;
constexpr long kSlotIndexOf = 32;
constexpr long kSlotShuffle = 36;
constexpr long kSlotUbound = 40;

#endif
