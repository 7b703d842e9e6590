// Characters of file names as Windows compares them: it upper-cases every
// UTF-16 unit by one table (simple mappings only: "ß" stays, no two
// characters become one) and compares the results. A name whose archive
// entry is not marked UTF-8 reaches the program's ANSI file calls as bytes
// of code page 1252, which Windows turns into UTF-16 before it compares.
#ifndef QUONDA_BUILDER_NAME_FOLD_H
#define QUONDA_BUILDER_NAME_FOLD_H

#include <cstdint>
#include <string>

namespace quonda {

// The upper case of a character as Windows' file systems take it: ASCII,
// Latin-1 Supplement, Latin Extended-A and -B (the common pairs), Latin
// Extended Additional, Greek, Cyrillic, Armenian, Roman numerals, circled
// and fullwidth letters; anything else is its own upper case.
uint32_t WindowsUpperCase(uint32_t c);

// The character code page 1252 puts at a byte (its five undefined bytes
// stand for the control characters of the same number).
uint32_t CodePage1252Character(uint8_t byte);

// A name with every character upper-cased, as UTF-8: decoded from UTF-8
// when `utf8` (bit 11) is set and it is valid UTF-8, else byte by byte from
// code page 1252. Two names Windows takes for one give the same text.
std::string FoldedName(const std::string& name, bool utf8);

}  // namespace quonda

#endif
