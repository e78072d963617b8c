#pragma once

// Byte-order conversion of the fixed-size records of .res files and of the
// RLC and IG4 trailers, driven by layout texts.
//
// Layout letters: "c" one byte (left as it is), "s" a 16-bit value, "l" a
// 32-bit value, "d" a 64-bit value; a decimal count before a letter repeats
// it; "(...)" is walked as a whole, as many times as its count says.

#include <cstddef>
#include <cstdint>

inline constexpr int kRecordLayoutCount = 20;

// Layout texts by record number: trailer record kind k and .res record kind
// 256 + k both use entry k. Unused entries are empty texts.
extern const char* const recordLayouts[kRecordLayoutCount];

// Walks layout once from its start over the record bytes at cursor, reversing
// the bytes of every 16-, 32- and 64-bit value, and never past end. Answers
// the position in the text where the walk stopped (a ')' or the end of the
// text), or null when it met any other character or would have passed end.
// cursor is left just past the last byte walked.
const char* swapByLayout(const char* layout, std::uint8_t*& cursor, const std::uint8_t* end);

// Swaps a record of recordBytes bytes with entry layoutNumber of
// recordLayouts. Does nothing for a number outside 0..19. False when the
// layout does not fit within the record (the bytes before that point are
// swapped) or holds a bad character.
bool swapRecordByLayout(std::uint8_t* record, std::size_t recordBytes, int layoutNumber);

