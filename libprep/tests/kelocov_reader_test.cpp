// The MF=33 reader on hand-made sections: the record counter over every kind
// of sub-subsection, the buffer checks (codes 51 to 53) and their limits, the
// NC-type forms and the run-ending code 54, the referred reactions, and the
// debugging listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "kelocov_support.h"

namespace {

using kelocov_test::block_from;
using kelocov_test::count_lines;
using kelocov_test::has_line;
using kelocov_test::Job;
using kelocov_test::Section;
using kelocov_test::Tape;

std::string blanks(std::size_t n) { return std::string(n, ' '); }
const std::string kIdent = " SUBSECTION IDENTIFICATION" + blanks(26);

// Energies from lo to hi in n ascending steps (n + 1 values).
std::vector<double> grid(double lo, double hi, int n) {
  std::vector<double> e;
  for (int i = 0; i <= n; ++i) e.push_back(lo + (hi - lo) * i / n);
  return e;
}

// An LB=3 list with n1 pairs in the first array and n2 in the second.
std::vector<double> lb3(int n1, int n2) {
  std::vector<double> v;
  for (double e : grid(1e6, 5e6, n1 - 1)) {
    v.push_back(e);
    v.push_back(0.1);
  }
  for (double e : grid(1e6, 5e6, n2 - 1)) {
    v.push_back(e);
    v.push_back(0.1);
  }
  return v;
}

// An LB=6 list of ner row and nec column energies and nval values (nval may
// differ from the matrix size, to probe the buffer check).
std::vector<double> lb6(int ner, int nec, int nval) {
  std::vector<double> v = grid(1e6, 5e6, ner - 1);
  for (double e : grid(1e6, 5e6, nec - 1)) v.push_back(e);
  for (int i = 0; i < nval; ++i) v.push_back(0.001);
  return v;
}

struct LimitCase {
  const char* name;
  long lt, lb, np;
  std::vector<double> values;
  int code;                          // 0: accepted
  std::vector<std::string> message;  // the message lines after the two empty ones
};
// Cases are named by their name alone.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

std::vector<double> pairs_of(int np) {
  std::vector<double> v;
  for (double e : grid(1e6, 5e6, np - 1)) {
    v.push_back(e);
    v.push_back(0.01);
  }
  return v;
}

const std::vector<LimitCase>& limit_cases() {
  static const std::vector<LimitCase> cases = {
      {"lb7",
       0,
       7,
       2,
       {1e6, 0.0, 5e6, 0.0},
       52,
       {" ??? 52 ??? PROGRAM/LIBRARY ERROR: UNEXPECTED FLAG: LB =     7"}},
      {"lb_negative",
       0,
       -1,
       2,
       {1e6, 0.0, 5e6, 0.0},
       52,
       {" ??? 52 ??? PROGRAM/LIBRARY ERROR: UNEXPECTED FLAG: LB =    -1"}},
      {"lb9",
       0,
       9,
       2,
       {1e6, 0.0, 5e6, 0.0},
       52,
       {" ??? 52 ??? PROGRAM/LIBRARY ERROR: UNEXPECTED FLAG: LB =     9"}},
      // 641 energies (151 + 490 pairs) and a matrix of order 150 fit.
      {"energies_641_order_150", 490, 3, 641, lb3(151, 490), 0, {}},
      {"energies_642",
       491,
       3,
       642,
       lb3(151, 491),
       51,
       {" ??? 51 ??? PROGRAM/LIBRARY ERROR: I/O BUFFER OVERFLOW", "",
        " NO OF ENERGY POINTS =      642 > 641    OR:", " NO OF COVARIANCE POINTS=   642 >  2000"}},
      // 41 row and 51 column energies: 40 x 50 = 2000 values fit, 2001 not.
      {"values_2000", 0, 6, 41, lb6(41, 51, 2000), 0, {}},
      {"values_2001",
       0,
       6,
       41,
       lb6(41, 51, 2001),
       51,
       {" ??? 51 ??? PROGRAM/LIBRARY ERROR: I/O BUFFER OVERFLOW", "",
        " NO OF ENERGY POINTS =       92 > 641    OR:", " NO OF COVARIANCE POINTS=  2001 >  2000"}},
      {"order_151",
       0,
       1,
       152,
       pairs_of(152),
       53,
       {" ??? 53 ??? PROGRAM/LIBRARY ERROR: WORK MATRIX OVERFLOW", "",
        " SIZE OF THE COV. CONTRIBUTION MATRIX =   151 >   150"}},
      {"order_150", 0, 1, 151, pairs_of(151), 0, {}},
  };
  return cases;
}

class KelocovBufferChecks : public ::testing::TestWithParam<LimitCase> {};

// A failing list ends the section at once: its code is counted and
// returned, the section gives no covariance, and the list after it in the
// same subsection is not read (it is not even there: a list head that the
// reader met would end the run as unreadable).
TEST_P(KelocovBufferChecks, CodeMessageAndEndOfSection) {
  const LimitCase& c = GetParam();
  Job job(c.name);
  job.three_groups();
  Section s{2631, 103, {}};
  s.head(1).sub(0, 0, 0, 2).ni(c.lt, c.lb, c.np, c.values);
  if (c.code != 0) {
    s.data.push_back("NOT A LIST HEAD");
  } else {
    s.pairs(1, {1e6, 5e6}, {0.04, 0});
  }
  const Job::Result r = job.covsect_alone(s, "FE56P");
  EXPECT_EQ(r.IER, c.code);
  EXPECT_EQ(r.ICOV, c.code == 0 ? 1 : 0);
  const auto lst = job.listing();
  for (int code : {51, 52, 53}) EXPECT_EQ(job.log.count(code), code == c.code ? 1 : 0) << code;
  if (c.code == 0) {
    EXPECT_EQ(count_lines(lst, "???"), 0);
    return;
  }
  // The message on the listing (not the debugging unit), then the end.
  std::vector<std::string> want = {"", ""};
  want.insert(want.end(), c.message.begin(), c.message.end());
  want.insert(want.end(), {"", " PROCESSING TERMINATED", "", " SORRY."});
  ASSERT_GE(lst.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lst.end() - static_cast<long>(want.size()), lst.end()), want);
  EXPECT_EQ(count_lines(job.debug(), "END SUB-SECTION"), 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, KelocovBufferChecks, ::testing::ValuesIn(limit_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Code 54: the summary ends the run with return code 5.

int run_ending(Job&, const std::function<void()>& step) {
  try {
    step();
  } catch (const io::RunEnd& e) {
    return e.return_code;
  }
  return -1;
}

Section nc_section(int mt, const std::function<void(Section&)>& nc) {
  Section s{2631, mt, {}};
  s.head(1).sub(0, 0, 1, 1);
  nc(s);
  s.pairs(1, {1e6, 5e6}, {0.04, 0});
  return s;
}

void lty0(Section& s, int nci) {
  s.cont(0, 0, 0, 0, 0, 0);  // LTY = 0
  std::vector<double> v;
  for (int i = 0; i < nci; ++i) {
    v.push_back(1.0);
    v.push_back(102 + i);
  }
  s.cont(1e-5, 2e7, 0, 0, 2 * nci, nci);
  if (!v.empty()) s.values(v);
}

void lty1(Section& s, int lty, int nei, double e1, double e2) {
  s.cont(0, 0, 0, lty, 0, 0);
  std::vector<double> v = {0.0, 0.0};
  for (int i = 0; i < nei; ++i) {
    v.push_back(i == 0 ? e1 : e2);
    v.push_back(1.0);
  }
  s.cont(0, 0, 9228, 18, 2 * nei + 2, nei);
  s.values(v);
}

struct Run54 {
  Job job{"run54"};
  std::vector<int> recs;
  explicit Run54(const std::vector<Section>& sections) {
    job.three_groups();
    Tape t;
    for (const auto& s : sections) recs.push_back(t.add(s));
    job.use_tape(t);
    for (std::size_t i = 0; i < recs.size(); ++i) {
      job.request(static_cast<int>(i) + 1, "FE56P", 2631, sections[i].mt, recs[i]);
      job.cache(static_cast<int>(i) + 1, 1.0f);
    }
  }
};

TEST(KelocovCode54, SecondLty0ListOfTheRunEndsIt) {
  Run54 r({nc_section(103, [](Section& s) { lty0(s, 2); }),
           nc_section(104, [](Section& s) { lty0(s, 1); })});
  EXPECT_EQ(r.job.covsect(1, r.recs[0]).ICOV, 1);
  EXPECT_EQ(r.job.cov->NCI(), 2);
  EXPECT_EQ(run_ending(r.job, [&] { (void)r.job.covsect(2, r.recs[1]); }), 5);
  EXPECT_EQ(r.job.log.count(54), 1);
  // Nothing of the second list beyond its control record was read.
  EXPECT_EQ(r.job.cov->NCI(), 2);
}

TEST(KelocovCode54, EmptyLty0ListLeavesRoomForAnother) {
  Run54 r({nc_section(103, [](Section& s) { lty0(s, 0); }),
           nc_section(104, [](Section& s) { lty0(s, 3); })});
  EXPECT_EQ(r.job.covsect(1, r.recs[0]).ICOV, 1);
  EXPECT_EQ(r.job.cov->NCI(), 0);
  EXPECT_EQ(r.job.covsect(2, r.recs[1]).ICOV, 1);
  EXPECT_EQ(r.job.cov->NCI(), 3);
}

struct Fatal54 {
  const char* name;
  std::function<void(Section&)> nc;
};
// Cases are named by their name alone.
void PrintTo(const Fatal54& c, std::ostream* os) { *os << c.name; }

class KelocovCode54Forms : public ::testing::TestWithParam<Fatal54> {};

TEST_P(KelocovCode54Forms, EndsTheRun) {
  Run54 r({nc_section(103, GetParam().nc)});
  EXPECT_EQ(run_ending(r.job, [&] { (void)r.job.covsect(1, r.recs[0]); }), 5);
  EXPECT_EQ(r.job.log.count(54), 1);
  EXPECT_NE(r.job.screen.str().find("Return code 5"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, KelocovCode54Forms,
    ::testing::Values(Fatal54{"nci_51", [](Section& s) { lty0(s, 51); }},
                      Fatal54{"nei_3", [](Section& s) { lty1(s, 1, 3, 2e6, 3e6); }},
                      Fatal54{"lty_2", [](Section& s) { lty1(s, 2, 2, 2e6, 3e6); }},
                      Fatal54{"lty_3", [](Section& s) { lty1(s, 3, 2, 2e6, 3e6); }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(KelocovCode54, FiftyFirstReferredReaction) {
  Run54 r({nc_section(103, [](Section& s) { lty0(s, 51); })});
  std::int32_t n = 0;
  EXPECT_EQ(run_ending(r.job, [&] { r.job.cov->NCREFS(1, n); }), 5);
  EXPECT_EQ(n, 50);
  EXPECT_EQ(r.job.log.count(54), 1);
}

// An LTY=2 list ends the run; the job's range stays as it was.
TEST(KelocovCode54, Lty2ListEndsTheRunLeavingTheRange) {
  Run54 r({nc_section(103, [](Section& s) { lty1(s, 2, 2, 2e6, 3e6); })});
  (void)run_ending(r.job, [&] { (void)r.job.covsect(1, r.recs[0]); });
  EXPECT_EQ(r.job.cw->EMIN, 1.1e6f);
  EXPECT_EQ(r.job.cw->EMAX, 4.1e6f);
  EXPECT_EQ(r.job.cw->LTY, 2);
}

// ---------------------------------------------------------------------------
// NC-type data

// The ratio to a standard is read and listed; the request's own list, its
// response and its group cross sections keep the job's range.
TEST(KelocovNcTypes, Lty1ListLeavesTheRequestsOwnRange) {
  Run54 r({nc_section(103, [](Section& s) { lty1(s, 1, 2, 2.1e6, 3.1e6); })});
  const Job::Result res = r.job.covsect(1, r.recs[0]);
  EXPECT_EQ(res.ICOV, 1);
  EXPECT_EQ(r.job.cw->EMIN, 1.1e6f);
  EXPECT_EQ(r.job.cw->EMAX, 4.1e6f);
  EXPECT_EQ(res.ITHR, 1);
  // The own list (0.04 from 1 to 5 MeV) over every group, fully correlated.
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(r.job.gcov(i, j), 0.04, 1e-8) << i << "," << j;
    EXPECT_EQ(r.job.ug->SIGU[static_cast<std::size_t>(i - 1)], 1.0f);
  }
  const auto dbg = r.job.debug();
  EXPECT_TRUE(has_line(dbg, " STANDARD MATERIAL (MATS)" + blanks(27) + ": 9228"));
  EXPECT_TRUE(has_line(dbg, " STANDARD REACTION TYPE (MTS)" + blanks(23) + ":   18"));
}

// The standard of an LTY=1 list counts within the list's energies only. In
// three groups of 1.1-2.1, 2.1-3.1 and 3.1-4.1 MeV with the same response
// in every fine group, the range 1.6 to 3.1 MeV holds half of group 1's
// response and all of group 2's: the standard's variance 0.04 (fully
// correlated from 1 to 5 MeV) adds 0.25 x 0.04 to group 1, 0.5 x 0.04 to
// its covariance with group 2, 0.04 to group 2 and nothing to group 3. The
// request's own list (0.01 everywhere) and its cross sections are those of
// the whole range.
TEST(KelocovNcTypes, Lty1StandardCountsWithinItsRangeOnly) {
  Job job("standard");
  job.three_groups();
  Section own{2631, 103, {}};
  own.head(1).sub(0, 0, 1, 1);
  lty1(own, 1, 2, 1.6e6, 3.1e6);
  own.pairs(1, {1e6, 5e6}, {0.01, 0});
  Section u5{9228, 18, {}};
  u5.head(1, 92235).sub(0, 0, 0, 1).pairs(1, {1e6, 5e6}, {0.04, 0});
  Tape t;
  const int rown = t.add(own);
  const int ru5 = t.add(u5);
  job.use_tape(t);
  job.request(1, "FE56P", 2631, 103, rown);
  job.cache(1, 1.0f);
  std::int32_t n = 0;
  job.cov->NCREFS(1, n);
  ASSERT_EQ(n, 1);
  const kelo::NCREFENTRY ref = (*job.ncref)[0];
  EXPECT_EQ(ref.IREC, ru5);
  // The main program's part: the referred section under its entry's range.
  job.cw->LIMIT = ref.LIMIT;
  EXPECT_EQ(job.covsect(0, ref.IREC).ICOV, 1);
  job.cw->LIMIT = kelo::ELIMIT{};
  const Job::Result r = job.covsect(1, rown);
  EXPECT_EQ(r.ICOV, 1);
  EXPECT_EQ(r.ITHR, 1);
  const double want[3][3] = {{0.02, 0.03, 0.01}, {0.03, 0.05, 0.01}, {0.01, 0.01, 0.01}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(job.gcov(i, j), want[i - 1][j - 1], 1e-8) << i << "," << j;
    EXPECT_EQ(job.ug->SIGU[static_cast<std::size_t>(i - 1)], 1.0f);
  }
  EXPECT_EQ(job.cw->EMIN, 1.1e6f);
  EXPECT_EQ(job.cw->EMAX, 4.1e6f);
}

// Every referred reaction of the section: LTY=0 pairs, LTY=1 standards
// (their covariances in file 33), across NI-type lists in between; the
// scan ends at the first subsection without NC-type data.
TEST(KelocovNcTypes, NcrefsCollectsEveryReference) {
  Job job("ncrefs");
  job.three_groups();
  Section own{2631, 103, {}};
  own.head(4).sub(0, 0, 2, 2);
  lty0(own, 2);               // MT 102 and 103 of the material itself
  lty1(own, 1, 2, 2e6, 3e6);  // 9228 MT 18, XMFS = 0
  own.pairs(1, grid(1e6, 5e6, 4), {0.01, 0.01, 0.01, 0.01, 0});
  own.ni(1, 5, 3, {1e6, 2e6, 5e6, 0.01, 0.0, 0.01});
  own.sub(9237, 102, 1, 0);
  own.cont(0, 0, 0, 1, 0, 0).cont(0, 0, 9237, 102, 6, 2).values({3.0, 0, 2e6, 1, 3e6, 0});
  own.sub(0, 0, 0, 1).pairs(1, {1e6, 5e6}, {0.04, 0});
  own.sub(9999, 1, 1, 0);  // never looked at
  Section s102{2631, 102, {}};
  s102.head(0);
  Section u5{9228, 18, {}};
  u5.head(0, 92235);
  Tape t;
  const int r102 = t.add(s102);
  const int rown = t.add(own);
  const int ru5 = t.add(u5);
  job.use_tape(t);
  job.request(1, "FE56P", 2631, 103, rown);
  std::int32_t n = 0;
  job.cov->NCREFS(1, n);
  ASSERT_EQ(n, 4);
  const auto& ref = *job.ncref;
  EXPECT_EQ(ref[0].MAT, 2631);
  EXPECT_EQ(ref[0].MT, 102);
  EXPECT_EQ(ref[0].IREC, r102);
  EXPECT_EQ(ref[1].MT, 103);
  EXPECT_EQ(ref[1].IREC, rown);
  EXPECT_EQ(ref[2].MAT, 9228);
  EXPECT_EQ(ref[2].MT, 18);
  EXPECT_EQ(ref[2].IREC, ru5);
  EXPECT_EQ(ref[3].MAT, 9237);
  EXPECT_EQ(ref[3].MT, 102);
  EXPECT_EQ(ref[3].IREC, -1);
  // The LTY=0 references count everywhere, the standards of the LTY=1 lists
  // from their first energy to their last.
  EXPECT_FALSE(ref[0].LIMIT.on);
  EXPECT_FALSE(ref[1].LIMIT.on);
  for (int k : {2, 3}) {
    EXPECT_TRUE(ref[k].LIMIT.on) << k;
    EXPECT_EQ(ref[k].LIMIT.lo, 2e6f) << k;
    EXPECT_EQ(ref[k].LIMIT.hi, 3e6f) << k;
  }
}

// The main program's order: the referred sections, last first, then the
// request's own; all weighted with the request's response and added up.
TEST(KelocovNcTypes, ReferredSectionsAddToTheRequestsCovariance) {
  Job job("referred");
  job.three_groups();
  Section own{525, 107, {}};
  own.head(1, 5010).sub(0, 0, 1, 1);
  own.cont(0, 0, 0, 0, 0, 0).cont(1e-5, 2e7, 0, 0, 4, 2).values({1.0, 800, 1.0, 801});
  own.pairs(1, {1e6, 5e6}, {0.01, 0});
  Section a0{525, 800, {}};
  a0.head(1, 5010).sub(0, 0, 0, 1).pairs(1, {1e6, 2.1e6, 5e6}, {0.02, 0, 0});
  Section a1{525, 801, {}};
  a1.head(1, 5010).sub(0, 0, 0, 1).pairs(1, {1e6, 2.1e6, 5e6}, {0, 0.03, 0});
  Tape t;
  const int rown = t.add(own);
  const int r800 = t.add(a0);
  const int r801 = t.add(a1);
  job.use_tape(t);
  job.request(1, "B10A", 525, 107, rown);
  job.cache(1, 1.0f, 452);  // from 1.1 MeV on
  std::int32_t n = 0;
  job.cov->NCREFS(1, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ((*job.ncref)[0].IREC, r800);
  EXPECT_EQ((*job.ncref)[1].IREC, r801);
  for (int k = n; k >= 1; --k) {
    const Job::Result r = job.covsect(0, (*job.ncref)[static_cast<std::size_t>(k - 1)].IREC);
    EXPECT_EQ(r.ICOV, 1);
  }
  const Job::Result r = job.covsect(1, rown);
  EXPECT_EQ(r.ICOV, 1);
  EXPECT_EQ(r.ITHR, 1);
  EXPECT_NEAR(job.gcov(1, 1), 0.03, 1e-8);
  EXPECT_NEAR(job.gcov(1, 2), 0.01, 1e-8);
  EXPECT_NEAR(job.gcov(2, 2), 0.04, 1e-8);
  EXPECT_NEAR(job.gcov(3, 2), 0.04, 1e-8);
  EXPECT_EQ(job.cov->NCI(), 2);
}

TEST(KelocovNcTypes, FirstSubsectionWithoutNcDataEndsTheScan) {
  Job job("ncrefs0");
  job.three_groups();
  Section s{2631, 103, {}};
  s.head(2).sub(0, 0, 0, 1).pairs(1, {1e6, 5e6}, {0.04, 0}).sub(0, 0, 1, 0);
  lty0(s, 1);
  Tape t;
  const int rec = t.add(s);
  job.use_tape(t);
  job.request(1, "FE56P", 2631, 103, rec);
  std::int32_t n = -1;
  job.cov->NCREFS(1, n);
  EXPECT_EQ(n, 0);
}

// A referred reaction without a section adds nothing and ends nothing.
TEST(KelocovNcTypes, ReferredSectionMissingFromTheDirectory) {
  Job job("nosect");
  job.three_groups();
  const Job::Result r = job.covsect(0, -1);
  EXPECT_EQ(r.ICOV, 0);
  EXPECT_EQ(r.IER, 0);
}

// ---------------------------------------------------------------------------
// The record counter and the listing

TEST(KelocovReader, SubsectionOfFile10IsPassedOver) {
  Job job("mf10");
  job.three_groups();
  Section s{2631, 103, {}};
  s.head(2)
      .sub(0, 0, 0, 1, 10.0, 2.0)
      .pairs(1, grid(1e6, 5e6, 8), std::vector<double>(9, 0.5))
      .sub(0, 0, 0, 1)
      .pairs(1, {1e6, 5e6}, {0.04, 0});
  const Job::Result r = job.covsect_alone(s, "FE56P");
  EXPECT_EQ(r.ICOV, 1);
  EXPECT_NEAR(job.gcov(1, 3), 0.04, 1e-8);
  const auto dbg = job.debug();
  EXPECT_TRUE(has_line(dbg, kIdent + ": MAT1,MT1,LFS1=    0  0   2"));
  EXPECT_TRUE(has_line(dbg, " THE PROGRAM KELO DOES NOT PROCESS THE FILE    MF  =   10"));
  EXPECT_TRUE(has_line(dbg, " FINAL EXCITED STATE OF THE RESIDUAL NUCLEUS:  LFS =    2"));
  EXPECT_TRUE(has_line(dbg, kIdent + ": MAT1,MF1,MT1=    0  0   0"));
}

TEST(KelocovReader, EmptySectionAndEmptySubsection) {
  Job job("empty");
  job.three_groups();
  Section none{2631, 102, {}};
  none.head(0);
  Section framing{2631, 103, {}};
  framing.head(1).sub(0, 0, 0, 0);
  Tape t;
  const int r0 = t.add(none);
  const int r1 = t.add(framing);
  job.use_tape(t);
  job.request(1, "FE56G", 2631, 102, r0);
  job.request(2, "FE56P", 2631, 103, r1);
  job.cache(1, 1.0f);
  job.cache(2, 1.0f);
  const Job::Result a = job.covsect(1, r0);
  EXPECT_EQ(a.ICOV, 1);
  EXPECT_EQ(a.ITHR, 1);
  const auto d0 = job.debug();
  EXPECT_TRUE(has_line(d0, " NUMBER OF SUBSECTIONS: NL =  0"));
  EXPECT_EQ(count_lines(d0, "SUB-SECTION NO.:"), 0);

  const Job::Result b = job.covsect(2, r1);
  EXPECT_EQ(b.ICOV, 1);
  const auto d1 = job.debug();
  const std::vector<std::string> want = {
      "",
      "",
      " NUMBER OF SUBSECTIONS: NL =  1",
      "",
      "",
      "",
      "",
      " " + std::string(53, '-') + " SUB-SECTION NO.:  1 " + std::string(53, '-'),
      kIdent + ": MAT1,MF1,MT1=    0  0   0",
      " NUMBER OF NC-TYPE SUB-SUBSECTIONS" + blanks(18) + ":    0",
      " NUMBER OF NI-TYPE SUB-SUBSECTIONS" + blanks(18) + ":    0",
      " " + std::string(127, '-'),
      " " + std::string(53, '-') + " END SUB-SECTION:  1 " + std::string(53, '-')};
  // The second section's records follow the first section's response table.
  auto it = std::find(d1.begin() + static_cast<long>(d0.size()), d1.end(), want[2]);
  ASSERT_NE(it, d1.end());
  it -= 2;
  EXPECT_EQ(std::vector<std::string>(it, it + static_cast<long>(want.size())), want);
}

TEST(KelocovReader, DebuggingListingOfAListAndTheResponses) {
  Job job("listing");
  job.three_groups();
  Section s{2631, 103, {}};
  s.head(1).sub(0, 0, 0, 1).pairs(1, {1e6, 1.6e6, 5e6}, {0.01, 0.04, 0});
  (void)job.covsect_alone(s, "FE56P");
  const auto dbg = job.debug();
  const std::vector<std::string> list = {
      " NUMBER OF PAIRS IN THE SECOND ARRAY:    LT =    0",
      " FLAG TO DETERMINE THE MEANINGS OF DATA: LB =    1",
      " TOTAL NUMBER OF INPUT VALUES:           NT =    6",
      " TOTAL NUMBER OF DATA PAIRS:             NP =    3",
      "",
      "",
      " ENERGY BOUNDARIES (IN eV)",
      "",
      "    1:   1.000E+06 1.600E+06 5.000E+06",
      "",
      " COVARIANCE MATRIX                    MAIN DIAGONAL (OFF-DIAGONAL ELEMENTS = 0)",
      "",
      "    1:   1.000E-02 4.000E-02",
      " " + std::string(57, '-') + " END S.S.:  1" + std::string(56, '-')};
  EXPECT_EQ(block_from(dbg, list), list);
  // The response table: ten fine groups of response 1 in each group.
  const std::string d = blanks(13);
  const std::vector<std::string> table = {
      blanks(11) + "1" + blanks(8) + "1.100E+06 -  2.100E+06" + d + "1.000D+01",
      blanks(11) + "2" + blanks(8) + "2.100E+06 -  3.100E+06" + d + "1.000D+01",
      blanks(11) + "3" + blanks(8) + "3.100E+06 -  4.100E+06" + d + "1.000D+01", "",
      " " + blanks(19) + "1.100E+06 -  4.100E+06" + d + "3.000D+01"};
  EXPECT_EQ(block_from(dbg, table), table);
  // The response limits on the listing, whatever the debugging unit is.
  EXPECT_TRUE(
      has_line(job.listing(),
               " THE 50 % RESPONSE LIMIT LIES BETWEEN THE ENERGIES 2.600E+06 AND 2.700E+06 eV"));
}

TEST(KelocovReader, CrossListListing) {
  Job job("lb6list");
  job.three_groups();
  Section s{9237, 18, {}};
  s.head(1, 92238).sub(9228, 18, 0, 1).ni(0, 6, 2, {1e6, 5e6, 1e6, 2.1e6, 5e6, 0.01, 0.02});
  (void)job.covsect_alone(s, "U238F");
  const auto dbg = job.debug();
  const std::vector<std::string> want = {" FLAG TO DETERMINE THE MEANINGS OF DATA: LB  =    6",
                                         " TOTAL NUMBER INPUT VALUES:              NT  =    7",
                                         " NUMBER OF ENTRIES IN THE ENERGY GRID:   NER =    2",
                                         "",
                                         "",
                                         " ENERGY BOUNDARIES (IN eV)",
                                         "",
                                         "",
                                         " E(k) TABLE:",
                                         "",
                                         "    1:   1.000E+06 5.000E+06",
                                         "",
                                         " E(l) TABLE:",
                                         "",
                                         "    1:   1.000E+06 2.100E+06 5.000E+06",
                                         "",
                                         " CROSS-COVARIANCE MATRIX" + blanks(9) +
                                             "ROWS: MAT= 9237 MT=  18" + blanks(9) +
                                             "COLUMNS: MAT= 9228 MT=  18",
                                         "",
                                         "    1:   1.000E-02 2.000E-02"};
  EXPECT_EQ(block_from(dbg, want), want);
}

}  // namespace
