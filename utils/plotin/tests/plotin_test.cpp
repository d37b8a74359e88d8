#include "utils/plotin/plotin.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/sand_grid.h"
#include "common/xsl.h"
#include "testsupport/golden.h"
#include "testsupport/result_file.h"
#include "testsupport/test_files.h"
#include "testsupport/text_inputs.h"
#include "testsupport/xsl_text.h"
#include "utils/plotin/endf_writer.h"
#include "utils/plotin/tests/endf_reader.h"

namespace {

namespace fs = std::filesystem;
using plotin_test::NdfFile;
using plotin_test::read_ndf;

const fs::path kGolden = fs::path(GOLDEN_DIR) / "plotin";

using testsupport::read_file;

std::string joined(const std::vector<std::string>& problems) {
  std::string s;
  for (const std::string& p : problems) s += p + "\n";
  return s;
}

// The binary inputs of a case from their text forms: libraries from lib/,
// result files from out/ (both keep their subfolders), and the setup
// lines of setup.txt:
//   DIR name          a directory of that name (a file that cannot be opened)
//   LINK name target  a symbolic link (to a place that may not exist)
void prepare_case(const fs::path& case_dir, const fs::path& workdir) {
  testsupport::build_libraries(case_dir / "lib", workdir);
  testsupport::build_results(case_dir / "out", workdir);
  std::istringstream setup(fs::exists(case_dir / "setup.txt") ? read_file(case_dir / "setup.txt")
                                                              : std::string());
  std::string line;
  while (std::getline(setup, line)) {
    std::istringstream s(line);
    std::string verb, name, target;
    s >> verb >> name >> target;
    if (verb == "DIR") {
      fs::create_directories(workdir / name);
    } else if (verb == "LINK") {
      fs::create_symlink(target, workdir / name);
    } else if (!verb.empty() && verb[0] != '#') {
      FAIL() << "setup.txt: unknown line " << line;
    }
  }
}

// ---------------------------------------------------------------------------
// Whole runs: tests/golden/plotin/<case>/. Every taskname.NDF that a case
// expects and that is no input of it is also read back by the ENDF-6
// reader: a complete file after a normal end, a file cut after a whole
// material (or after its TPID line) after a failure.

class PlotinGolden : public ::testing::TestWithParam<fs::path> {};

TEST_P(PlotinGolden, MatchesExpectedFiles) {
  golden::Options opt;
  opt.prepare = prepare_case;
  opt.keep_workdir = true;
  const golden::Outcome out = golden::run_case(GetParam(), plotin::run, opt);
  EXPECT_TRUE(out.ok) << out.report;

  const fs::path exp = GetParam() / "expected";
  // A normal end is the one that shows the stop line last; the fixed
  // failure texts end the run with return code 0 too.
  const std::string screen = read_file(exp / "SCREEN");
  const std::string stop = "Stop - Program terminated.\n";
  const bool normal_end = out.rc == 0 && screen.size() >= stop.size() &&
                          screen.compare(screen.size() - stop.size(), stop.size(), stop) == 0;
  for (const auto& e : fs::recursive_directory_iterator(exp)) {
    if (!e.is_regular_file() || e.path().extension() != ".NDF") continue;
    const fs::path rel = fs::relative(e.path(), exp);
    if (fs::exists(GetParam() / "in" / rel)) continue;
    std::vector<std::string> problems;
    const NdfFile f = read_ndf(read_file(out.workdir / rel), problems, !normal_end);
    EXPECT_TRUE(problems.empty()) << rel << ":\n" << joined(problems);
    if (normal_end) {
      EXPECT_TRUE(f.tend) << rel;
    }
  }
  std::error_code ec;
  fs::remove_all(out.workdir, ec);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotinGolden, ::testing::ValuesIn(golden::case_dirs(kGolden)),
                         [](const auto& info) { return golden::case_name(info.param); });

// ---------------------------------------------------------------------------
// The section values of a whole run against the inputs, computed here in
// 64-bit from the fixture data (the five printed digits allow 1 part in
// 1.0E4): the result-file spectra per unit lethargy, the weighting spectrum
// per MeV times the group width in eV over the lethargy width, the cross
// sections as stored with zeros below the threshold group.

struct CaseRun {
  golden::Outcome out;
  NdfFile ndf;
  std::vector<std::string> problems;
};

CaseRun run_case(const std::string& name, const std::string& ndf) {
  golden::Options opt;
  opt.prepare = prepare_case;
  opt.keep_workdir = true;
  CaseRun r{golden::run_case(kGolden / name, plotin::run, opt), {}, {}};
  r.ndf = read_ndf(read_file(r.out.workdir / ndf), r.problems);
  return r;
}

const plotin_test::Material* find_mat(const NdfFile& f, int mat) {
  for (const auto& m : f.materials) {
    if (m.MAT == mat) return &m;
  }
  return nullptr;
}

void expect_near_rel(double expected, double actual, const std::string& what) {
  EXPECT_LE(std::abs(actual - expected), 1.0e-4 * std::abs(expected) + 1.0e-30)
      << what << ": expected " << expected << ", actual " << actual;
}

TEST(PlotinValues, SectionsFollowTheirInputs) {
  CaseRun r = run_case("full_job", "JOB.NDF");
  ASSERT_EQ(r.out.rc, 0) << r.out.report;
  ASSERT_TRUE(r.problems.empty()) << joined(r.problems);

  // The pseudo-materials 1 to 3: INPUT, NORM-D, OUTPUT, each as given.
  const testsupport::ResultFile res =
      testsupport::parse_result_text(read_file(kGolden / "full_job" / "out" / "JOB.OUT.txt"));
  const std::vector<float>* spectra[] = {&res.spec.at("INPUT").phi, &res.spec.at("NORM-D").phi,
                                         &res.spec.at("OUTPUT").phi};
  for (int k = 0; k < 3; ++k) {
    const plotin_test::Material* m = find_mat(r.ndf, k + 1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sections.size(), 1u);
    const auto& s = m->sections[0];
    EXPECT_EQ(s.MT, 991 + k);
    ASSERT_EQ(s.points.size(), res.e.size());
    for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
      const double e1 = res.e[i] * 1.0e6, e2 = res.e[i + 1] * 1.0e6;
      expect_near_rel(e1, s.points[i].e, "energy");
      expect_near_rel((*spectra[k])[i] / std::log(e2 / e1), s.points[i].y,
                      "MT " + std::to_string(s.MT) + " group " + std::to_string(i + 1));
    }
    expect_near_rel(res.e.back() * 1.0e6, s.points.back().e, "upper boundary");
  }

  // The weighting spectrum: W(J) = J per MeV in the deck of this case.
  const plotin_test::Material* w = find_mat(r.ndf, 4);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->sections.size(), 1u);
  const auto& ws = w->sections[0];
  ASSERT_EQ(ws.points.size(), 641u);
  const double mant[] = {1.0, 1.05, 1.1, 1.15, 1.2, 1.275, 1.35, 1.425, 1.5, 1.6,  1.7, 1.8,
                         1.9, 2.0,  2.1, 2.2,  2.3, 2.4,   2.55, 2.7,   2.8, 3.0,  3.2, 3.4,
                         3.6, 3.8,  4.0, 4.25, 4.5, 4.75,  5.0,  5.25,  5.5, 5.75, 6.0, 6.3,
                         6.6, 6.9,  7.2, 7.6,  8.0, 8.4,   8.8,  9.2,   9.6};
  std::vector<double> eb;
  for (int d = 0; d < 10; ++d) {
    for (double m : mant) eb.push_back(m * std::pow(10.0, d - 4));
  }
  eb.push_back(1.0e6);
  for (int k = 452; k <= 641; ++k) eb.push_back((k - 441) * 1.0e5);
  for (std::size_t j = 0; j < 640; ++j) {
    expect_near_rel(eb[j], ws.points[j].e, "SAND II boundary");
    const double wj = static_cast<double>(j + 1);
    expect_near_rel(wj * (eb[j + 1] - eb[j]) / std::log(eb[j + 1] / eb[j]), ws.points[j].y,
                    "weighting group " + std::to_string(j + 1));
  }
  EXPECT_EQ(ws.points[640].e, 2.0e7);

  // The library sections, read back against the library itself.
  std::istringstream no_keys;
  std::ostringstream no_screen;
  io::System sys(no_keys, no_screen, golden::fixed_clock, r.out.workdir);
  io::Units units(sys);
  common::xsl::XslFile lib = common::xsl::XslFile::open_reader(units, 4, "JOB.XSL");
  const int ng = lib.ng();
  std::vector<float> elib(static_cast<std::size_t>(ng + 1));
  lib.read_elib(elib);
  // The materials of the library and the order of their sections; the
  // cross-covariance block and the pseudo-detector have none.
  struct Want {
    int mat;
    std::vector<int> mts;
  };
  const Want want[] = {{1300, {107}}, {2800, {103}}, {4900, {4}}, {7900, {102, 102}}};
  ASSERT_EQ(r.ndf.materials.size(), 4u + 4u);
  std::vector<int> used;  // block header records already matched
  for (const Want& wm : want) {
    const plotin_test::Material* m = find_mat(r.ndf, wm.mat);
    ASSERT_NE(m, nullptr) << wm.mat;
    ASSERT_EQ(m->sections.size(), wm.mts.size()) << wm.mat;
    for (std::size_t k = 0; k < wm.mts.size(); ++k) {
      const auto& s = m->sections[k];
      EXPECT_EQ(s.MT, wm.mts[k]);
      ASSERT_EQ(s.points.size(), static_cast<std::size_t>(ng + 1));
      // The block of this MAT and MT that the file order puts k-th.
      int rec = common::xsl::kFirstBlock, seen = 0;
      common::xsl::BlockHead h;
      const int nblk = lib.read_head4().nblk;
      for (int b = 0; b < nblk; ++b) {
        h = lib.read_blkhead(rec);
        if (h.mat == wm.mat && h.mt == wm.mts[k] && h.icov != 2 && seen++ == static_cast<int>(k))
          break;
        rec = common::xsl::next_block(rec, h, ng);
      }
      std::vector<float> xs(static_cast<std::size_t>(ng), 0.0f);
      lib.read_values(rec + 1, h.ithr, xs);
      for (int i = 0; i < ng; ++i) {
        expect_near_rel(elib[static_cast<std::size_t>(i)] * 1.0e6,
                        s.points[static_cast<std::size_t>(i)].e, "library boundary");
        expect_near_rel(xs[static_cast<std::size_t>(i)], s.points[static_cast<std::size_t>(i)].y,
                        "MAT " + std::to_string(wm.mat) + " group " + std::to_string(i + 1));
      }
    }
  }
  units.close(4, true);
  std::error_code ec;
  fs::remove_all(r.out.workdir, ec);
}

// ---------------------------------------------------------------------------
// The task's base name: the part after the last drive or directory
// separator, 8 characters blank-filled.

TEST(Basename, AfterTheLastSeparator) {
  const struct {
    const char* task;
    const char* base;
  } cases[] = {
      {"RUN12", "RUN12   "},      {"C:\\JOBS\\RUN12", "RUN12   "},  {"C:RUN12", "RUN12   "},
      {"jobs/RUN12", "RUN12   "}, {"A:\\LONGTASKNAME", "LONGTASK"}, {"C:\\JOBS\\", "        "},
      {"X", "X       "},
  };
  for (const auto& c : cases) {
    const std::string t = c.task;
    EXPECT_EQ(plotin::BASENAME(t, static_cast<int>(t.size())), c.base) << c.task;
  }
  // Only TASK(1..L) counts: a separator after L is not seen.
  EXPECT_EQ(plotin::BASENAME("RUN12\\X", 5), "RUN12   ");
}

// ---------------------------------------------------------------------------
// The exchange sort: MAT, then MT, signed; equal keys keep the order that
// the exchanges leave them in.

TEST(Reacsort, OrderOfTheTable) {
  const struct {
    std::vector<std::pair<int, int>> in;  // (MAT, MT) in file order
    std::vector<int> order;               // the file positions (from 1) after sorting
  } cases[] = {
      {{{2600, 102}, {1300, 103}, {2600, 16}}, {2, 3, 1}},
      {{{7900, 102}, {-2, 102}, {2800, 103}, {-1, -1}, {7900, 102}, {1300, 107}, {4900, 4}},
       {2, 4, 6, 3, 7, 1, 5}},
      // Equal keys change places when a smaller key passes over them: the
      // first of the two 2600/102 entries in the file ends up second.
      {{{2600, 102}, {2600, 102}, {1300, 1}}, {3, 2, 1}},
      {{}, {}},
      {{{100, 1}}, {1}},
  };
  for (const auto& c : cases) {
    std::vector<plotin::ReacEntry> t;
    for (std::size_t i = 0; i < c.in.size(); ++i) {
      plotin::ReacEntry e;
      e.MAT = c.in[i].first;
      e.MT = c.in[i].second;
      e.IREC = static_cast<int>(i + 1);
      t.push_back(e);
    }
    plotin::REACSORT(t);
    std::vector<int> got;
    for (const auto& e : t) got.push_back(e.IREC);
    EXPECT_EQ(got, c.order);
  }
}

// ---------------------------------------------------------------------------
// The SAND II boundaries at the points where the construction changes.

TEST(SandGrid, Boundaries) {
  std::array<float, plotin::kSandPoints> EB{};
  common::SANDGRID(EB);
  // Each boundary of a decade is the 32-bit product of its mantissa and the
  // decade's power of ten, which is not always the 32-bit value nearest to
  // the decimal product (1.05 x 1.0E-4 is not 1.05E-4 in 32 bits).
  const struct {
    int k;
    float e;
    double decimal;
  } cases[] = {{1, 1.0e-4f, 1.0e-4},  {2, 1.05f * 1.0e-4f, 1.05e-4}, {45, 9.6f * 1.0e-4f, 9.6e-4},
               {46, 1.0e-3f, 1.0e-3}, {450, 9.6f * 1.0e5f, 9.6e5},   {451, 1.0e6f, 1.0e6},
               {452, 1.1e6f, 1.1e6},  {640, 1.99e7f, 1.99e7},        {641, 2.0e7f, 2.0e7}};
  for (const auto& c : cases) {
    const float eb = EB[static_cast<std::size_t>(c.k - 1)];
    EXPECT_EQ(eb, c.e) << c.k;
    EXPECT_NEAR(eb, c.decimal, 1.0e-6 * c.decimal) << c.k;
  }
  for (std::size_t k = 1; k < EB.size(); ++k) EXPECT_LT(EB[k - 1], EB[k]) << k;
}

// ---------------------------------------------------------------------------
// The writing operations on their own: a MATZA.DAT in a temporary folder,
// the lines collected in memory.

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("plotin-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::ofstream m(dir_ / "MATZA.DAT", std::ios::binary);
    m << matza_;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void set_matza(const std::string& text) {
    std::ofstream m(dir_ / "MATZA.DAT", std::ios::binary | std::ios::trunc);
    m << text;
  }

  // (I4,2F11.0,A11): MAT, ZA, AWR, symbol.
  std::string matza_ =
      "2\r\n"
      "2600    26000.0    55.3670 26-FE-  0 \r\n"
      "7900    79197.0  195.27100 79-AU-197 \r\n";
  fs::path dir_;
  std::istringstream keys_;
  std::ostringstream screen_;
};

std::vector<float> ramp(int n, float first, float step) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(first + step * static_cast<float>(i));
  return v;
}

TEST_F(Writer, DataLinesAndLineCount) {
  // NP, the count of data lines, the layout of the last one and NC.
  const struct {
    int np;
    int data_lines;
    int last_points;
    int nc;
  } cases[] = {{61, 21, 1, 24}, {641, 214, 2, 217}, {42, 14, 3, 17}, {2, 1, 2, 4}, {4, 2, 1, 5}};
  for (const auto& c : cases) {
    io::System sys(keys_, screen_, golden::fixed_clock, dir_);
    io::Units units(sys);
    layout::StringSink ndf;
    plotin::EndfWriter w(units, ndf);
    std::vector<float> E = ramp(c.np, 1.0f, 1.0f);
    std::vector<float> XS = ramp(c.np - 1, 0.5f, 0.25f);
    std::int32_t NS = 12;
    w.XSTAB(2600, 102, XS, c.np - 1, E, c.np, NS);
    ASSERT_EQ(static_cast<int>(ndf.records.size()), c.data_lines + 2) << c.np;
    EXPECT_EQ(NS, 12 + c.data_lines + 2);
    EXPECT_EQ(plotin::SECTLINES(c.np), c.nc) << c.np;
    const std::string& last = ndf.records[static_cast<std::size_t>(c.data_lines - 1)];
    ASSERT_EQ(last.size(), 80u);
    // The closing point (E(NP), 0.0) is the last pair of the last line;
    // the fields after it are blank.
    const std::size_t at = static_cast<std::size_t>(22 * (c.last_points - 1));
    EXPECT_EQ(last.substr(at, 22), layout::format1("(1P,E11.4)", E.back()) + " 0.0000E+00") << c.np;
    EXPECT_EQ(last.substr(at + 22, 66 - at - 22), std::string(66 - at - 22, ' ')) << c.np;
    EXPECT_EQ(last.substr(66), layout::format1("(I4,\" 3102\",I5)", 2600, 12 + c.data_lines - 1));
    EXPECT_EQ(ndf.records[static_cast<std::size_t>(c.data_lines)],
              std::string(66, ' ') + "2600 3  0" + layout::format1("(I5)", 12 + c.data_lines));
    EXPECT_EQ(ndf.records[static_cast<std::size_t>(c.data_lines + 1)],
              std::string(66, ' ') + "2600 0  0" + layout::format1("(I5)", 13 + c.data_lines));
  }
}

TEST_F(Writer, NumbersOfAMaterialOfThreeSections) {
  io::System sys(keys_, screen_, golden::fixed_clock, dir_);
  io::Units units(sys);
  layout::StringSink ndf;
  plotin::EndfWriter w(units, ndf);
  std::vector<plotin::ReacEntry> tab(5);
  const int mats[] = {1300, 2600, 2600, 2600, 7900};
  const int mts[] = {103, 16, 102, 102, 102};
  for (int i = 0; i < 5; ++i) {
    tab[static_cast<std::size_t>(i)].MAT = mats[i];
    tab[static_cast<std::size_t>(i)].MT = mts[i];
  }
  std::int32_t NS = 0;
  float ZA = -1.0f, AWR = -1.0f;
  w.MF1HEAD(2600, 16, 13, "TASK", tab, 2, 5, NS, ZA, AWR);
  EXPECT_EQ(ZA, 26000.0f);
  EXPECT_EQ(AWR, 55.367f);
  const std::vector<std::string> want = {
      " 2.6000E+04 5.5367E+01          0          0          0          02600 1451    1",
      " 0.0000E+00 0.0000E+00          0          0          0          62600 1451    2",
      " 1.0000E+00 0.0000E+00          0          0         10          32600 1451    3",
      " 0.0000E+00 0.0000E+00          0          0          1          22600 1451    4",
      " 26-FE-  0             OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)    2600 1451    5",
      "                                1        451          1          12600 1451    6",
      "                                3         16          8          12600 1451    7",
      "                                3        102          8          12600 1451    8",
      "                                3        102          8          12600 1451    9",
      "                                                                  2600 1  0   10",
      "                                                                  2600 0  0   11",
  };
  EXPECT_EQ(ndf.records, want);
  EXPECT_EQ(NS, 12);
  ndf.records.clear();
  w.MF3HEAD(2600, 16, 13, ZA, AWR, NS);
  const std::vector<std::string> head = {
      " 2.6000E+04 5.5367E+01          1          1          1          12600 3 16   12",
      "                                                      1         132600 3 16   13",
      "         13          1                                            2600 3 16   14",
  };
  EXPECT_EQ(ndf.records, head);
  EXPECT_EQ(NS, 15);
}

TEST_F(Writer, IdentificationOfAMaterial) {
  // ZA, AWR and the symbol: the task's own data below MAT 100, the first
  // MATZA.DAT entry of the MAT, and the fallback from the element's number.
  set_matza(
      "3\r\n"
      "2600    26000.0    55.3670 26-FE-  0 \r\n"
      "2600    99999.0    99.0000 SECOND    \r\n"
      "  79      500.0       1.00 LOW-MAT   \r\n");
  const struct {
    int mat;
    const char* line1;
    const char* line5;
  } cases[] = {
      {4, " 0.0000E+00 0.0000E+00          0          0          0          0   4 1451    1",
       "RUN12                  OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)       4 1451    5"},
      {79, " 0.0000E+00 0.0000E+00          0          0          0          0  79 1451    1",
       "RUN12                  OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)      79 1451    5"},
      {2600, " 2.6000E+04 5.5367E+01          0          0          0          02600 1451    1",
       " 26-FE-  0             OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)    2600 1451    5"},
      {2631, " 2.6000E+04 0.0000E+00          0          0          0          02631 1451    1",
       "  ?-?"
       "?-  ?             OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)    2631 1451    5"},
  };
  io::System sys(keys_, screen_, golden::fixed_clock, dir_);
  io::Units units(sys);
  layout::StringSink ndf;
  plotin::EndfWriter w(units, ndf);
  for (const auto& c : cases) {
    ndf.records.clear();
    std::int32_t NS = 0;
    float ZA = 0.0f, AWR = 0.0f;
    w.MF1HEAD(c.mat, 994, 641, "RUN12   ", {}, 0, 0, NS, ZA, AWR);
    ASSERT_EQ(ndf.records.size(), 9u);
    EXPECT_EQ(ndf.records[0], c.line1) << c.mat;
    EXPECT_EQ(ndf.records[4], c.line5) << c.mat;
    // One directory line for a spectrum, NC of 641 points.
    EXPECT_EQ(ndf.records[6],
              layout::format1("(32X,\"3\",2I11,10X,\"1\",I4,\" 1451    7\")", 994, 217, c.mat));
    EXPECT_EQ(NS, 10);
  }
  // Read once, kept for the run: a MATZA.DAT changed later is not seen.
  EXPECT_EQ(w.matzatab().size(), 3u);
  set_matza("0\r\n");
  std::int32_t NS = 0;
  float ZA = 0.0f, AWR = 0.0f;
  w.MF1HEAD(2600, 102, 4, "RUN12   ", {}, 0, 0, NS, ZA, AWR);
  EXPECT_EQ(AWR, 55.367f);  // the fallback would give 0.0
}

TEST_F(Writer, SpectraPerUnitLethargy) {
  // Group fluxes (MT 991..993) over ln(E(I+1)/E(I)); the weighting spectrum
  // (MT 994, per MeV) times E(I+1) - E(I) over the same. E = 1, e, e^2 eV
  // makes every lethargy width 1.
  const float e = std::exp(1.0f);
  const std::vector<float> E = {1.0f, e, e * e};
  io::System sys(keys_, screen_, golden::fixed_clock, dir_);
  io::Units units(sys);
  layout::StringSink ndf;
  plotin::EndfWriter w(units, ndf);
  std::int32_t NS = 1;
  std::vector<float> Y = {2.0f, 3.0f};
  w.SPECTAB(992, Y, 2, E, 3, NS);
  EXPECT_NEAR(Y[0], 2.0f, 1e-5f);
  EXPECT_NEAR(Y[1], 3.0f, 1e-5f);
  EXPECT_EQ(ndf.records[0].substr(66), "   2 3992    1");
  std::vector<float> W = {2.0f, 3.0f};
  w.SPECTAB(994, W, 2, E, 3, NS);
  EXPECT_NEAR(W[0], 2.0f * (e - 1.0f), 1e-5f);
  EXPECT_NEAR(W[1], 3.0f * (e * e - e), 1e-4f);
  EXPECT_EQ(ndf.records[3].substr(66), "   4 3994    4");
}

TEST_F(Writer, MatzaFailures) {
  const struct {
    const char* text;  // nullptr: no file
    int rc;
    const char* screen;
  } cases[] = {
      {nullptr, 1, "I/O FAILURE ON UNIT 1, FILE MATZA.DAT: OPEN FAILED: THE FILE DOES NOT EXIST\n"},
      {"101\r\n", 1, "MF1 DIMENSION OVERFLOW\n"},
      {"2\r\n2600    26000.0    55.3670 26-FE-  0 \r\n", 1,
       "I/O FAILURE ON UNIT 1, FILE MATZA.DAT: READ OF ENTRY 2: END OF FILE\n"},
      {"1\r\n26X0    26000.0    55.3670 26-FE-  0 \r\n", 1,
       "I/O FAILURE ON UNIT 1, FILE MATZA.DAT: READ OF ENTRY 1 (I4,2F11.0,A11): NOT A NUMBER\n"},
      {"", 1, "I/O FAILURE ON UNIT 1, FILE MATZA.DAT: READ OF THE ENTRY COUNT: END OF FILE\n"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove(dir_ / "MATZA.DAT", ec);
    if (c.text != nullptr) set_matza(c.text);
    std::ostringstream screen;
    io::System sys(keys_, screen, golden::fixed_clock, dir_);
    layout::StringSink ndf;
    const int rc = io::guarded(sys, [&]() -> int {
      io::Units units(sys);
      units.connect_screen(plotin::unit::kConsole);
      plotin::EndfWriter w(units, ndf);
      std::int32_t NS = 0;
      float ZA = 0.0f, AWR = 0.0f;
      w.MF1HEAD(2600, 102, 4, "RUN12   ", {}, 0, 0, NS, ZA, AWR);
      return 7;
    });
    EXPECT_EQ(rc, c.rc) << (c.text ? c.text : "(none)");
    EXPECT_EQ(screen.str(), c.screen);
    EXPECT_TRUE(ndf.records.empty());
  }
}

// ---------------------------------------------------------------------------
// Extreme finite inputs, whole runs. A value is written per unit lethargy;
// one whose converted value no 32-bit real holds is refused by the reader of
// its file with the one-line failure (return code 1), taskname.NDF then
// keeping the lines written before it and no TEND line. Never NaN or
// infinity in taskname.NDF or on the console.

TEST(PlotinExtremes, FiniteSectionsOrTheFailureLine) {
  // 640 values of 1.0 per MeV, one of them replaced.
  const auto spectrum = [](int group, const char* value) {
    std::string s;
    for (int i = 1; i <= 640; ++i) {
      s += i == group ? value : "1.0";
      s += i % 8 == 0 ? "\r\n" : " ";
    }
    return s;
  };
  const auto deck = [&](const std::string& values) {
    return "A DECK WITH ITS SPECTRUM\r\nWSP\r\nTHE SPECTRUM\r\n" + values;
  };
  std::string flat;  // 1.0E31 per MeV in every group
  for (int i = 1; i <= 640; ++i) flat += i % 8 == 0 ? "1.0E31\r\n" : "1.0E31 ";
  const char* out_flux =
      "TITLE EXTREME FLUX\nE 1.0 1.01 5.0 20.0\n"
      "SPECTRUM INPUT\n PHI 3.0E38 1 1\nSPECTRUM NORM-D\nSPECTRUM OUTPUT\n";
  const char* out_energy =
      "TITLE EXTREME ENERGY\nE 1e-10 1.0 5.0 1.0E33\n"
      "SPECTRUM INPUT\nSPECTRUM NORM-D\nSPECTRUM OUTPUT\n";
  const char* lib_energy =
      "NG 3\nTITLE EXTREME ENERGY\nELIB 1e-10 1.0 5.0 1.0E33\n"
      "BLOCK AU197G KIND 0 ITHR 1 MAT 7925 MT 102\nXS 1 1 1\n";

  struct Case {
    const char* what;
    const char* file;  // the input's name
    std::string text;  // its text (a result file or library: the text form)
    int rc;
    std::string expected;  // a piece of taskname.NDF, or the last console line
  };
  const Case cases[] = {
      // The last group, 19.9 to 20 MeV: 1.0E31 x 1.0E5 eV / ln(20/19.9).
      {"a flat 1.0E31 per MeV: the largest section value, 1.995E38, still fits", "JOB.DAT",
       deck(flat), 0, " 1.9900E+07 1.9950E+38 2.0000E+07 0.0000E+00"},
      {"a deck weighting value of 3.4E+38 in the last group", "JOB.DAT",
       deck(spectrum(640, "3.4E+38")), 1,
       "I/O FAILURE ON UNIT 8, FILE JOB.DAT: THE WEIGHTING VALUE OF GROUP 640 IS BEYOND THE "
       "RANGE OF A 32-BIT REAL PER UNIT LETHARGY"},
      {"a weighting value of 3.4E+38 in a spectrum file", "JOB.WSP",
       "A SPECTRUM FILE\r\n" + spectrum(600, "3.4E+38"), 1,
       "I/O FAILURE ON UNIT 8, FILE JOB.WSP: THE WEIGHTING VALUE OF GROUP 600 IS BEYOND THE "
       "RANGE OF A 32-BIT REAL PER UNIT LETHARGY"},
      {"a group flux of 3.0E38 in a group of 1 % width", "JOB.OUT", out_flux, 1,
       "I/O FAILURE ON UNIT 8, FILE JOB.OUT: THE INPUT FLUX OF GROUP 1 IS BEYOND THE RANGE OF A "
       "32-BIT REAL PER UNIT LETHARGY"},
      {"a result-file boundary of 1.0E33 MeV", "JOB.OUT", out_energy, 1,
       "I/O FAILURE ON UNIT 8, FILE JOB.OUT: GROUP BOUNDARY 4 IN EV IS BEYOND THE RANGE OF A "
       "32-BIT REAL"},
      {"a library boundary of 1.0E33 MeV", "JOB.XSL", lib_energy, 1,
       "I/O FAILURE ON UNIT 4, FILE JOB.XSL: GROUP BOUNDARY 4 IN EV IS BEYOND THE RANGE OF A "
       "32-BIT REAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = testsupport::fresh_dir("plotin_extremes");
    const std::string file = c.file;
    if (file == "JOB.OUT") {
      testsupport::build_result(c.text, dir / file);
    } else if (file == "JOB.XSL") {
      testsupport::build_xsl(c.text, dir / file);
    } else {
      testsupport::spit(dir / file, c.text);
    }
    testsupport::spit(dir / "MATZA.DAT", "0\r\n");

    std::istringstream keys("JOB\n");
    std::ostringstream screen;
    const int rc = plotin::run(io::System(keys, screen, golden::fixed_clock, dir));
    const std::string ndf = testsupport::slurp(dir / "JOB.NDF");
    fs::remove_all(dir);

    EXPECT_EQ(rc, c.rc);
    for (const std::string& text : {screen.str(), ndf}) {
      EXPECT_EQ(text.find("Inf"), std::string::npos) << text.substr(0, 2000);
      EXPECT_EQ(text.find("NaN"), std::string::npos) << text.substr(0, 2000);
    }
    const bool tend = ndf.find("-1 0  0    0\r\n") != std::string::npos;
    if (c.rc == 0) {
      EXPECT_NE(ndf.find(c.expected), std::string::npos);
      EXPECT_TRUE(tend);
    } else {
      EXPECT_NE(screen.str().find(c.expected + "\n"), std::string::npos) << screen.str();
      EXPECT_FALSE(tend);
    }
  }
}

// ---------------------------------------------------------------------------
// The ENDF-6 reader must itself see the faults it is there for.

TEST(EndfReader, SeesBrokenFiles) {
  // A good file of one material of one section of NP = 2.
  const std::vector<std::string> good = {
      "TITLE                                                                0 0  0    0",
      " 0.0000E+00 0.0000E+00          0          0          0          0   4 1451    1",
      " 0.0000E+00 0.0000E+00          0          0          0          6   4 1451    2",
      " 1.0000E+00 0.0000E+00          0          0         10          3   4 1451    3",
      " 0.0000E+00 0.0000E+00          0          0          1          2   4 1451    4",
      "RUN12                  OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)       4 1451    5",
      "                                1        451          1          1   4 1451    6",
      "                                3        994          4          1   4 1451    7",
      "                                                                     4 1  0    8",
      "                                                                     4 0  0    9",
      " 0.0000E+00 0.0000E+00          1          1          1          1   4 3994   10",
      "                                                      1          2   4 3994   11",
      "          2          1                                               4 3994   12",
      " 1.0000E+00 2.0000E+00 3.0000E+00 0.0000E+00                         4 3994   13",
      "                                                                     4 3  0   14",
      "                                                                     4 0  0   15",
      "                                                                     0 0  0   16",
      "                                                                    -1 0  0    0",
  };
  const auto bytes = [](std::vector<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
  };
  {
    std::vector<std::string> p;
    const NdfFile f = read_ndf(bytes(good), p);
    EXPECT_TRUE(p.empty()) << joined(p);
    EXPECT_TRUE(f.tend);
    ASSERT_EQ(f.materials.size(), 1u);
    ASSERT_EQ(f.materials[0].sections.size(), 1u);
    EXPECT_EQ(f.materials[0].sections[0].points.size(), 2u);
    EXPECT_EQ(f.materials[0].sections[0].points[0].y, 2.0);
  }
  const struct {
    int line;  // from 1; 0 = remove the line given by `remove`
    const char* text;
    const char* why;
  } breaks[] = {
      {8, "                                3        994          5          1   4 1451    7",
       "NC of the directory"},
      {11, "                                                      1          3   4 3994   11",
       "NP against the data lines"},
      {12, "          2          2                                               4 3994   12",
       "interpolation law"},
      {14, "                                                                     4 3  0   15",
       "sequence number"},
      {13, " 1.0000E+00 2.0000E+00 3.0000E+00 1.0000E+00                         4 3994   13",
       "closing value"},
      {13, " 1.0000E+00 2.0000E+00 3.0000E+00 0.0000E+00                         4 3995   13",
       "MT of a data line"},
      {16, "                                                                     4 0  0   16",
       "MEND"},
      {6, "RUN12                  OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)       4 1451    5 ",
       "81 columns"},
  };
  for (const auto& b : breaks) {
    std::vector<std::string> lines = good;
    lines[static_cast<std::size_t>(b.line - 1)] = b.text;
    std::vector<std::string> p;
    read_ndf(bytes(lines), p);
    EXPECT_FALSE(p.empty()) << b.why;
  }
  {
    std::vector<std::string> p;
    std::string lf = bytes(good);
    lf.erase(lf.find('\r'), 1);
    read_ndf(lf, p);
    EXPECT_FALSE(p.empty()) << "LF alone";
  }
  {
    std::vector<std::string> lines(good.begin(), good.end() - 1);
    std::vector<std::string> p;
    read_ndf(bytes(lines), p);
    EXPECT_FALSE(p.empty()) << "no TEND";
    p.clear();
    read_ndf(bytes(lines), p, true);
    EXPECT_TRUE(p.empty()) << joined(p);
    std::vector<std::string> cut(good.begin(), good.begin() + 12);
    p.clear();
    read_ndf(bytes(cut), p, true);
    EXPECT_FALSE(p.empty()) << "cut inside a material";
  }
}

}  // namespace
