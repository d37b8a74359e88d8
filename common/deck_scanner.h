// The input deck's record scanner, shared by both deck readers: the next
// significant record, shifted, normalised and echoed, and the card-number test
// with its 72-column copy.
#pragma once

#include <string>
#include <string_view>

namespace io {
class Units;
}

namespace common {

// The two scanners differ in the echo label of the record read and in when
// the record is normalised: the adjustment program normalises the whole
// record before it looks for the first word, the library preparation program
// only the text it has moved to column 1.
enum class ScanVariant { Fluxad, Kelo };

// The next significant record of unit iu: blank records and comments (first
// non-blank character an asterisk) are skipped; the record is shifted to its
// first non-blank column and normalised. line is then exactly 80 characters.
// Every record read is echoed on unit ilog as READ IN, every significant one
// also as REFORMATTED. leof: the end of the file came first (line is of no
// use then).
void NEXTREC(ScanVariant v, io::Units& units, int iu, std::string& line, int ilog, bool& leof);

// The unit of the copy DECKCOPY.
inline constexpr int kDeckCopyUnit = 11;

// The card-number test: chooses the unit the deck is read from from here on.
// lskip: iuse = iu at once, nothing read (the adjustment program always
// passes false). Otherwise the next record of iu is tested: columns 73..80
// blank, it is stepped back and iuse = iu; else that record and every record
// after it are copied, cut to 72 columns, to DECKCOPY on unit 11 (opened as a
// text unit by the caller; written from its first record, ended after the
// last one and rewound) and iuse = 11. At the end of iu there is nothing to
// test: iuse = iu, and the reader meets the end at its next read.
void DECKUNIT(io::Units& units, bool lskip, int iu, int& iuse);

// A record as the readers take it: blank-padded or cut to 80 columns.
std::string as80(std::string_view record);

}  // namespace common
