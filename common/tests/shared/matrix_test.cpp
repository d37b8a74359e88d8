/*
 * Checks the matrix and flux routines of common against small tables of hand-worked numbers.
 * Expected matrices are written row by row, and by_rows turns them into the column-by-column order
 * in which the routines store them; el picks one element out of that order. The table-driven
 * matrix tests fill a matrix from the values of a layout, run the completion or a normalisation on
 * it, and compare the elements and, where there is one, the list of failures. The flux tests
 * convert a vector in place and check the group numbers reported with it. One matrix test and one
 * flux test repeat the work in 32-bit reals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/deck_flux.h"
#include "common/deck_matrix.h"

namespace {

using common::MatLayout;

// Element in row r and column i, both counted from 1, of an n x n matrix stored by columns. For n
// = 2, row 1, column 2 the index is (2 - 1) x 2 + 0 = 2.
template <class T>
T el(const std::vector<T>& c, int n, int r, int i) {
  return c[static_cast<std::size_t>((i - 1) * n + (r - 1))];
}

// A matrix written row by row in the test, stored column by column.
template <class T>
std::vector<T> by_rows(int n, std::vector<T> rows) {
  std::vector<T> c(rows.size());
  for (int r = 1; r <= n; ++r) {
    for (int i = 1; i <= n; ++i) {
      // Row and column change places between the two indices: for n = 2 the second value written,
      // row 1 column 2, moves from rows[1] to c[2].
      c[static_cast<std::size_t>((i - 1) * n + (r - 1))] =
          rows[static_cast<std::size_t>((r - 1) * n + (i - 1))];
    }
  }
  return c;
}

TEST(Matrix, FillAndCompleteByLayout) {
  struct Case {
    const char* what;
    MatLayout lay;
    int n;
    std::vector<double> values;
    std::vector<double> full;  // row by row
  };
  const Case cases[] = {
      // C(1,1), C(1,2), C(2,2), C(1,3), C(2,3), C(3,3).
      {"upper",
       MatLayout::Upper,
       3,
       {11, 12, 22, 13, 23, 33},
       {11, 12, 13, 12, 22, 23, 13, 23, 33}},
      // Column I rows I .. N: C(1,1), C(2,1), C(3,1), C(2,2), C(3,2), C(3,3).
      {"lower",
       MatLayout::Lower,
       3,
       {11, 21, 31, 22, 32, 33},
       {11, 21, 31, 21, 22, 32, 31, 32, 33}},
      {"quadr", MatLayout::Quadr, 2, {11, 21, 12, 22}, {11, 12, 21, 22}},
      {"order 1", MatLayout::Upper, 1, {5}, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The count a layout asks for must match the table: 6 values for a triangle of order 3, 4 for
    // QUADR of order 2.
    EXPECT_EQ(common::layout_values(c.lay, c.n), static_cast<int>(c.values.size()));
    // The -99 marks elements nobody has written: if the fill and the completion together miss one,
    // it shows up in the comparison.
    std::vector<double> m(static_cast<std::size_t>(c.n * c.n), -99.0);
    common::fill_from_layout<double>(c.lay, c.n, c.values, m);
    // The completion needs the layout as well as the order, since the layout decides which
    // triangle was given and which is to be mirrored from it.
    common::complete_matrix<double>(c.lay, c.n, m);
    EXPECT_EQ(m, by_rows(c.n, c.full));
  }
}

TEST(Matrix, MixBlockInterleavesTheDeviations) {
  // S(1), C(1,1), S(2), C(1,2), C(2,2).
  const std::vector<double> values = {5, 100, 7, 50, 100};
  std::vector<double> s(2, 0.0);
  std::vector<double> c(4, -99.0);
  // Each column brings its deviation first and its matrix elements after it, so 5 and 7 go to s
  // while 100, 50 and 100 go to the upper triangle of c.
  common::fill_mix_from_layout<double>(MatLayout::Upper, 2, values, s, c);
  EXPECT_EQ(s, (std::vector<double>{5, 7}));
  EXPECT_EQ(el(c, 2, 1, 1), 100);
  EXPECT_EQ(el(c, 2, 1, 2), 50);
  EXPECT_EQ(el(c, 2, 2, 2), 100);
  EXPECT_EQ(el(c, 2, 2, 1), -99);  // not given: left for the completion
}

TEST(Matrix, NormalisingCorrelations) {
  // One expected failure: column i, row r and the value after the division. {2, 1, 1.5} is C(1,2)
  // = 150 / 100.
  struct Fail {
    int i;
    int r;
    double value;
  };
  // Every element is divided by C(1,1), not by its own diagonal elements; that is why a second
  // diagonal of 90 against a first of 100 ends as 0.9 and is reported. The order 3 case pins the
  // tolerance: 1.000005 passes and 1.00002 fails, with either sign.
  struct Case {
    const char* what;
    MatLayout lay;
    int n;
    std::vector<double> values;
    std::vector<double> result;  // row by row
    std::vector<Fail> failed;
  };
  const Case cases[] = {
      {"100 and 50 become 1 and 0.5", MatLayout::Upper, 2, {100, 50, 100}, {1, 0.5, 0.5, 1}, {}},
      {"the lower triangle of QUADR is replaced by the upper",
       MatLayout::Quadr,
       2,
       {100, 99, 50, 100},
       {1, 0.5, 0.5, 1},
       {}},
      {"LOWER",
       MatLayout::Lower,
       3,
       {2, 1, 0, 2, -1, 2},
       {1, 0.5, 0, 0.5, 1, -0.5, 0, -0.5, 1},
       {}},
      // A failed element keeps its mirror as completed (the raw 150).
      {"an off-diagonal 1.5",
       MatLayout::Upper,
       2,
       {100, 150, 100},
       {1, 1.5, 150, 1},
       {{2, 1, 1.5}}},
      {"a diagonal unlike C(1,1)",
       MatLayout::Upper,
       2,
       {100, 50, 90},
       {1, 0.5, 0.5, 0.9},
       {{2, 2, 0.9}}},
      {"failures in the order met: column after column",
       MatLayout::Upper,
       3,
       {1, -1.00002, 1.00002, 1.000005, -1.000005, 1},
       {1, -1.00002, 1.000005, -1.00002, 1.00002, -1.000005, 1.000005, -1.000005, 1},
       {{2, 1, -1.00002}, {2, 2, 1.00002}}},
      {"C(1,1) zero cannot be divided by",
       MatLayout::Upper,
       2,
       {0, 1, 1},
       {0, 1, 1, 1},
       {{1, 1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> m(static_cast<std::size_t>(c.n * c.n), 0.0);
    common::fill_from_layout<double>(c.lay, c.n, c.values, m);
    // No complete_matrix call comes before this one, yet the expected matrices have both
    // triangles: the normalisation has to do the completion itself. With C(1,1) zero it still
    // completes, but divides nothing.
    const auto failed = common::normalise_correlation<double>(c.lay, c.n, m);
    const std::vector<double> want = by_rows(c.n, c.result);
    // The index printed on a mismatch is the storage index, so it counts down the columns.
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(m[k], want[k]) << k;
    // A fatal check, because the loop below indexes the expected list by the length of the
    // returned one.
    ASSERT_EQ(failed.size(), c.failed.size());
    for (std::size_t k = 0; k < failed.size(); ++k) {
      EXPECT_EQ(failed[k].i, c.failed[k].i);
      EXPECT_EQ(failed[k].r, c.failed[k].r);
      EXPECT_DOUBLE_EQ(failed[k].value, c.failed[k].value);
    }
  }
}

TEST(Matrix, NormalisingIn32Bits) {
  // The library preparation program holds its matrices in 32 bits: the
  // division and the bounds are those of 32-bit reals.
  std::vector<float> m(4, 0.0F);
  // Both diagonal elements are 3, so the off-diagonal 1 becomes a third, which has no exact binary
  // form and shows the precision used.
  common::fill_from_layout<float>(MatLayout::Upper, 2, std::vector<float>{3, 1, 3}, m);
  const auto failed = common::normalise_correlation<float>(MatLayout::Upper, 2, m);
  EXPECT_TRUE(failed.empty());
  // Exact comparison on purpose: the stored element must be the 32-bit quotient itself, not merely
  // close to it.
  EXPECT_EQ(el(m, 2, 1, 2), 1.0F / 3.0F);
  EXPECT_EQ(el(m, 2, 2, 1), 1.0F / 3.0F);
  EXPECT_EQ(el(m, 2, 2, 2), 1.0F);
}

TEST(Matrix, RelBlocks) {
  struct Case {
    const char* what;
    std::vector<double> values;  // UPPER over N = 2, percent squared
    std::vector<double> s;
    std::vector<double> result;  // row by row
    // Number of failures expected; where it is 1, the failure is C(1,2) = 7 / (2 x 3), and its
    // mirror keeps the raw 7.
    int failed;
  };
  const Case cases[] = {
      // Unequal variances are accepted: 3 / (2 x 3).
      {"positive diagonal", {4, 3, 9}, {2, 3}, {1, 0.5, 0.5, 1}, 0},
      {"covariance beyond the product of deviations", {4, 7, 9}, {2, 3}, {1, 7.0 / 6, 7, 1}, 1},
      // No root of a negative variance: the reader reports S(2) = -9 itself;
      // its row and column stay as completed.
      {"negative diagonal", {4, 1, -9}, {2, -9}, {1, 1, 1, -9}, 0},
      {"zero diagonal", {0, 1, 4}, {0, 2}, {0, 1, 1, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> m(4, 0.0);
    common::fill_from_layout<double>(MatLayout::Upper, 2, c.values, m);
    std::vector<double> s(2, 0.0);
    // Has to run before normalise_rel, which divides by these deviations. A diagonal of 4 gives 2;
    // a diagonal of -9 comes back as -9 and a zero as 0, and the elements of such a row and column
    // are then left undivided and unreported.
    common::rel_deviations<double>(2, m, s);
    EXPECT_EQ(s, c.s);
    const auto failed = common::normalise_rel<double>(MatLayout::Upper, 2, m, s);
    const std::vector<double> want = by_rows(2, c.result);
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(m[k], want[k]) << k;
    EXPECT_EQ(static_cast<int>(failed.size()), c.failed);
    if (c.failed == 1) {
      EXPECT_EQ(failed[0].i, 2);
      EXPECT_EQ(failed[0].r, 1);
      EXPECT_DOUBLE_EQ(failed[0].value, 7.0 / 6);
    }
  }
}

// Only the full keyword is recognised. A shortened, misspelt or unknown word gives nullopt rather
// than a default, so the caller can tell it from a valid choice.
TEST(Matrix, LayoutKeywords) {
  EXPECT_EQ(common::mat_layout("UPPER"), MatLayout::Upper);
  EXPECT_EQ(common::mat_layout("LOWER"), MatLayout::Lower);
  EXPECT_EQ(common::mat_layout("QUADR"), MatLayout::Quadr);
  EXPECT_EQ(common::mat_layout("UPPE"), std::nullopt);
  EXPECT_EQ(common::mat_layout("UPPPE"), std::nullopt);
  EXPECT_EQ(common::mat_layout("FULL "), std::nullopt);
  EXPECT_EQ(common::flux_unit("DFIDE"), common::FluxUnit::DFIDE);
  EXPECT_EQ(common::flux_unit("DFIDU"), common::FluxUnit::DFIDU);
  EXPECT_EQ(common::flux_unit("FIGRP"), common::FluxUnit::FIGRP);
  EXPECT_EQ(common::flux_unit("FIG"), std::nullopt);
}

TEST(FluxBlock, ConversionToGroupFluxes) {
  // e holds one boundary more than phi has groups. Per MeV a flux is multiplied by the group's
  // width, 2 x (3 - 1) = 4; per lethargy by the logarithm of the ratio of its boundaries; group
  // fluxes stay as they are. The last two fields list group numbers counted from 1.
  struct Case {
    const char* what;
    common::FluxUnit unit;
    std::vector<double> e;
    std::vector<double> phi;
    std::vector<double> result;
    std::vector<int> nonpositive;
    std::vector<int> skipped;
  };
  const Case cases[] = {
      {"per MeV", common::FluxUnit::DFIDE, {1, 3, 7}, {2, 0.5}, {4, 2}, {}, {}},
      {"per lethargy", common::FluxUnit::DFIDU, {1, 10}, {2}, {2 * std::log(10.0)}, {}, {}},
      {"group fluxes", common::FluxUnit::FIGRP, {1, 2, 3}, {2, 3}, {2, 3}, {}, {}},
      {"zero or less stays as read",
       common::FluxUnit::DFIDE,
       {1, 3, 5, 6},
       {-1, 0, 2},
       {-1, 0, 2},
       {1, 2},
       {}},
      {"a zero boundary still gives a width", common::FluxUnit::DFIDE, {0, 1}, {3}, {3}, {}, {}},
      {"no logarithm over a boundary of zero or less",
       common::FluxUnit::DFIDU,
       {0, 1, 10, -1},
       {2, 2, 2},
       {2, 2 * std::log(10.0), 2},
       {},
       {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The conversion overwrites its fluxes, and the table is const, so each case works on a copy.
    std::vector<double> phi = c.phi;
    const int ng = static_cast<int>(phi.size());
    const auto conv = common::convert_flux<double>(c.unit, ng, c.e, phi);
    for (int k = 0; k < ng; ++k)
      EXPECT_DOUBLE_EQ(phi[static_cast<std::size_t>(k)], c.result[static_cast<std::size_t>(k)]);
    EXPECT_EQ(conv.nonpositive, c.nonpositive);
    // Groups 1 (0 to 1) and 3 (10 to -1) each touch a boundary of zero or less and keep the flux
    // as read, while group 2 between them is still converted.
    EXPECT_EQ(conv.skipped, c.skipped);
  }
  // Ties the expression used in the tables to a readable number: 2 x ln 10 is about 4.6052.
  EXPECT_NEAR(2 * std::log(10.0), 4.605, 5e-4);
}

TEST(FluxBlock, ConversionIn32Bits) {
  std::vector<float> e = {1.0F, 10.0F};
  std::vector<float> phi = {2.0F};
  // One group between 1 and 10; the result must equal the product computed wholly in 32-bit reals.
  const auto conv = common::convert_flux<float>(common::FluxUnit::DFIDU, 1, e, phi);
  EXPECT_TRUE(conv.nonpositive.empty());
  EXPECT_EQ(phi[0], 2.0F * std::log(10.0F));
}

}  // namespace
