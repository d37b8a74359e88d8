// The uncertainty matrices of the input deck, shared by both deck readers:
// their layouts, completion and normalisation.
//
// The matrices are dense N x N, column-major (element (R, I), row R of
// column I, at (I - 1) x N + (R - 1)), as the readers hold them.
//
// Nothing here writes a coded message: each reader reports the failures
// returned below with its own messages and codes.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace common {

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

}  // namespace common
