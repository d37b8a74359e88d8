// Small text and clock routines that every program links: the trimmed length
// of a text, the normalisation of a deck line before it is scanned, the next
// blank-delimited token of an 80-column line, the date and time of the clock,
// a small number left-aligned in three characters, and the page-break records.
//
// Columns are numbered from 1, as the record layouts number them. A blank is
// the space character alone: a tab, a NUL or any other control character is
// an ordinary non-blank character here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace io {
class System;
}

namespace common {

// The column of the last non-blank character of text, 0 when there is none.
int LENTRIM(std::string_view text);

// Treats the first n characters of line (all of them when n exceeds its
// length; none when n <= 0): a comma or an apostrophe becomes a blank, a
// lower-case letter a..z its upper-case letter; everything else stays.
void NORMLINE(std::string& line, int n);

// The next token of an 80-column line, searched from column icol. Found at
// column J: icol = J and len = the token's length (up to the first blank or
// to column 80). None: len = 0 and icol unchanged. Columns after 80 are never
// looked at, whatever the length of line; columns missing from a shorter
// line count as blanks.
void NEXTTOKEN(std::string_view line, int& icol, int& len);

// The date and the time of the system clock (seconds dropped, not rounded).
void GETDATE(const io::System& sys, int& iyear, int& imonth, int& iday);
void GETTIME(const io::System& sys, int& ihour, int& iminute, int& isecond);

// n left-aligned in three characters: (I1,2X) below 10, (I2,1X) below 100,
// (I3) from 100 on; a field too narrow shows asterisks.
std::string ITOCH3(int n);

// s blank-padded or cut to exactly n characters (the fixed-length texts).
std::string pad(std::string_view s, std::size_t n);

// The record that starts a new page of a listing. KELO's listings write a
// blank before the form feed, FLUXAD's and SCRLIST's the form feed alone;
// stored listings hold these bytes, so each program keeps its own.
inline constexpr std::string_view kPageBreak = " \f";
inline constexpr std::string_view kFormFeed = "\f";

}  // namespace common
