// Whole jobs through every program of the package, each run in process on the
// files that the program before it wrote, in one working directory:
//
//   KELO -> FLUXAD -> RESPTAB -> LIBCARDS -> PLOTIN -> SCRLIST
//
// Two jobs: the example (its model master library made by the example's
// generator, the example deck) and a job of real dosimetry reactions on the
// DOSIM640 master library with a real weighting spectrum (skipped when the
// shared data are absent). Each program's own tests use hand-made fixtures;
// these check what passes between them: every file is decoded here with the
// tests' own readers (tests/pipeline/pipeline_files.h) and compared with the
// file it was made from, and no step touches a file it does not own.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adjust/fluxad.h"
#include "common/io/io.h"
#include "example/master_gen.h"
#include "libprep/kelo.h"
#include "tests/pipeline/pipeline_files.h"
#include "testsupport/bounded_memory.h"
#include "testsupport/golden.h"
#include "utils/libcards/libcards.h"
#include "utils/plotin/plotin.h"
#include "utils/resptab/resptab.h"
#include "utils/scrlist/scrlist.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline;

const fs::path kSharedData = SHARED_DATA_DIR;
const fs::path kRealMaster = kSharedData / "master" / "DOSIM640.DAT";
const fs::path kRealSpectrum = kSharedData / "spectra" / "ORR.WSP";

// ---------------------------------------------------------------------------
// Formatting as the record layouts write: 1P,Ew.d (one digit before the
// point), Fw.d, Iw.

std::string efmt(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*E", w, d, v);
  return b;
}
std::string ffmt(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  return b;
}
std::string ifmt(long v, int w) {
  char b[64];
  std::snprintf(b, sizeof b, "%*ld", w, v);
  return b;
}
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Lines of values, per_line to a line, each value formatted by f.
void value_lines(std::vector<std::string>& out, const std::vector<double>& v, std::size_t per_line,
                 const std::function<std::string(double)>& f) {
  for (std::size_t i = 0; i < v.size(); i += per_line) {
    std::string l;
    for (std::size_t k = i; k < std::min(v.size(), i + per_line); ++k) l += f(v[k]);
    out.push_back(l);
  }
}

std::string joined_crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A printed value against the value it stands for: within half a unit of
// its last digit (d digits after the point in the 1P exponent form), plus a
// relative slack for values recomputed here rather than copied.
::testing::AssertionResult printed_as(double printed, double exact, int d, double slack = 1e-7) {
  if (!std::isfinite(printed) || !std::isfinite(exact))
    return ::testing::AssertionFailure()
           << "not finite: printed " << printed << ", exact " << exact;
  double tol = slack * std::fabs(exact);
  if (printed != 0.0) {
    const double e = std::floor(std::log10(std::fabs(printed)));
    tol += 0.5 * std::pow(10.0, e - d) * (1.0 + 1e-9);
  }
  if (std::fabs(printed - exact) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "printed " << printed << " stands for " << exact << " (difference " << printed - exact
         << ", allowed " << tol << ")";
}

// ---------------------------------------------------------------------------
// One step of a job: a program run in process with typed answers.

using Files = std::map<std::string, std::string>;

Files snapshot(const fs::path& dir) {
  Files f;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) f[e.path().filename().string()] = read_file(e.path());
  return f;
}

struct Step {
  std::string program;
  std::function<int(const io::System&)> run;
  std::string keyboard;
  std::set<std::string> outputs;  // the files it may create or rewrite
};

struct StepResult {
  std::string program;
  int rc = -1;
  std::string screen;
  std::vector<std::string> changed;  // files it does not own, changed or removed
  std::vector<std::string> stray;    // new files it does not own
  std::vector<std::string> missing;  // its outputs that are not there afterwards
  long writes_seen = 0;              // writes counted by an armed write failure
  bool write_failed = false;         // the armed write failure was raised
};

StepResult run_step(const fs::path& dir, const Step& s,
                    const std::function<void(io::System&)>& arm = {}) {
  StepResult r;
  r.program = s.program;
  const Files before = snapshot(dir);
  std::istringstream keyboard(s.keyboard);
  std::ostringstream screen;
  {
    io::System sys(keyboard, screen, golden::fixed_clock, dir, false, io::PrinterMode::File);
    if (arm) arm(sys);
    r.rc = s.run(sys);
    if (sys.write_fault() != nullptr) {
      r.writes_seen = sys.write_fault()->seen;
      r.write_failed = sys.write_fault()->fired;
    }
  }
  r.screen = screen.str();
  const Files after = snapshot(dir);
  for (const auto& [name, bytes] : before) {
    if (s.outputs.count(name)) continue;
    const auto it = after.find(name);
    if (it == after.end()) {
      r.changed.push_back(name + " (removed)");
    } else if (it->second != bytes) {
      r.changed.push_back(name);
    }
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name) && !s.outputs.count(name)) r.stray.push_back(name);
  for (const std::string& o : s.outputs)
    if (!after.count(o)) r.missing.push_back(o);
  return r;
}

// ---------------------------------------------------------------------------
// The two jobs.

struct JobRun {
  std::string task;
  fs::path dir;
  std::string skip;   // why the job cannot run here
  std::string error;  // a failure while setting it up
  int ng = 0;
  // Expected block kind of each deck reaction's own library block.
  std::map<std::string, int> icov;
  // Return code of KELO: exact (when >= 0), else at most kelo_rc_max.
  int kelo_rc = -1;
  int kelo_rc_max = 3;
  // The error codes KELO's summary must list with their counts (when set).
  std::map<int, int> kelo_codes;
  bool check_kelo_codes = false;
  // The cross-covariance blocks: row reaction and referred reaction.
  std::vector<std::pair<std::string, std::string>> cross;
  // The block numbers LIBCARDS copies, in the order of the answers.
  std::vector<int> cards_blocks;
  std::vector<StepResult> steps;

  const StepResult* step(const std::string& program) const {
    for (const StepResult& s : steps)
      if (s.program == program) return &s;
    return nullptr;
  }
  fs::path file(const std::string& ext) const { return dir / (task + "." + ext); }
};

fs::path make_temp_dir(const std::string& stem) {
  std::string tmpl = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return fs::path(buf.data());
}

// MATZA.DAT for PLOTIN from the MT=451 heads of a master library: ZA and AWR
// of the first record, the material symbol from columns 1-11 of the fifth.
void write_matza(const std::vector<std::string>& tape, const fs::path& out) {
  struct Entry {
    int mat;
    double za, awr;
    std::string sym;
  };
  std::vector<Entry> e;
  for (const std::string& l : tape) {
    if (cols(l, 71, 75) != " 1451") continue;
    const int seq = static_cast<int>(number(cols(l, 76, 80)));
    if (seq == 1)
      e.push_back({static_cast<int>(number(cols(l, 67, 70))), number(cols(l, 1, 11)),
                   number(cols(l, 12, 22)), ""});
    if (seq == 5 && !e.empty()) e.back().sym = cols(l, 1, 11);
  }
  std::ostringstream s;
  s << e.size() << "\n";
  for (const Entry& x : e) {
    char b[80];
    std::snprintf(b, sizeof b, "%4d%11.1f%11.4f%s", x.mat, x.za, x.awr, pad(x.sym, 11).c_str());
    s << b << "\n";
  }
  std::ofstream(out, std::ios::binary) << s.str();
}

int kelo_run(const io::System& sys) { return kelo::run(sys); }

// The steps after KELO, the same for both jobs.
std::vector<Step> reader_steps(const std::string& t, int ng, const std::string& cards_answers) {
  std::vector<Step> s;
  s.push_back({"FLUXAD", fluxad::run, t + "\nD\nY\n\n1\nY\n", {t + ".OUT", t + ".LPT"}});
  s.push_back({"RESPTAB", resptab::run, t + "\nD\n", {t + ".RSP"}});
  s.push_back({"LIBCARDS", libcards::run, t + "\n" + cards_answers, {t + ".XSX"}});
  s.push_back({"PLOTIN", plotin::run, t + "\n", {t + ".NDF"}});
  s.push_back({"SCRLIST", scrlist::run, std::to_string(ng) + "\n", {"KELOSCR.LOG"}});
  return s;
}

const std::set<std::string> kScratch = {"KELO.SC1", "KELO.SC2", "KELO.SC3", "KELO.SC4"};

std::set<std::string> kelo_outputs(const std::string& t, const std::string& master_base) {
  std::set<std::string> o = kScratch;
  o.insert({t + ".XSL", t + ".PRN", master_base + ".DIR"});
  return o;
}

void run_steps(JobRun& j, const std::vector<Step>& steps) {
  for (const Step& s : steps) j.steps.push_back(run_step(j.dir, s));
}

// The example: the model master library, the example deck with its flat WSP
// section. FE54P has no MF=33 data on the tape, so KELO gives it a plain
// block, counts code 32 once and ends with return code 3.
std::unique_ptr<JobRun> example_job() {
  auto j = std::make_unique<JobRun>();
  j->task = "EXAMPLE";
  j->ng = 7;
  j->dir = make_temp_dir("pipeline-example");
  j->icov = {{"CO59G   ", 1}, {"9228.018", 1}, {"FE54P   ", 0}, {"AL27A   ", 1}};
  j->kelo_rc = 3;
  j->kelo_codes = {{32, 1}};
  j->check_kelo_codes = true;
  // Block 4 alone first (the three before it skipped by their record
  // counts), then all of them.
  j->cards_blocks = {4, 1, 2, 3, 4};
  if (!example::write_master(j->dir / "EXMASTER.DAT")) {
    j->error = "cannot write EXMASTER.DAT";
    return j;
  }
  fs::copy_file(fs::path(EXAMPLE_DIR) / "EXAMPLE.DAT", j->dir / "EXAMPLE.DAT");
  write_matza(example::master_lines(), j->dir / "MATZA.DAT");
  std::vector<Step> steps = {
      {"KELO", kelo_run, "EXMASTER\nEXAMPLE\nD\nY\n\n", kelo_outputs("EXAMPLE", "EXMASTER")}};
  for (Step& s : reader_steps("EXAMPLE", 7, "4\n0\n-1\n")) steps.push_back(s);
  run_steps(*j, steps);
  return j;
}

// Real dosimetry reactions of DOSIM640 whose MF=33 sections fit the
// covariance reader, the ORR spectrum as the weighting spectrum (typed as a
// file name: the deck has no WSP section and there is no REAL.WSP), 15
// groups. The master library is typed as a path after its
// base name is not found, so its directory DOSIM640.DIR is built in the
// working directory. U-238 fission carries an LB=6 covariance with U-235
// fission, so KELO writes one cross-covariance block.
std::unique_ptr<JobRun> real_job() {
  auto j = std::make_unique<JobRun>();
  j->task = "REAL";
  j->ng = 15;
  if (!fs::exists(kRealMaster) || !fs::exists(kRealSpectrum)) {
    j->skip =
        "the shared data (" + kRealMaster.string() + ", " + kRealSpectrum.string() + ") are absent";
    return j;
  }
  j->dir = make_temp_dir("pipeline-real");
  for (const char* n :
       {"FE56P   ", "CU63A   ", "CU63G   ", "NB932   ", "U238G   ", "U235F   ", "U238F   "})
    j->icov[n] = 1;
  j->kelo_rc_max = 3;
  // One block per pair of the request in hand with an earlier request of
  // the reaction that its LB=6 sub-subsection names: U238F with U235F only.
  j->cross = {{"U238F   ", "U235F   "}};
  j->cards_blocks = {1, 2, 3, 4, 5, 6, 7, 8};
  fs::copy_file(fs::path(PIPELINE_DIR) / "REAL.DAT", j->dir / "REAL.DAT");
  write_matza(text_lines(kRealMaster), j->dir / "MATZA.DAT");
  std::vector<Step> steps = {
      {"KELO", kelo_run,
       "DOSIM640\n" + kRealMaster.string() + "\nREAL\nD\nY\n\n" + kRealSpectrum.string() + "\n",
       kelo_outputs("REAL", "DOSIM640")}};
  for (Step& s : reader_steps("REAL", 15, "0\n-1\n")) steps.push_back(s);
  run_steps(*j, steps);
  return j;
}

// Working directories of the jobs run in this process, removed at the end
// when every test passed.
std::vector<fs::path>& workdirs() {
  static std::vector<fs::path> d;
  return d;
}

class Cleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    const bool ok = ::testing::UnitTest::GetInstance()->Passed();
    for (const fs::path& d : workdirs()) {
      if (ok) {
        std::error_code ec;
        fs::remove_all(d, ec);
      } else {
        std::printf("pipeline working directory kept: %s\n", d.string().c_str());
      }
    }
  }
};
[[maybe_unused]] ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new Cleanup);

const JobRun& job(const std::string& name) {
  static std::map<std::string, std::unique_ptr<JobRun>> jobs;
  auto it = jobs.find(name);
  if (it == jobs.end()) {
    std::unique_ptr<JobRun> j;
    try {
      j = name == "Example" ? example_job() : real_job();
    } catch (const std::exception& e) {
      j = std::make_unique<JobRun>();
      j->error = e.what();
    }
    if (!j->dir.empty()) workdirs().push_back(j->dir);
    it = jobs.emplace(name, std::move(j)).first;
  }
  return *it->second;
}

class Pipeline : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    j_ = &job(GetParam());
    if (!j_->skip.empty()) GTEST_SKIP() << "real-data pipeline skipped: " << j_->skip;
    ASSERT_TRUE(j_->error.empty()) << j_->error;
    for (const char* p : {"KELO", "FLUXAD"}) {
      const StepResult* s = j_->step(p);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->screen.find("I/O FAILURE"), std::string::npos)
          << p << " ended with an input/output failure:\n"
          << s->screen.substr(s->screen.size() > 2000 ? s->screen.size() - 2000 : 0);
    }
  }
  const JobRun& j() const { return *j_; }
  Deck deck() const { return read_deck(j().file("DAT")); }
  Xsl xsl() const { return read_xsl(j().file("XSL")); }
  OutFile out() const { return read_out(j().file("OUT")); }

 private:
  const JobRun* j_ = nullptr;
};

// The codes and counts of KELO's error summary in its listing.
std::map<int, int> summary_codes(const fs::path& prn) {
  std::map<int, int> codes;
  bool in_summary = false;
  for (const std::string& l : text_lines(prn)) {
    if (l.find("SUMMARY OF ERROR MESSAGES") != std::string::npos) in_summary = true;
    if (!in_summary || l.size() < 18 || l.substr(0, 5) != " ??? " || l.substr(7, 5) != " ??? ")
      continue;
    codes[static_cast<int>(number(l.substr(5, 2)))] = static_cast<int>(number(cols(l, 12, 17)));
  }
  return codes;
}

// ---------------------------------------------------------------------------

TEST_P(Pipeline, EveryStepEndsWithItsReturnCode) {
  for (const StepResult& s : j().steps) {
    SCOPED_TRACE(s.program);
    EXPECT_EQ(s.screen.find("I/O FAILURE"), std::string::npos) << s.screen;
    if (s.program == "KELO") {
      if (j().kelo_rc >= 0) {
        EXPECT_EQ(s.rc, j().kelo_rc);
      } else {
        EXPECT_GE(s.rc, 0);
        EXPECT_LE(s.rc, j().kelo_rc_max);
      }
      if (j().check_kelo_codes) {
        EXPECT_EQ(summary_codes(j().file("PRN")), j().kelo_codes);
      }
    } else if (s.program == "FLUXAD") {
      // 1: a chi-square warning; the adjustment is complete either way.
      EXPECT_TRUE(s.rc == 0 || s.rc == 1) << "return code " << s.rc;
    } else {
      EXPECT_EQ(s.rc, 0);
      EXPECT_NE(s.screen.find("Stop - Program terminated."), std::string::npos);
    }
  }
}

TEST_P(Pipeline, NoStepTouchesAFileItDoesNotOwn) {
  for (const StepResult& s : j().steps) {
    SCOPED_TRACE(s.program);
    EXPECT_TRUE(s.changed.empty()) << "changed: " << ::testing::PrintToString(s.changed);
    EXPECT_TRUE(s.stray.empty()) << "left behind: " << ::testing::PrintToString(s.stray);
    EXPECT_TRUE(s.missing.empty()) << "not written: " << ::testing::PrintToString(s.missing);
  }
}

TEST_P(Pipeline, LibraryCarriesTheDeckGroupStructure) {
  const Deck d = deck();
  const Xsl x = xsl();
  ASSERT_EQ(x.ng, d.ng);
  EXPECT_EQ(x.lrecl, std::max(4 * (d.ng + 1), 54));
  const std::size_t l = static_cast<std::size_t>(std::min(x.lrecl, 80));
  EXPECT_EQ(x.ngtext, ifmt(d.ng, 3) + std::string(l - 5, ' ') + "\r\n");
  EXPECT_EQ(x.description, pad(d.title, 80).substr(0, l));
  EXPECT_EQ(x.elib, d.enlim);
  // The file holds its records and nothing after them.
  EXPECT_EQ(x.bytes,
            static_cast<std::uintmax_t>(x.nxtrec - 1) * static_cast<std::uintmax_t>(x.lrecl));
  EXPECT_EQ(x.nblk, static_cast<std::int32_t>(x.blocks.size()));
}

TEST_P(Pipeline, LibraryHoldsABlockForEveryDeckReaction) {
  const Deck d = deck();
  const Xsl x = xsl();
  ASSERT_EQ(static_cast<int>(d.detectors.size()), d.nd);
  std::set<int> own;
  for (const DeckDetector& det : d.detectors) {
    SCOPED_TRACE(det.name);
    const XslBlock* b = x.find(det.name, det.thickness, det.covnam, det.cover);
    ASSERT_NE(b, nullptr) << "no block with the deck's key";
    own.insert(b->rec);
    ASSERT_EQ(j().icov.count(det.name), 1u);
    EXPECT_EQ(b->icov, j().icov.at(det.name));
    EXPECT_GT(b->mat, 0);
    EXPECT_EQ(b->anisot, 100.0f);
    // ITHR is the first group with a non-zero cross section.
    ASSERT_LE(b->ithr, x.ng);
    EXPECT_NE(b->xs[static_cast<std::size_t>(b->ithr - 1)], 0.0f);
    for (float v : b->xs) EXPECT_TRUE(std::isfinite(v) && v >= 0.0f) << v;
  }
  // Every other block is the cross-covariance of two of them: its header
  // names an earlier own block, its referred reaction another one.
  std::vector<std::pair<std::string, std::string>> cross;
  for (const XslBlock& b : x.blocks) {
    if (own.count(b.rec)) continue;
    SCOPED_TRACE("block at record " + std::to_string(b.rec));
    ASSERT_EQ(b.icov, 2);
    cross.emplace_back(b.name, b.ref_name);
    EXPECT_EQ(b.covflag, 1.0f);
    const XslBlock* row = x.find(b.name, b.detsiz[1], b.covnam, b.covthc[1]);
    const XslBlock* col = x.find(b.ref_name, b.ref_detsiz[1], b.ref_covnam, b.ref_covthc[1]);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(col, nullptr);
    EXPECT_LT(row->rec, b.rec);
    EXPECT_EQ(row->detsiz, b.detsiz);
    EXPECT_EQ(row->covthc, b.covthc);
    EXPECT_EQ(std::make_pair(row->mat, row->mt), std::make_pair(b.mat, b.mt));
    EXPECT_EQ(std::make_pair(col->mat, col->mt), std::make_pair(b.ref_mat, b.ref_mt));
    EXPECT_EQ(col->detsiz, b.ref_detsiz);
    EXPECT_NE(row, col);
  }
  EXPECT_EQ(cross, j().cross);
}

// The collapse forms element (K1, K2) from group K1's row shares and group
// K2's column shares, and (K2, K1) the other way round: the same sums in
// another order, stored as 32-bit reals. So the triangles agree to rounding
// (a few units in the last place), not bit for bit.
TEST_P(Pipeline, CovarianceBlocksAreSymmetricWithNonNegativeDiagonal) {
  const Xsl x = xsl();
  int kind1 = 0;
  for (const XslBlock& b : x.blocks) {
    if (b.icov != 1) continue;
    ++kind1;
    SCOPED_TRACE(b.name);
    for (int i = b.ithr; i <= x.ng; ++i) {
      EXPECT_GE(b.relcov(i, i), 0.0f) << "group " << i;
      for (int k = b.ithr; k <= x.ng; ++k) {
        const float a = b.relcov(i, k), t = b.relcov(k, i);
        ASSERT_TRUE(std::isfinite(a));
        EXPECT_EQ(a, t) << "groups " << i << ", " << k;
      }
    }
  }
  EXPECT_GT(kind1, 0);
}

TEST_P(Pipeline, AdjustmentFoldedTheBlocksKeloWrote) {
  const Deck d = deck();
  const Xsl x = xsl();
  const OutFile o = out();
  ASSERT_EQ(o.measd.n, d.nd);
  ASSERT_EQ(o.input.n, d.ng);
  EXPECT_EQ(o.measd.title, pad(d.title, 72).substr(0, 72));
  for (const OutSpectrum* s : {&o.input, &o.normd, &o.output}) {
    SCOPED_TRACE(s->title);
    ASSERT_EQ(s->n, d.ng);
    for (int k = 0; k <= d.ng; ++k)
      EXPECT_TRUE(printed_as(s->energies[static_cast<std::size_t>(k)],
                             d.enlim[static_cast<std::size_t>(k)], 3));
  }
  // The input spectrum on the deck's level, as group fluxes.
  const std::vector<double> g = d.group_flux();
  for (int k = 0; k < d.ng; ++k)
    EXPECT_TRUE(printed_as(o.input.phi[static_cast<std::size_t>(k)], g[static_cast<std::size_t>(k)],
                           3, 1e-6))
        << "group " << k + 1;
  // The adjusted spectrum: finite and positive, with finite deviations.
  for (int k = 0; k < d.ng; ++k) {
    EXPECT_TRUE(std::isfinite(o.output.phi[static_cast<std::size_t>(k)]) &&
                o.output.phi[static_cast<std::size_t>(k)] > 0.0)
        << "group " << k + 1 << ": " << o.output.phi[static_cast<std::size_t>(k)];
    EXPECT_TRUE(std::isfinite(o.output.std_percent[static_cast<std::size_t>(k)]) &&
                o.output.std_percent[static_cast<std::size_t>(k)] >= 0.0);
  }
  // The calculated activities are the folds of the block that the lookup
  // rule gives each reaction with the normalised and the adjusted spectrum
  // (each printed to 4 digits: the sum of rounded fluxes adds 5E-4).
  for (int i = 0; i < d.nd; ++i) {
    const DeckDetector& det = d.detectors[static_cast<std::size_t>(i)];
    SCOPED_TRACE(det.name);
    EXPECT_EQ(o.measd.ids[static_cast<std::size_t>(i)].substr(0, 8), det.name);
    EXPECT_TRUE(printed_as(o.measd.act[static_cast<std::size_t>(i)], det.activity, 3, 1e-7));
    const XslBlock* b = x.find(det.name, det.thickness, det.covnam, det.cover);
    ASSERT_NE(b, nullptr);
    double fold_normd = 0.0, fold_adj = 0.0;
    for (int k = 0; k < d.ng; ++k) {
      fold_normd += static_cast<double>(b->xs[static_cast<std::size_t>(k)]) *
                    o.normd.phi[static_cast<std::size_t>(k)];
      fold_adj += static_cast<double>(b->xs[static_cast<std::size_t>(k)]) *
                  o.output.phi[static_cast<std::size_t>(k)];
    }
    EXPECT_TRUE(printed_as(o.normd_det.act[static_cast<std::size_t>(i)], fold_normd, 3, 5.01e-4));
    EXPECT_TRUE(printed_as(o.output_det.act[static_cast<std::size_t>(i)], fold_adj, 3, 5.01e-4));
  }
}

// ---------------------------------------------------------------------------
// RESPTAB: one line per block of kind 0 or 1, the responses recomputed here
// from the library's cross sections and covariances and the result file's
// spectra (fluxes, deviations, correlation rows).

struct Response {
  double r = 0.0, dr = 0.0;
};

Response fold(const XslBlock& b, const OutSpectrum& s) {
  const auto n = static_cast<std::size_t>(s.n);
  auto corr = [&](std::size_t i, std::size_t k) {
    return i >= k ? static_cast<double>(s.kor[i][k]) * 1e-6
                  : static_cast<double>(s.kor[k][i]) * 1e-6;
  };
  double r = 0.0, v = 0.0;
  for (std::size_t i = 0; i < n; ++i) r += static_cast<double>(b.xs[i]) * s.phi[i];
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < n; ++k) {
      const double xi = b.xs[i], xk = b.xs[k];
      v += xi * xk * corr(i, k) * s.phi[i] * s.std_percent[i] / 100.0 * s.phi[k] *
           s.std_percent[k] / 100.0;
      if (b.icov == 1)
        v += s.phi[i] * s.phi[k] * xi * xk *
             static_cast<double>(b.relcov(static_cast<int>(i) + 1, static_cast<int>(k) + 1));
    }
  }
  return {r, (2 * b.icov - 1) * 100.0 * std::sqrt(v) / r};
}

TEST_P(Pipeline, ResponseTableFoldsTheLibraryWithTheResultSpectra) {
  const Xsl x = xsl();
  const OutFile o = out();
  const std::vector<std::string> l = text_lines(j().file("RSP"));
  const std::string pm = "\xF1";
  const std::vector<std::string> head = {
      "1",
      " " + pad(x.description, 72),
      " " + pad(o.version, 72),
      "",
      "        DETECTOR" + std::string(22, ' ') + "COVER" + std::string(17, ' ') + "ANIS   MAT MT" +
          std::string(21, ' ') + "RESPONSES",
      " NAME" + std::string(10, ' ') + "GEOMETRY" + std::string(8, ' ') + " NAME" +
          std::string(10, ' ') + "GEOMETRY" + std::string(21, ' ') + "INPUT" + std::string(6, ' ') +
          pm + " %  NORMALIZED " + pm + " %  OUTPUT" + std::string(5, ' ') + pm + " %",
      ""};
  ASSERT_GE(l.size(), head.size());
  for (std::size_t i = 0; i < head.size(); ++i)
    EXPECT_EQ(l[i], head[i]) << "heading line " << i + 1;
  std::size_t li = head.size();
  for (const XslBlock& b : x.blocks) {
    if (b.icov == 2) continue;
    SCOPED_TRACE(b.name + " at record " + std::to_string(b.rec));
    ASSERT_LT(li, l.size()) << "no line for the block";
    const std::string& s = l[li++];
    EXPECT_EQ(cols(s, 1, 1), " ");
    EXPECT_EQ(cols(s, 2, 9), b.name);
    EXPECT_EQ(cols(s, 12, 12), b.detsiz[0] < 0.0f ? "@" : "=");
    EXPECT_TRUE(printed_as(number(cols(s, 13, 22)), std::fabs(b.detsiz[0]), 3));
    EXPECT_TRUE(printed_as(number(cols(s, 23, 32)), b.detsiz[1], 3));
    EXPECT_EQ(cols(s, 34, 35), b.covnam);
    EXPECT_TRUE(printed_as(number(cols(s, 36, 45)), b.covthc[0], 3));
    EXPECT_TRUE(printed_as(number(cols(s, 46, 55)), b.covthc[1], 3));
    EXPECT_EQ(cols(s, 56, 65), ffmt(b.anisot, 10, 3));
    EXPECT_EQ(cols(s, 66, 70), ifmt(b.mat, 5));
    EXPECT_EQ(cols(s, 71, 74), ifmt(b.mt, 4));
    const OutSpectrum* spectra[3] = {&o.input, &o.normd, &o.output};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k == 0 ? "INPUT" : k == 1 ? "NORM-D" : "OUTPUT");
      const Response want = fold(b, *spectra[k]);
      const int c = 75 + 16 * k;
      EXPECT_TRUE(printed_as(number(cols(s, c, c + 9)), want.r, 3, 1e-6));
      const double dr = number(cols(s, c + 10, c + 15));
      EXPECT_NEAR(dr, want.dr, 0.005 + 1e-4 * std::fabs(want.dr));
      EXPECT_EQ(dr < 0.0, b.icov == 0) << dr;
    }
  }
  EXPECT_EQ(li, l.size()) << "lines after the last block's";
}

// RESPTAB's deviation of the normalised-spectrum response and FLUXAD's
// deviation of the same calculated activity (flux and cross-section
// contributions) are one quantity computed by two programs.
TEST_P(Pipeline, ResponseDeviationsAgreeWithTheAdjustment) {
  const Deck d = deck();
  const Xsl x = xsl();
  const OutFile o = out();
  for (int i = 0; i < d.nd; ++i) {
    const DeckDetector& det = d.detectors[static_cast<std::size_t>(i)];
    SCOPED_TRACE(det.name);
    const XslBlock* b = x.find(det.name, det.thickness, det.covnam, det.cover);
    ASSERT_NE(b, nullptr);
    const double ucalc = o.output_det.std_percent[static_cast<std::size_t>(i)];
    EXPECT_NEAR(std::fabs(fold(*b, o.normd).dr), ucalc, 0.01 + 1e-3 * ucalc);
  }
}

// ---------------------------------------------------------------------------
// LIBCARDS: the card images of the selected blocks, each value the
// library's, laid out card by card.

std::vector<std::string> block_cards(const XslBlock& b) {
  std::vector<std::string> c;
  auto e11 = [](double v) { return efmt(v, 11, 3); };
  auto ident = [&](const std::string& name, const std::array<float, 2>& ds, const std::string& cn,
                   const std::array<float, 2>& ct) {
    return name + "   " + e11(ds[0]) + e11(ds[1]) + "      " + cn + "   " + e11(ct[0]) + e11(ct[1]);
  };
  c.push_back(ident(b.name, b.detsiz, b.covnam, b.covthc));
  c.push_back(e11(b.anisot) + ifmt(b.mat, 11) + ifmt(b.mt, 11) + ifmt(b.ithr, 11) +
              ifmt(b.icov, 11));
  if (b.icov < 2) {
    std::vector<double> xs(b.xs.begin() + (b.ithr - 1), b.xs.end());
    if (xs.empty()) c.push_back("");
    value_lines(c, xs, 7, e11);
  } else {
    c.push_back(ident(b.ref_name, b.ref_detsiz, b.ref_covnam, b.ref_covthc));
    c.push_back(e11(b.covflag));
  }
  for (const std::vector<float>& row : b.rows)
    value_lines(c, std::vector<double>(row.begin(), row.end()), 7, e11);
  return c;
}

TEST_P(Pipeline, CardImagesCopyTheLibraryValues) {
  const Xsl x = xsl();
  std::vector<std::string> want = {pad(x.description, 80), ifmt(x.ng, 11)};
  value_lines(want, std::vector<double>(x.elib.begin(), x.elib.end()), 7,
              [](double v) { return efmt(v, 11, 3); });
  for (int n : j().cards_blocks) {
    ASSERT_LE(n, static_cast<int>(x.blocks.size()));
    for (const std::string& card : block_cards(x.blocks[static_cast<std::size_t>(n - 1)]))
      want.push_back(card);
  }
  want.push_back("***");
  const std::string d = golden::first_difference(joined_crlf(want), read_file(j().file("XSX")));
  EXPECT_TRUE(d.empty()) << d;
}

// ---------------------------------------------------------------------------
// PLOTIN: the library's cross sections and the spectra as MF=3 sections.

struct NdfSection {
  int mat = 0, mt = 0, np = 0;
  std::vector<double> e, y;
};

std::vector<NdfSection> ndf_sections(const std::vector<std::string>& lines) {
  std::vector<NdfSection> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (cols(l, 71, 72) != " 3" || number(cols(l, 73, 75)) == 0) continue;
    NdfSection s;
    s.mat = static_cast<int>(number(cols(l, 67, 70)));
    s.mt = static_cast<int>(number(cols(l, 73, 75)));
    s.np = static_cast<int>(number(cols(lines.at(i + 1), 56, 66)));
    std::size_t k = i + 3;
    while (static_cast<int>(s.e.size()) < s.np) {
      const std::string& d = lines.at(k++);
      for (int f = 0; f < 3 && static_cast<int>(s.e.size()) < s.np; ++f) {
        s.e.push_back(number(cols(d, 1 + 22 * f, 11 + 22 * f)));
        s.y.push_back(number(cols(d, 12 + 22 * f, 22 + 22 * f)));
      }
    }
    out.push_back(s);
    i = k - 1;
  }
  return out;
}

TEST_P(Pipeline, PlottingInputCarriesTheLibraryAndTheSpectra) {
  const Deck d = deck();
  const Xsl x = xsl();
  const OutFile o = out();
  const std::vector<std::string> l = text_lines(j().file("NDF"));
  ASSERT_GE(l.size(), 2u);
  for (const std::string& s : l) ASSERT_EQ(s.size(), 80u) << "\"" << s << "\"";
  EXPECT_EQ(l.front(), cols(o.measd.title, 1, 66) + "   0 0  0    0");
  EXPECT_EQ(l.back(), std::string(68, ' ') + "-1 0  0    0");
  const std::vector<NdfSection> secs = ndf_sections(l);
  auto section = [&](int mat, int mt) -> const NdfSection* {
    for (const NdfSection& s : secs)
      if (s.mat == mat && s.mt == mt) return &s;
    return nullptr;
  };
  // The three result-file spectra on the result file's boundaries.
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE("pseudo-material " + std::to_string(m));
    const NdfSection* s = section(m, 990 + m);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->np, x.ng + 1);
    for (int k = 0; k <= x.ng; ++k)
      EXPECT_TRUE(printed_as(s->e[static_cast<std::size_t>(k)],
                             o.input.energies[static_cast<std::size_t>(k)] * 1e6, 4, 1e-6));
    EXPECT_EQ(s->y.back(), 0.0);
  }
  // The weighting spectrum of the deck per unit lethargy on the SAND II grid.
  // The conversion runs in 32 bits: the logarithm of the ratio of two
  // neighbouring boundaries (about 0.01 at the top) carries the ratio's
  // rounding of 6E-8 as a relative 6E-6, hence the slack of 2E-5.
  const NdfSection* w = section(4, 994);
  if (d.wsp.empty()) {
    EXPECT_EQ(w, nullptr);
  } else {
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->np, 641);
    const std::vector<double> eb = example::sand_grid();
    for (std::size_t k = 0; k < 640; ++k) {
      EXPECT_TRUE(printed_as(w->e[k], eb[k], 4, 1e-6)) << "point " << k + 1;
      const double want = d.wsp[k] * (eb[k + 1] - eb[k]) / std::log(eb[k + 1] / eb[k]);
      EXPECT_TRUE(printed_as(w->y[k], want, 4, 2e-5)) << "point " << k + 1;
    }
    EXPECT_EQ(w->y.back(), 0.0);
  }
  // Each block with cross sections and a material under its own MAT and MT.
  int library = 0;
  for (const XslBlock& b : x.blocks) {
    if (b.icov == 2 || b.mat <= 0) continue;
    ++library;
    SCOPED_TRACE(b.name);
    const NdfSection* s = section(b.mat, b.mt);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->np, x.ng + 1);
    for (int k = 0; k < x.ng; ++k) {
      EXPECT_TRUE(printed_as(s->e[static_cast<std::size_t>(k)],
                             static_cast<double>(x.elib[static_cast<std::size_t>(k)]) * 1e6, 4,
                             1e-6));
      EXPECT_TRUE(
          printed_as(s->y[static_cast<std::size_t>(k)], b.xs[static_cast<std::size_t>(k)], 4));
    }
    EXPECT_EQ(s->y.back(), 0.0);
  }
  EXPECT_EQ(static_cast<int>(secs.size()), 3 + (d.wsp.empty() ? 0 : 1) + library);
}

// ---------------------------------------------------------------------------
// SCRLIST: the listing of KELO's four scratch files, built here from the
// scratch files as decoded by the tests' own reader.

void pair_lines(std::vector<std::string>& out, int first, const std::vector<float>& v) {
  // v holds the values of J = first, first + 1, ...
  if (v.empty()) {
    out.push_back("");
    return;
  }
  for (std::size_t i = 0; i < v.size(); i += 5) {
    std::string l;
    for (std::size_t k = i; k < std::min(v.size(), i + 5); ++k)
      l += ifmt(first + static_cast<long>(k), 4) + efmt(v[k], 11, 4);
    out.push_back(l);
  }
}

std::vector<float> reals(const std::vector<std::uint8_t>& r, std::size_t off, std::size_t n) {
  std::vector<float> v;
  for (std::size_t k = 0; k < n; ++k) v.push_back(le_float(r, off + 4 * k));
  return v;
}

std::string expected_scratch_log(const fs::path& dir, int ng) {
  std::vector<std::string> l = {"\f", "KELO.SC1", "",
                                "Number of user's energy groups =" + ifmt(ng, 4)};
  const auto sc1 = read_seq(dir / "KELO.SC1");
  if (sc1.size() % 3 != 0) throw std::runtime_error("KELO.SC1 does not hold whole entries");
  for (std::size_t e = 0; e < sc1.size(); e += 3) {
    const auto& h = sc1[e];
    if (h.size() < 42) throw std::runtime_error("KELO.SC1: a short SC1HEAD");
    const int jfirst = le_int(h, 38);
    l.push_back("Detector name = \"" + text_at(h, 0, 8) + "\"");
    l.push_back("MAT, MT = " + ifmt(le_int(h, 8), 5) + ifmt(le_int(h, 12), 5));
    l.push_back("Detector size = " + efmt(le_float(h, 16), 10, 3) + efmt(le_float(h, 20), 10, 3));
    l.push_back("Cover = \"" + text_at(h, 24, 2) + "\"");
    l.push_back("Cover size = " + efmt(le_float(h, 26), 10, 3) + efmt(le_float(h, 30), 10, 3));
    l.push_back("Anisotropy = " + ffmt(le_float(h, 34), 8, 2));
    l.push_back("Cross sections/cover shielding factors in the SAND II structure:");
    pair_lines(l, jfirst,
               reals(sc1[e + 1], 0, static_cast<std::size_t>(std::max(0, 641 - jfirst))));
    l.push_back("Cross sections/cover shielding factors in the user's structure:");
    const int ig1 = le_int(sc1[e + 2], 0);
    const std::vector<float> g = reals(sc1[e + 2], 4, static_cast<std::size_t>(ng));
    pair_lines(l, ig1, std::vector<float>(g.begin() + (ig1 - 1), g.end()));
  }
  for (const char* s : {"\f", "KELO.SC2", "", "NR      MAT MF  MT", "", ""}) l.push_back(s);
  for (const auto& r : read_seq(dir / "KELO.SC2"))
    l.push_back(ifmt(le_int(r, 0), 6) + ifmt(le_int(r, 4), 5) + ifmt(le_int(r, 8), 3) +
                ifmt(le_int(r, 12), 4));
  for (const char* s : {"\f", "KELO.SC3", "", "User's input without card numbers", "", ""})
    l.push_back(s);
  for (const std::string& s : text_lines(dir / "KELO.SC3")) l.push_back(s);
  for (const char* s : {"\f", "KELO.SC4", "", "Cross section covariance data (master library)", ""})
    l.push_back(s);
  const auto sc4 = read_seq(dir / "KELO.SC4");
  if (!sc4.empty()) {
    for (std::size_t q = 0; q < 2; ++q) {
      const auto& r = sc4.at(q);
      l.push_back("User's request No:" + ifmt(le_int(r, 0), 4));
      l.push_back("Detector name = \"" + text_at(r, 4, 8) + "\"");
      l.push_back("Detector size = " + efmt(le_float(r, 12), 10, 3) + efmt(le_float(r, 16), 10, 3));
      l.push_back("Cover = \"" + text_at(r, 20, 2) + "\"");
      l.push_back("Cover size = " + efmt(le_float(r, 22), 10, 3) + efmt(le_float(r, 26), 10, 3));
      l.push_back("Anisotropy = " + ffmt(le_float(r, 30), 8, 2));
    }
    const int n = le_int(sc4.at(2), 0), ncol = le_int(sc4.at(2), 4);
    l.push_back("");
    l.push_back("The size of the table:" + ifmt(n, 4) + " *" + ifmt(ncol, 4));
    l.push_back("Energy grid:");
    const std::vector<float> grid = reals(sc4.at(3), 0, static_cast<std::size_t>(n + ncol + 2));
    value_lines(l, std::vector<double>(grid.begin(), grid.end()), 8,
                [](double v) { return efmt(v, 10, 3); });
    l.push_back("");
    l.push_back("Covariance data:");
    for (int i = 1; i <= n; ++i) {
      l.push_back(ifmt(i, 5));
      const std::vector<float> row =
          reals(sc4.at(3 + static_cast<std::size_t>(i)), 0, static_cast<std::size_t>(ncol));
      value_lines(l, std::vector<double>(row.begin(), row.end()), 8,
                  [](double v) { return efmt(v, 10, 3); });
    }
  }
  return joined_crlf(l);
}

TEST_P(Pipeline, ScratchListingShowsEveryScratchRecord) {
  const std::string want = expected_scratch_log(j().dir, j().ng);
  const std::string d = golden::first_difference(want, read_file(j().dir / "KELOSCR.LOG"));
  EXPECT_TRUE(d.empty()) << d;
}

// KELO.SC3 is the deck from the record it tested for card numbers on, 72
// columns a line; the example deck's first detector-section record (a
// comment of 79 columns) makes KELO take it for card numbers.
TEST_P(Pipeline, DeckCopyHoldsTheDeckFromTheTestedRecord) {
  const std::vector<std::string> deck_lines = text_lines(j().file("DAT"));
  const std::vector<std::string> sc3 = text_lines(j().dir / "KELO.SC3");
  ASSERT_GE(deck_lines.size(), 3u);
  if (rtrim(cols(deck_lines[2], 73, 80)).empty()) {
    EXPECT_TRUE(sc3.empty()) << sc3.size() << " lines";
    return;
  }
  ASSERT_EQ(sc3.size(), deck_lines.size() - 2);
  for (std::size_t i = 0; i < sc3.size(); ++i)
    EXPECT_EQ(sc3[i], cols(deck_lines[i + 2], 1, 72)) << "copy line " << i + 1;
}

// A full disk under each program's output: the files of the example job as
// they stand after its run, one output file of one program failing, and the
// program run again. The failure is a link to /dev/full (every write to it
// fails for want of space) where the program writes through the link, or the
// injected write failure: the first record written to the file, or its
// close (the last time the file is brought up to date, found by a run that
// counts them). Each run must end with return code 1 and the one failure
// line naming that file and the reason, never with its normal end text.
TEST(FullDisk, EveryProgramEndsWithTheFailureLine) {
  const JobRun& ex = job("Example");
  ASSERT_TRUE(ex.error.empty()) << ex.error;
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  enum class How { DevFull, FirstRecord, Close };
  struct Case {
    const char* program;
    std::function<int(const io::System&)> run;
    std::string keyboard;
    std::string target;
    How how;
    std::vector<std::string> removed;  // outputs of the earlier run taken away first
  };
  const std::vector<std::string> kelo_files = {
      "EXAMPLE.XSL", "EXAMPLE.PRN", "EXMASTER.DIR", "KELO.SC1", "KELO.SC2", "KELO.SC3", "KELO.SC4"};
  const std::string kelo_keys = "EXMASTER\nEXAMPLE\nD\nY\n\n";
  const std::string fluxad_keys = "EXAMPLE\nD\nY\n\n1\nY\n";
  const std::vector<std::string> fluxad_files = {"EXAMPLE.OUT", "EXAMPLE.LPT"};
  const std::vector<std::string> none;
  const std::vector<Case> cases = {
      {"KELO", kelo_run, kelo_keys, "KELO.SC1", How::DevFull, kelo_files},
      {"KELO", kelo_run, kelo_keys, "EXAMPLE.PRN", How::FirstRecord, kelo_files},
      {"KELO", kelo_run, kelo_keys, "EXAMPLE.PRN", How::Close, kelo_files},
      {"KELO", kelo_run, kelo_keys, "EXAMPLE.XSL", How::Close, kelo_files},
      {"FLUXAD",
       fluxad::run,
       "EXAMPLE\nY\nD\nY\n\n1\nY\n",
       "EXAMPLE.OUT",
       How::DevFull,
       {"EXAMPLE.LPT"}},
      {"FLUXAD",
       fluxad::run,
       "EXAMPLE\nD\nY\nY\n\n1\nY\n",
       "EXAMPLE.LPT",
       How::DevFull,
       {"EXAMPLE.OUT"}},
      {"FLUXAD", fluxad::run, fluxad_keys, "EXAMPLE.OUT", How::Close, fluxad_files},
      {"FLUXAD", fluxad::run, fluxad_keys, "EXAMPLE.LPT", How::Close, fluxad_files},
      {"RESPTAB", resptab::run, "EXAMPLE\nD\nY\n", "EXAMPLE.RSP", How::DevFull, none},
      {"RESPTAB", resptab::run, "EXAMPLE\nD\n", "EXAMPLE.RSP", How::Close, {"EXAMPLE.RSP"}},
      {"LIBCARDS",
       libcards::run,
       "EXAMPLE\n0\n-1\n",
       "EXAMPLE.XSX",
       How::FirstRecord,
       {"EXAMPLE.XSX"}},
      {"LIBCARDS", libcards::run, "EXAMPLE\n0\n-1\n", "EXAMPLE.XSX", How::Close, none},
      {"PLOTIN", plotin::run, "EXAMPLE\n", "EXAMPLE.NDF", How::FirstRecord, none},
      {"PLOTIN", plotin::run, "EXAMPLE\n", "EXAMPLE.NDF", How::Close, none},
      {"SCRLIST", scrlist::run, "7\n", "KELOSCR.LOG", How::DevFull, none},
      {"SCRLIST", scrlist::run, "7\n", "KELOSCR.LOG", How::Close, none},
  };
  for (const Case& c : cases) {
    const char* how = c.how == How::DevFull       ? "/dev/full"
                      : c.how == How::FirstRecord ? "first record fails"
                                                  : "close fails";
    SCOPED_TRACE(std::string(c.program) + " writing " + c.target + ", " + how);
    auto fresh = [&] {
      const fs::path dir = make_temp_dir("pipeline-full");
      workdirs().push_back(dir);
      fs::copy(ex.dir, dir, fs::copy_options::recursive);
      for (const std::string& r : c.removed) fs::remove(dir / r);
      return dir;
    };
    const Step step{c.program, c.run, c.keyboard, {}};
    StepResult r;
    std::string reason = "INJECTED";
    if (c.how == How::DevFull) {
      const fs::path dir = fresh();
      fs::remove(dir / c.target);
      fs::create_symlink("/dev/full", dir / c.target);
      r = run_step(dir, step);
      reason = "NO SPACE LEFT ON DEVICE";
      // The device is written through the link, never replaced by a file.
      ASSERT_TRUE(fs::is_character_file("/dev/full")) << "the run replaced /dev/full";
    } else if (c.how == How::FirstRecord) {
      r = run_step(fresh(), step, [&](io::System& sys) { sys.inject_write_failure(1, c.target); });
      EXPECT_TRUE(r.write_failed);
    } else {
      const StepResult count = run_step(fresh(), step, [&](io::System& sys) {
        sys.inject_write_failure(LONG_MAX, c.target, io::WriteFault::At::Sync);
      });
      ASSERT_GE(count.writes_seen, 1) << count.screen;
      EXPECT_EQ(count.screen.find("I/O FAILURE"), std::string::npos) << count.screen;
      r = run_step(fresh(), step, [&](io::System& sys) {
        sys.inject_write_failure(count.writes_seen, c.target, io::WriteFault::At::Sync);
      });
      EXPECT_TRUE(r.write_failed);
      reason = "CLOSE FAILED: INJECTED";
    }
    EXPECT_EQ(r.rc, 1) << r.screen;
    const std::size_t from = r.screen.rfind('\n', r.screen.size() - 2);
    const std::string tail = r.screen.substr(from == std::string::npos ? 0 : from + 1);
    EXPECT_EQ(tail.rfind("I/O FAILURE ON UNIT ", 0), 0u) << r.screen;
    EXPECT_NE(tail.find(", FILE " + c.target + ": "), std::string::npos) << tail;
    EXPECT_NE(tail.find(reason), std::string::npos) << tail;
    EXPECT_EQ(r.screen.find("Stop - Program terminated."), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find("Return code"), std::string::npos) << r.screen;
  }
}

// Endless input under each text reader: the files of the example job as they
// stand after its run, one input (or the keyboard) made an endless stream of
// NUL bytes without a line end, and the program run again in a child whose
// memory may grow by a bounded amount only. Each run ends with its own
// refusal or with the failure line, never by running out of memory.
TEST(EndlessInput, EveryReaderEndsInBoundedMemory) {
  const JobRun& ex = job("Example");
  ASSERT_TRUE(ex.error.empty()) << ex.error;
  if (!fs::exists("/dev/zero") || !fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/zero or /dev/full on this machine";
  }
  const std::string too_long = "READ FAILED: A LINE LONGER THAN 1048576 BYTES";
  const std::string keyboard_too_long = "READ FROM THE KEYBOARD: A LINE LONGER THAN 1048576 BYTES";
  struct Case {
    const char* program;
    std::function<int(const io::System&)> run;
    std::string keyboard;  // "" : the keyboard is /dev/zero
    std::string input;     // made a link to `device`
    const char* device;
    std::vector<std::string> removed;  // outputs of the earlier run taken away first
    int rc;
    std::string last_line;  // the end of the screen's last line
  };
  const std::vector<std::string> kelo_files = {
      "EXAMPLE.XSL", "EXAMPLE.PRN", "EXMASTER.DIR", "KELO.SC1", "KELO.SC2", "KELO.SC3", "KELO.SC4"};
  std::vector<std::string> kelo_but_dir(kelo_files);
  kelo_but_dir.erase(std::find(kelo_but_dir.begin(), kelo_but_dir.end(), "EXMASTER.DIR"));
  const std::string kelo_keys = "EXMASTER\nEXAMPLE\nD\nY\n\n";
  const std::string fluxad_keys = "EXAMPLE\nD\nY\n\n1\nY\n";
  const std::vector<std::string> fluxad_files = {"EXAMPLE.OUT", "EXAMPLE.LPT"};
  const std::vector<Case> cases = {
      {"KELO", kelo_run, kelo_keys, "EXAMPLE.DAT", "/dev/zero", kelo_files, 1,
       "FILE EXAMPLE.DAT: " + too_long},
      {"KELO", kelo_run, kelo_keys, "EXMASTER.DIR", "/dev/zero", kelo_but_dir, 1,
       "FILE EXMASTER.DIR: " + too_long},
      {"KELO", kelo_run, "", "", "", kelo_files, 1, keyboard_too_long},
      {"FLUXAD", fluxad::run, fluxad_keys, "EXAMPLE.DAT", "/dev/zero", fluxad_files, 1,
       "FILE EXAMPLE.DAT: " + too_long},
      {"FLUXAD", fluxad::run, "", "", "", fluxad_files, 1, keyboard_too_long},
      {"RESPTAB",
       resptab::run,
       "EXAMPLE\nD\nY\n",
       "EXAMPLE.OUT",
       "/dev/zero",
       {},
       1,
       "FILE EXAMPLE.OUT: " + too_long},
      {"RESPTAB", resptab::run, "", "", "", {}, 1, keyboard_too_long},
      {"LIBCARDS",
       libcards::run,
       "EXAMPLE\n0\n-1\n",
       "EXAMPLE.XSX",
       "/dev/zero",
       {},
       1,
       "DOS OPEN ERROR, FILE=taskname.XSX"},
      {"LIBCARDS",
       libcards::run,
       "EXAMPLE\n0\n-1\n",
       "EXAMPLE.XSX",
       "/dev/full",
       {},
       1,
       "DOS OPEN ERROR, FILE=taskname.XSX"},
      {"LIBCARDS", libcards::run, "", "", "", {}, 1, keyboard_too_long},
      {"PLOTIN",
       plotin::run,
       "EXAMPLE\n",
       "EXAMPLE.OUT",
       "/dev/zero",
       {},
       1,
       "FILE EXAMPLE.OUT: " + too_long},
      {"PLOTIN",
       plotin::run,
       "EXAMPLE\n",
       "EXAMPLE.DAT",
       "/dev/zero",
       {},
       1,
       "FILE EXAMPLE.DAT: " + too_long},
      {"PLOTIN", plotin::run, "", "", "", {}, 1, keyboard_too_long},
      {"SCRLIST", scrlist::run, "", "", "", {}, 1, keyboard_too_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " reading " +
                 (c.input.empty() ? std::string("the keyboard") : c.input + " as " + c.device));
    const fs::path dir = make_temp_dir("pipeline-endless");
    workdirs().push_back(dir);
    fs::copy(ex.dir, dir, fs::copy_options::recursive);
    for (const std::string& r : c.removed) fs::remove(dir / r);
    if (!c.input.empty()) {
      fs::remove(dir / c.input);
      fs::create_symlink(c.device, dir / c.input);
    }
    const fs::path screen_file = dir / "screen.txt";
    const int rc = testsupport::with_bounded_memory([&] {
      std::ifstream zero("/dev/zero", std::ios::binary);
      std::istringstream typed(c.keyboard);
      std::ostringstream screen;
      int code = 0;
      {
        io::System sys(c.keyboard.empty() ? static_cast<std::istream&>(zero) : typed, screen,
                       golden::fixed_clock, dir, false, io::PrinterMode::File);
        code = c.run(sys);
      }
      std::ofstream(screen_file, std::ios::binary) << screen.str();
      return code;
    });
    // No screen: the child ended before it could save it.
    const std::string screen = fs::exists(screen_file) ? read_file(screen_file) : "";
    EXPECT_EQ(rc, c.rc) << "(92: out of memory, 100+: a signal)\n" << screen;
    std::string last = screen;
    while (!last.empty() && (last.back() == '\n' || last.back() == ' ')) last.pop_back();
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    EXPECT_GE(last.size(), c.last_line.size()) << screen;
    EXPECT_EQ(last.substr(last.size() - std::min(last.size(), c.last_line.size())), c.last_line)
        << screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, Pipeline, ::testing::Values("Example", "RealMaster"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
