// The input deck's record scanner and what both deck readers share: the
// card-number test with its 72-column copy, the classification of detector
// records, the completion and normalisation of uncertainty matrices, and the
// conversion of the flux block.
//
// Nothing here writes a coded message: each reader keeps its own messages and
// codes and applies the results below in order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace io {
class Units;
}

namespace common {

// ---------------------------------------------------------------------------
// Records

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

// ---------------------------------------------------------------------------
// Detector records

// One token after the first, classified. Tokens come in the order of the
// record, so a reader that applies them in turn gets "a later token of the
// same kind replaces the earlier value" for free.
struct DetToken {
  enum Kind {
    Activity,     // first character a digit, '.' or '+': value
    DetValue,     // '=' then a number: the detector geometry value x
    DetNegValue,  // '@' then a number: value holds -x (the '@' read as a minus sign)
    Anisotropy,   // '%' then a number
    Cover,        // any other token of 1 or 2 characters: cover = its first 2
                  // characters; has_value and value: the number that followed
    IllegalCover, // a token of 3 or more characters that is none of the above;
                  // a cover symbol at the end of the record (text = the symbol);
                  // a token after a cover symbol that is not a number (skipped)
    BadNumber,    // a token that must be a number by its first character but does
                  // not read as one (1.2X, =0.1Q, the cover value 0.1X);
                  // meant says what it stood for
  };
  Kind kind = Activity;
  Kind meant = Activity;   // BadNumber: Activity, DetValue, DetNegValue, Anisotropy or Cover
  std::string text;        // TOKEN: the token blank-padded or cut to 12 characters
  int icol = 0;            // the token's first column
  int len = 0;             // its full length (it counts even beyond 12)
  double value = 0.0;      // the number, read with F12.0 into 64 bits
  float value32 = 0.0F;    // the same field read into 32 bits
  std::string cover;       // Cover: the symbol, 2 characters
  bool has_value = false;  // Cover: a number followed the symbol
};

struct DetRecord {
  enum First {
    EndOfSection,  // exactly STD, MIX, REL or ENLIM: no tokens classified
    Pseudo,        // begins with '<' or '>'
    MatMt,         // begins with a digit and reads as MAT.MT
    Name,          // anything else (a blank line gives a blank name)
    BadMatMt,      // begins with a digit but its first 8 characters are no number
  };
  First first = Name;
  std::string token;   // TOKEN of the first token (12 characters)
  std::string name8;   // the first 8 characters of the first token
  float x = 0.0F;      // MatMt: the number X read with F8.0 into 32 bits
  int mat = 0, mt = 0; // MatMt: MAT = X truncated, MT = nint(AMOD(X, 1) x 1000)
  std::vector<DetToken> tokens;  // the further tokens, in order
};

// Classifies a detector record as the scanner returned it (80 columns).
DetRecord classify_detector_record(std::string_view line80);

// ---------------------------------------------------------------------------
// Uncertainty matrices
//
// The matrices are dense N x N, column-major (element (R, I), row R of
// column I, at (I - 1) x N + (R - 1)), as the readers hold them.

enum class MatLayout { Upper, Lower, Quadr };

// UPPER, LOWER or QUADR in the first 5 columns of a layout record.
std::optional<MatLayout> mat_layout(std::string_view key5);

// The number of values a block gives in this layout: N(N+1)/2 or N x N.
int layout_values(MatLayout lay, int n);

// The rows given for column i: first .. last.
struct RowRange {
  int first;
  int last;
};
RowRange layout_rows(MatLayout lay, int n, int i);

// Puts the values of a block, as read column after column, at their places in
// c; the elements the layout does not give are left untouched.
template <class T>
void fill_from_layout(MatLayout lay, int n, std::span<const T> values, std::span<T> c);

// A MIX block as read: per column, S(I) and then the column's values.
template <class T>
void fill_mix_from_layout(MatLayout lay, int n, std::span<const T> values, std::span<T> s,
                          std::span<T> c);

// Completes c by its layout: UPPER mirrors the upper triangle down, LOWER the
// lower triangle up, QUADR nothing.
template <class T>
void complete_matrix(MatLayout lay, int n, std::span<T> c);

// An element that failed the normalisation: column i, row r and the divided
// value. Its mirror (r, i) keeps what it held.
template <class T>
struct MatFailure {
  int i;
  int r;
  T value;
};

// A correlation matrix (STD and MIX blocks): completed, then each element of
// the upper triangle (column after column, rows 1 .. I) divided by C(1,1) and
// checked: the diagonal within 1.0E-5 of 1, every element within
// -1.00001 .. 1.00001; an element that passes is mirrored. C(1,1) = 0 cannot
// be divided by: it is reported as the failed element (1, 1) with the value 0
// and the matrix is left as completed.
template <class T>
std::vector<MatFailure<T>> normalise_correlation(MatLayout lay, int n, std::span<T> c);

// A REL block: the standard deviations S(I) = SQRT(C(I,I)) of the relative
// covariances in percent squared. A diagonal of zero or less gets no root:
// S(I) keeps that value, so the reader's test of standard deviations of zero
// or less reports it with the value given.
template <class T>
void rel_deviations(int n, std::span<const T> c, std::span<T> s);

// The correlations of a REL block: completed, then each element of the upper
// triangle divided by S(R) x S(I) and checked as above. Every REL matrix with
// a positive diagonal is accepted unless an element lies beyond the bounds.
// Elements of a row or column whose S is zero or less are left as completed
// and not reported (their standard deviation was).
template <class T>
std::vector<MatFailure<T>> normalise_rel(MatLayout lay, int n, std::span<T> c,
                                         std::span<const T> s);

// ---------------------------------------------------------------------------
// Flux block

enum class FluxUnit { DFIDE, DFIDU, FIGRP };

// DFIDE, DFIDU or FIGRP in the first 5 columns of a keyword record.
std::optional<FluxUnit> flux_unit(std::string_view key5);

struct FluxConversion {
  std::vector<int> nonpositive;  // groups K (from 1) whose value was zero or less
  std::vector<int> skipped;      // DFIDU groups with a boundary of zero or less:
                                 // the logarithm has no value, phi stays as read
};

// Converts the ng values of phi into group fluxes over the boundaries e
// (ng + 1, MeV): DFIDE times E(K+1) - E(K), DFIDU times LN(E(K+1) / E(K)),
// FIGRP unchanged. Only positive values are converted.
template <class T>
FluxConversion convert_flux(FluxUnit unit, int ng, std::span<const T> e, std::span<T> phi);

}  // namespace common
