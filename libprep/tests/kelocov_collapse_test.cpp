// The group covariance collapse on hand-made MF=33 lists whose collapsed
// matrices are worked out by hand: three user groups of ten fine groups each
// (1.1-2.1, 2.1-3.1, 3.1-4.1 MeV), one unit of group flux per fine group and
// a constant cross section, so that the share of a group's response in an
// interval is the fraction of its fine groups inside the interval.
#include <gtest/gtest.h>

#include <cmath>

#include "kelocov_support.h"

namespace {

using kelocov_test::Job;
using kelocov_test::Section;
using kelocov_test::Tape;

struct List {
  long lt, lb, np;
  std::vector<double> v;
};
List P(long lb, std::vector<double> e, std::vector<double> f) {
  std::vector<double> v;
  for (std::size_t i = 0; i < e.size(); ++i) {
    v.push_back(e[i]);
    v.push_back(f[i]);
  }
  return {0, lb, static_cast<long>(e.size()), v};
}

void expect_matrix(const Job& job, const std::array<double, 9>& want, const std::string& what) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const double w = want[static_cast<std::size_t>(3 * (i - 1) + (j - 1))];
      EXPECT_NEAR(job.gcov(i, j), w, 1e-6 * std::fabs(w) + 1e-12)
          << what << ": GCOV(" << i << "," << j << ")";
    }
}

struct CollapseCase {
  const char* name;
  float xs;                 // the request's cross section in every fine group (barn)
  float sigu0;              // its level-0 group cross sections (LB=8)
  std::vector<List> lists;  // the NI-type lists of one subsection
  std::array<double, 9> want;
};
// Cases are named by their name alone.
void PrintTo(const CollapseCase& c, std::ostream* os) { *os << c.name; }

const std::vector<CollapseCase>& collapse_cases() {
  static const std::vector<CollapseCase> cases = {
      // One interval over every group: full correlation.
      {"lb1_one_interval",
       1.0f,
       0.0f,
       {P(1, {1e6, 5e6}, {0.04, 0})},
       {0.04, 0.04, 0.04, 0.04, 0.04, 0.04, 0.04, 0.04, 0.04}},
      // Group 1 straddles 1.6 MeV: half its response in each interval.
      // (1,1) = 0.25 x 0.01 + 0.25 x 0.04; (1,2) = 0.5 x 0.04.
      {"lb1_straddle",
       1.0f,
       0.0f,
       {P(1, {1e6, 1.6e6, 5e6}, {0.01, 0.04, 0})},
       {0.0125, 0.02, 0.02, 0.02, 0.04, 0.04, 0.02, 0.04, 0.04}},
      // The four weighted pairs: (1,1) = 0.25 (a + 2c + b), (1,2) = 0.5 (c + b).
      {"lb5_symmetric_straddle",
       1.0f,
       0.0f,
       {{1, 5, 3, {1e6, 1.6e6, 5e6, 0.01, 0.005, 0.04}}},
       {0.015, 0.0225, 0.0225, 0.0225, 0.04, 0.04, 0.0225, 0.04, 0.04}},
      // LS = 0: the values row by row, rows the section's own intervals.
      {"lb5_full_matrix",
       1.0f,
       0.0f,
       {{0, 5, 3, {1e6, 2.1e6, 5e6, 0.01, 0.002, 0.003, 0.04}}},
       {0.01, 0.002, 0.002, 0.003, 0.04, 0.04, 0.003, 0.04, 0.04}},
      {"lb2_products",
       1.0f,
       0.0f,
       {P(2, {1e6, 2.1e6, 5e6}, {0.1, 0.2, 0})},
       {0.01, 0.02, 0.02, 0.02, 0.04, 0.04, 0.02, 0.04, 0.04}},
      // F(i) F'(j): rows the first array, columns the second array's values.
      {"lb3_two_arrays",
       1.0f,
       0.0f,
       {{3, 3, 6, {1e6, 0.1, 2.1e6, 0.2, 5e6, 0, 1e6, 0.3, 2.1e6, 0.5, 5e6, 0}}},
       {0.03, 0.05, 0.05, 0.06, 0.1, 0.1, 0.06, 0.1, 0.1}},
      // Both arrays on the same energies: F(i)**2 F'(i) on the diagonal.
      {"lb4_same_energies",
       1.0f,
       0.0f,
       {{3, 4, 6, {1e6, 0.1, 2.1e6, 0.2, 5e6, 0, 1e6, 0.3, 2.1e6, 0.5, 5e6, 0}}},
       {0.003, 0, 0, 0, 0.02, 0.02, 0, 0.02, 0.02}},
      // A second array that splits the first array's interval in two halves:
      // 1 x 1 x (0.04 x 0.5 x 0.5 + 0.01 x 0.5 x 0.5).
      {"lb4_finer_second_array",
       1.0f,
       0.0f,
       {{3, 4, 5, {1e6, 1.0, 5e6, 0, 1e6, 0.04, 3e6, 0.01, 5e6, 0}}},
       {0.0125, 0.0125, 0.0125, 0.0125, 0.0125, 0.0125, 0.0125, 0.0125, 0.0125}},
      // The diagonal only: F x (2 MeV interval / 1 MeV group) / SIGU0**2, and
      // group 3 lies outside the interval.
      {"lb8_diagonal",
       1.0f,
       2.0f,
       {P(8, {1.1e6, 3.1e6}, {0.001, 0})},
       {0.0005, 0, 0, 0, 0.0005, 0, 0, 0, 0}},
      // Absolute variance 0.09 barn**2 on a cross section of 3 barn.
      {"lb0_absolute",
       3.0f,
       0.0f,
       {P(0, {1e6, 5e6}, {0.09, 0})},
       {0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01}},
      // Two lists add up; the LB=5 list of two energies and one value fills
      // one line, and the next list starts on the next line.
      {"lists_accumulate",
       1.0f,
       2.0f,
       {{1, 5, 2, {1e6, 5e6, 0.04}}, P(8, {1.1e6, 3.1e6}, {0.001, 0})},
       {0.0405, 0.04, 0.04, 0.04, 0.0405, 0.04, 0.04, 0.04, 0.04}},
  };
  return cases;
}

class KelocovCollapseByFlag : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(KelocovCollapseByFlag, GroupCovarianceWorkedOutByHand) {
  const CollapseCase& c = GetParam();
  Job job(c.name);
  job.three_groups();
  Section s{2631, 103, {}};
  s.head(1).sub(0, 0, 0, static_cast<long>(c.lists.size()));
  for (const List& l : c.lists) s.ni(l.lt, l.lb, l.np, l.v);
  Tape t;
  const int rec = t.add(s);
  job.use_tape(t);
  job.request(1, "FE56P", 2631, 103, rec);
  job.cache(1, c.xs, 1, c.sigu0);

  const Job::Result r = job.covsect(1, rec);
  EXPECT_EQ(r.IER, 0);
  EXPECT_EQ(r.ICOV, 1);
  EXPECT_EQ(r.ITHR, 1);
  expect_matrix(job, c.want, c.name);
  for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(job.ug->SIGU[static_cast<std::size_t>(k - 1)], c.xs);
}

INSTANTIATE_TEST_SUITE_P(Flags, KelocovCollapseByFlag, ::testing::ValuesIn(collapse_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// A reaction without response in group 1 keeps a zero row and column there,
// and the entry starts at group 2.
TEST(KelocovCollapse, GroupWithoutResponseKeepsZeroCovariance) {
  Job job("threshold");
  job.three_groups();
  Section s{2631, 103, {}};
  s.head(1).sub(0, 0, 0, 1).pairs(1, {1e6, 5e6}, {0.04, 0});
  Tape t;
  const int rec = t.add(s);
  job.use_tape(t);
  job.request(1, "FE56P", 2631, 103, rec);
  job.cache(1, 1.0f, 462);  // from 2.1 MeV on
  const Job::Result r = job.covsect(1, rec);
  EXPECT_EQ(r.ITHR, 2);
  expect_matrix(job, {0, 0, 0, 0, 0.04, 0.04, 0, 0.04, 0.04}, "threshold");
  EXPECT_EQ(job.ug->SIGU[0], 0.0f);
}

// A subsection whose first list is LB=6 collapses its second list with the
// request's own response, not with the one the previous request left.
TEST(KelocovCollapse, FirstCollapseAfterCrossListUsesTheRequestsResponse) {
  Job job("first_collapse");
  job.three_groups();
  Section a{2631, 103, {}};
  a.head(1).sub(0, 0, 0, 1).pairs(1, {1e6, 5e6}, {0.01, 0});
  Section b{2925, 102, {}};
  b.head(1)
      .sub(0, 0, 0, 2)
      .ni(0, 6, 2, {1e6, 5e6, 1e6, 5e6, 0.5})  // with the reaction itself: no block
      .pairs(1, {1e6, 1.6e6, 5e6}, {0.01, 0.04, 0});
  Tape t;
  const int ra = t.add(a);
  const int rb = t.add(b);
  job.use_tape(t);
  job.request(1, "FE56P", 2631, 103, ra);
  job.request(2, "CU63G", 2925, 102, rb);
  job.cache(1, 5.0f, 457);  // a response only above 1.6 MeV
  job.cache(2, 1.0f);
  std::int32_t n = 0;
  job.cov->NCREFS(1, n);
  (void)job.covsect(1, ra);
  job.ug->GCOV.fill(0.0f);
  job.cov->NCREFS(2, n);
  const Job::Result r = job.covsect(2, rb);
  EXPECT_EQ(r.ICOV, 1);
  EXPECT_EQ(r.ITHR, 1);
  expect_matrix(job, {0.0125, 0.02, 0.02, 0.02, 0.04, 0.04, 0.02, 0.04, 0.04}, "after LB=6");
  EXPECT_FLOAT_EQ(job.ug->SIGU[0], 1.0f);
}

// ---------------------------------------------------------------------------
// Cross-covariance: the LB=6 list of the U-238 fission section with U-235
// fission goes to KELO.SC4 and comes back as a kind-2 library entry.

struct Sc4Block {
  common::scratch::SC4REQ rows, cols;
  std::int32_t n1 = 0, n2 = 0;
  std::vector<float> grid;
  std::vector<std::vector<float>> matrix;
};

std::vector<Sc4Block> read_sc4(Job& job) {
  io::SeqUnit& sc4 = job.units.seq(kelo::kUnitSc4);
  sc4.endfile();
  sc4.rewind();
  std::vector<Sc4Block> out;
  std::vector<std::uint8_t> rec;
  while (sc4.read(rec)) {
    Sc4Block b;
    EXPECT_TRUE(common::scratch::decode_exact(rec, b.rows));
    EXPECT_TRUE(sc4.read(rec) && common::scratch::decode_exact(rec, b.cols));
    common::scratch::SC4SIZE size;
    EXPECT_TRUE(sc4.read(rec) && common::scratch::decode_exact(rec, size));
    b.n1 = size.N;
    b.n2 = size.NCOL;
    b.grid.resize(static_cast<std::size_t>(b.n1 + b.n2 + 2));
    EXPECT_TRUE(sc4.read(rec) && common::scratch::decode_reals_exact(rec, b.grid));
    for (int i = 0; i < b.n1; ++i) {
      std::vector<float> row(static_cast<std::size_t>(b.n2));
      EXPECT_TRUE(sc4.read(rec) && common::scratch::decode_reals_exact(rec, row));
      b.matrix.push_back(row);
    }
    out.push_back(b);
  }
  sc4.rewind();
  return out;
}

// What the main program does with a block: the grid into ECOV, the matrix
// into CWORK, then CROSSCOV.
void cross_entry(Job& job, const Sc4Block& b) {
  for (std::size_t k = 0; k < b.grid.size(); ++k) job.cw->ECOV[k] = b.grid[k];
  for (int i = 1; i <= b.n1; ++i)
    for (int j = 1; j <= b.n2; ++j)
      job.cw->CWORK(i, j) =
          b.matrix[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
  job.cov->CROSSCOV(b.rows.IREQ, b.cols.IREQ, b.n1, b.n2);
}

struct CrossJob {
  Job job{"cross"};
  int rec = 0;
  CrossJob() {
    job.three_groups();
    Section s{9237, 18, {}};
    s.head(2, 92238.0)
        .sub(0, 0, 0, 1)
        .pairs(1, {1e6, 5e6}, {0.04, 0})
        .sub(9228, 18, 0, 1)
        // One row interval, two column intervals split at 2.1 MeV.
        .ni(0, 6, 2, {1e6, 5e6, 1e6, 2.1e6, 5e6, 0.01, 0.02});
    Tape t;
    rec = t.add(s);
    job.use_tape(t);
    job.request(1, "U235F", 9228, 18);
    job.request(2, "U238F", 9237, 18, rec);
    job.cache(1, 2.0f);
    job.cache(2, 1.0f, 462);  // U-238 responds from group 2 on
  }
};

TEST(KelocovCrossCovariance, LB6BlockGoesToScratchFileAndBecomesKindTwoEntry) {
  CrossJob cj;
  Job& job = cj.job;
  common::xsl::XslFile xsl = job.library();
  // U-235 fission's own entry, written before (kind 1 from group 1).
  xsl.append_block(kelo::request_blkhead(*job.rl, 1, 9228, 18, 1, 1),
                   std::vector<float>{2.0f, 2.0f, 2.0f}, std::vector<float>(9, 0.0f));

  const Job::Result r = job.covsect(2, cj.rec);
  EXPECT_EQ(r.ICOV, 1);
  EXPECT_EQ(r.ITHR, 2);
  const auto blocks = read_sc4(job);
  ASSERT_EQ(blocks.size(), 1u);
  const Sc4Block& b = blocks[0];
  EXPECT_EQ(b.rows.IREQ, 2);
  EXPECT_EQ(b.rows.NAME.str(), "U238F   ");
  EXPECT_EQ(b.cols.IREQ, 1);
  EXPECT_EQ(b.cols.NAME.str(), "U235F   ");
  EXPECT_EQ(b.n1, 1);
  EXPECT_EQ(b.n2, 2);
  EXPECT_EQ(b.grid, (std::vector<float>{1e6f, 5e6f, 1e6f, 2.1e6f, 5e6f}));
  ASSERT_EQ(b.matrix.size(), 1u);
  EXPECT_EQ(b.matrix[0], (std::vector<float>{0.01f, 0.02f}));

  const std::array<double, kelo::kMaxGroups> rsum = job.ug->RSUM;
  cross_entry(job, b);
  // The row request's response stays for further blocks.
  EXPECT_EQ(job.ug->RSUM, rsum);

  const common::xsl::Head4 h4 = xsl.read_head4();
  EXPECT_EQ(h4.nblk, 2);
  // Block 1 takes records 5 to 9; block 2 its header, REFHEAD and 3 rows.
  EXPECT_EQ(h4.nxtrec, 15);
  const common::xsl::BlockHead h = xsl.read_blkhead(10);
  EXPECT_EQ(h.name, "U238F   ");
  EXPECT_EQ(h.mat, 9237);
  EXPECT_EQ(h.mt, 18);
  EXPECT_EQ(h.icov, 2);
  // The common first group: the referred entry's 1, below the rows' 2.
  EXPECT_EQ(h.ithr, 1);
  const common::xsl::RefHead ref = xsl.read_refhead(11);
  EXPECT_EQ(ref.name, "U235F   ");
  EXPECT_EQ(ref.mat, 9228);
  EXPECT_EQ(ref.covflag, 1.0f);
  // Rows U-238 groups, columns U-235 groups. Row 1 has no response. The
  // column shares are normalised by U-235's own group responses (twice
  // U-238's), so the interval values come back unscaled.
  const std::vector<std::vector<float>> want = {
      {0, 0, 0}, {0.01f, 0.02f, 0.02f}, {0.01f, 0.02f, 0.02f}};
  for (int i = 0; i < 3; ++i) {
    std::array<float, 3> row{};
    xsl.read_values(12 + i, 1, row);
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(row[static_cast<std::size_t>(j)],
                  want[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1e-8)
          << "row " << i + 1 << " column " << j + 1;
  }
}

TEST(KelocovCrossCovariance, ReferredRequestWithoutEntryWritesNothing) {
  CrossJob cj;
  Job& job = cj.job;
  common::xsl::XslFile xsl = job.library();
  (void)job.covsect(2, cj.rec);
  const auto blocks = read_sc4(job);
  ASSERT_EQ(blocks.size(), 1u);
  cross_entry(job, blocks[0]);
  const common::xsl::Head4 h4 = xsl.read_head4();
  EXPECT_EQ(h4.nblk, 0);
  EXPECT_EQ(h4.nxtrec, 5);
}

// One block per earlier cached request of the referred reaction, the lower
// index first; none for the section's own reaction or an unrequested one.
TEST(KelocovCrossCovariance, OneBlockPerEarlierRequestOfTheReferredReaction) {
  Job job("two_blocks");
  job.three_groups();
  Section s{9237, 18, {}};
  s.head(3, 92238.0)
      .sub(0, 0, 0, 1)
      .ni(0, 6, 2, {1e6, 5e6, 1e6, 5e6, 0.3})
      .sub(9228, 18, 0, 1)
      .ni(0, 6, 2, {1e6, 5e6, 1e6, 5e6, 0.1})
      .sub(9440, 18, 0, 1)
      .ni(0, 6, 2, {1e6, 5e6, 1e6, 5e6, 0.2});
  Tape t;
  const int rec = t.add(s);
  job.use_tape(t);
  job.request(1, "U235F", 9228, 18);
  job.request(2, "9228.018", 9228, 18);
  job.request(3, "U238F", 9237, 18, rec);
  job.request(4, "U235F", 9228, 18);  // later: not an earlier request
  job.cache(1, 1.0f);
  job.cache(3, 1.0f);
  const Job::Result r = job.covsect(3, rec);
  EXPECT_EQ(r.ICOV, 1);
  const auto blocks = read_sc4(job);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].cols.IREQ, 1);
  EXPECT_EQ(blocks[1].cols.IREQ, 2);
  EXPECT_EQ(blocks[1].cols.NAME.str(), "9228.018");
  EXPECT_FLOAT_EQ(blocks[1].matrix[0][0], 0.1f);
  // Only LB=6 lists: nothing collapsed, the response formed all the same.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(job.gcov(i, i), 0.0f);
  EXPECT_FLOAT_EQ(job.ug->SIGU[0], 1.0f);
}

}  // namespace
