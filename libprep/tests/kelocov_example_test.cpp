// Whole KELO jobs on the example deck and the example's master library, with
// one covariance section edited (a subsection that correlates a reaction with
// another one, a ratio to a standard over a part of the energy range) or with
// weighting spectra near the top of the 32-bit range. Each run is compared
// with the run on the unedited tape and the example's flat spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "example/master_gen.h"
#include "kelocov_support.h"
#include "libprep/kelo.h"
#include "libprep/tests/kelomain_support.h"

namespace {

namespace fs = std::filesystem;
using kelo_test::endf_int;
using kelo_test::endf_line;
using kelo_test::endf_real;
using kelocov_test::Block;
using kelocov_test::find;
using kelocov_test::library;
using kelocov_test::records;
using kelocov_test::slurp;

using Tape = std::vector<std::string>;

// The data lines (not the SEND line) of section (mat, mf, mt): [first, end).
std::pair<std::size_t, std::size_t> section(const Tape& t, int mat, int mf, int mt) {
  char key[16];
  std::snprintf(key, sizeof key, "%4d%2d%3d", mat, mf, mt);
  std::size_t first = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].compare(66, 9, key) != 0) continue;
    if (first == t.size()) first = i;
    if (i + 1 == t.size() || t[i + 1].compare(66, 9, key) != 0) return {first, i + 1};
  }
  throw std::runtime_error(std::string("no section ") + key);
}

// Field k (0 .. 5) of a line set to the 11 columns v.
void set_field(std::string& line, int k, const std::string& v) {
  line.replace(static_cast<std::size_t>(11 * k), 11, v);
}

// Data lines of one section in the tape's form.
struct Lines {
  int mat, mf, mt;
  std::vector<std::string> out;
  Lines& cont(double c1, double c2, long l1, long l2, long n1, long n2) {
    out.push_back(endf_line(
        endf_real(c1) + endf_real(c2) + endf_int(l1) + endf_int(l2) + endf_int(n1) + endf_int(n2),
        mat, mf, mt, 0));
    return *this;
  }
  Lines& values(const std::vector<double>& v) {
    std::string d;
    for (std::size_t i = 0; i < v.size(); ++i) {
      d += endf_real(v[i]);
      if (i % 6 == 5 || i + 1 == v.size()) {
        out.push_back(endf_line(d, mat, mf, mt, 0));
        d.clear();
      }
    }
    return *this;
  }
};

std::string example_deck() { return slurp(fs::path(EXAMPLE_DIR) / "EXAMPLE.DAT"); }

struct ExampleJob : kelocov_test::KeloRun {
  ExampleJob() : KeloRun("example") {}
  // KELO on the tape and the deck: listing on the disk file JOB.PRN, no
  // debugging output, scratch files in the working directory.
  int run(const Tape& tape, const std::string& deck) {
    std::string t;
    for (const auto& l : tape) t += l + "\n";
    kelo_test::spit(dir / "MASTER.DAT", t);
    kelo_test::spit(dir / "JOB.DAT", deck);
    return run_with("MASTER\nJOB\nD\nN\n\n");
  }
  std::vector<Block> lib() const { return library(dir); }
  std::string xsl_bytes() const { return slurp(dir / "JOB.XSL"); }
  std::vector<std::string> listing() const { return records(slurp(dir / "JOB.PRN")); }
};

// The standard deviation (%) of group k of an entry, as the listing gives it.
double sd_percent(const Block& b, int k) {
  const auto i = static_cast<std::size_t>(k - b.head.ithr);
  return 100.0 * std::sqrt(static_cast<double>(b.rows[i][i]));
}

// ---------------------------------------------------------------------------
// A subsection of AL27A's section (MAT 1325, MT 107) that holds its
// covariance with the (n,2n) reaction of the same material (MT 16): one LB=1
// list of relative variance 0.5 over the whole range. It correlates two
// reactions; it says nothing about AL27A's own variances.
TEST(KelocovExample, ACovarianceWithAnotherReactionLeavesTheReactionsOwnEntry) {
  const Tape plain = example::master_lines();
  ExampleJob base;
  base.run(plain, example_deck());
  ASSERT_LE(base.rc, 3) << base.screen;

  Tape edited = plain;
  const auto [first, end] = section(edited, 1325, 33, 107);
  std::string& head = edited[first];
  const int nl = std::stoi(head.substr(55, 11));
  set_field(head, 5, endf_int(nl + 1));
  Lines add{1325, 33, 107, {}};
  add.cont(0.0, 0.0, 1325, 16, 0, 1);
  add.cont(0.0, 0.0, 0, 1, 4, 2).values({1.0e-5, 0.5, 2.0e7, 0.0});
  edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(end), add.out.begin(), add.out.end());

  ExampleJob job;
  job.run(edited, example_deck());
  EXPECT_EQ(job.rc, base.rc) << job.screen;
  const auto lib = job.lib();
  const Block* al = find(lib, "AL27A   ", 1);
  ASSERT_NE(al, nullptr);
  // The entry without the subsection: 30.00 and 4.30 % in groups 6 and 7.
  EXPECT_NEAR(sd_percent(*al, 6), 30.00, 0.005);
  EXPECT_NEAR(sd_percent(*al, 7), 4.30, 0.005);
  // The whole library, AL27A's entry with its cross sections and its
  // covariance rows included, is the one made without the subsection.
  EXPECT_TRUE(job.xsl_bytes() == base.xsl_bytes());
  // The list is still read and shown with the section.
  EXPECT_EQ(kelocov_test::count_lines(job.listing(), "??? 5"), 0);
}

// ---------------------------------------------------------------------------
// A ratio to U-235 fission (MATS 9228, MTS 18) in CO59G's section, over a
// part of the range only: an NC-type LTY=1 sub-subsection in the first
// subsection. The standard's covariance counts within that range alone; the
// cross sections of CO59G and of every later request are those of the job's
// range.
//
// The user's groups of the example (eV): 1.0E-3, 0.1, 10, 1.0E3, 1.0E5,
// 1.0E6, 5.0E6, 1.8E7. U-235 fission's section gives the interval 1.0E3 to
// 1.0E6 eV a relative standard deviation of 5 % (variance 0.0025), the others
// 1, 3 and 3 %, with correlation 0.5 between neighbours.
// CO59G's section with the LTY=1 sub-subsection for the range e1 .. e2.
Tape with_ratio_to_u235_fission(double e1, double e2) {
  Tape t = example::master_lines();
  const auto first = section(t, 2725, 33, 102).first;
  // The first subsection gains one NC-type sub-subsection in front of its
  // NI-type list.
  set_field(t[first + 1], 4, endf_int(1));
  Lines nc{2725, 33, 102, {}};
  nc.cont(0.0, 0.0, 0, 1, 0, 0);
  nc.cont(e1, e2, 9228, 18, 6, 2).values({3.0, 0.0, e1, 1.0, e2, 1.0});
  t.insert(t.begin() + static_cast<std::ptrdiff_t>(first + 2), nc.out.begin(), nc.out.end());
  return t;
}

// GCOV(ki, kj) of an entry.
double cov(const Block& b, int ki, int kj) {
  return b
      .rows[static_cast<std::size_t>(ki - b.head.ithr)][static_cast<std::size_t>(kj - b.head.ithr)];
}

struct RangeCase {
  const char* what;
  double e1, e2;
  // The groups wholly inside the range and inside the standard's interval
  // of variance 0.0025; every pair of them gains that variance.
  std::vector<int> groups;
};

TEST(KelocovExample, AStandardsRangeLimitsOnlyTheStandardsContribution) {
  ExampleJob base;
  base.run(example::master_lines(), example_deck());
  ASSERT_LE(base.rc, 3) << base.screen;
  const auto want = base.lib();

  const RangeCase cases[] = {
      {"group 4 exactly", 1.0e3, 1.0e5, {4}},
      {"groups 4 and 5", 1.0e3, 1.0e6, {4, 5}},
      {"above the user's grid", 1.9e7, 2.0e7, {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleJob job;
    job.run(with_ratio_to_u235_fission(c.e1, c.e2), example_deck());
    EXPECT_EQ(job.rc, base.rc) << job.screen;
    const auto got = job.lib();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t b = 0; b < want.size(); ++b) {
      const Block& w = want[b];
      const Block& g = got[b];
      SCOPED_TRACE(w.head.name);
      EXPECT_EQ(g.head.name, w.head.name);
      EXPECT_EQ(g.head.ithr, w.head.ithr);
      EXPECT_EQ(g.head.icov, w.head.icov);
      EXPECT_EQ(g.xs, w.xs);
      if (w.head.name != "CO59G   ") {
        EXPECT_EQ(g.rows, w.rows);
        continue;
      }
      ASSERT_EQ(g.rows.size(), w.rows.size());
      for (int ki = w.head.ithr; ki <= 7; ++ki) {
        for (int kj = w.head.ithr; kj <= 7; ++kj) {
          const bool in = std::find(c.groups.begin(), c.groups.end(), ki) != c.groups.end() &&
                          std::find(c.groups.begin(), c.groups.end(), kj) != c.groups.end();
          const double expect = cov(w, ki, kj) + (in ? 0.0025 : 0.0);
          EXPECT_NEAR(cov(g, ki, kj), expect, 1e-6 * std::fabs(expect))
              << "groups " << ki << ", " << kj;
        }
      }
    }
  }
}

// Two ranges that split group 4 (1.0E3 to 1.0E5 eV) at 1.0E4 eV: each adds
// the standard's variance times the square of the share of the group's
// response that lies inside it, and the two shares make up the whole group.
// Nothing else of the entry moves.
TEST(KelocovExample, AGroupPartlyInsideTheRangeGetsTheShareOfItsResponseInside) {
  ExampleJob base;
  base.run(example::master_lines(), example_deck());
  ASSERT_LE(base.rc, 3) << base.screen;
  const auto base_lib = base.lib();
  const Block* w = find(base_lib, "CO59G   ", 1);
  ASSERT_NE(w, nullptr);

  double share_sum = 0.0;
  for (const auto& [e1, e2] : {std::pair{1.0e3, 1.0e4}, std::pair{1.0e4, 1.0e5}}) {
    SCOPED_TRACE(e1);
    ExampleJob job;
    job.run(with_ratio_to_u235_fission(e1, e2), example_deck());
    const auto lib = job.lib();
    const Block* g = find(lib, "CO59G   ", 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->xs, w->xs);
    const double added = cov(*g, 4, 4) - cov(*w, 4, 4);
    const double share = std::sqrt(std::max(added, 0.0) / 0.0025);
    EXPECT_GT(share, 0.01);
    EXPECT_LT(share, 0.99);
    share_sum += share;
    for (int ki = w->head.ithr; ki <= 7; ++ki) {
      for (int kj = w->head.ithr; kj <= 7; ++kj) {
        if (ki == 4 && kj == 4) continue;
        EXPECT_EQ(cov(*g, ki, kj), cov(*w, ki, kj)) << ki << ", " << kj;
      }
    }
  }
  EXPECT_NEAR(share_sum, 1.0, 1e-4);
}

// ---------------------------------------------------------------------------
// Extreme weighting spectra. A group cross section is the spectrum-weighted
// mean of the fine-group cross sections, and the relative covariances are
// ratios of responses: a flat spectrum gives the same library whatever its
// height, as long as every value the program stores can hold it.

// The example deck with its flat spectrum of ones set to v (per MeV).
std::string deck_with_flat_spectrum(const std::string& v) {
  std::istringstream in(example_deck());
  std::string out, line;
  std::string row;
  for (int i = 0; i < 10; ++i) row += (i ? " " : "") + v;
  while (std::getline(in, line)) out += (line == "1 1 1 1 1 1 1 1 1 1" ? row : line) + "\n";
  return out;
}

// Two reactions of one material: 100 b and 0.01 b at every energy. Under a
// spectrum of 3.4E+38 per MeV the fast groups of 1.0E5 eV hold a group flux
// of 3.4E+37, and the first reaction's response, 3.4E+39, is beyond the
// 32-bit range it is held in.
const char* kTwoFlatReactions = R"(
MAT 2631 26056 55.45
MF3 102 641 100.0
MF3 103 641 0.01
)";

std::string two_reaction_deck(const std::string& v) {
  std::string d =
      "TWO FLAT REACTIONS\n2 3\n2631.102 1.0\n2631.103 1.0\nENLIM\n1.0E-9 1.0 5.0 18.0\nWSP\n* FLAT\n";
  for (int l = 0; l < 64; ++l) {
    for (int i = 0; i < 10; ++i) d += (i ? " " : "") + v;
    d += "\n";
  }
  return d + "END\n";
}

struct ExtremeCase {
  const char* what;
  bool example;       // the example's tape and deck, else the two reactions
  const char* value;  // the flat spectrum per MeV
  int rc;
  int code;           // the code counted once for the case (0: none beyond the example's 32)
  bool same_library;  // the library of the spectrum of ones, to rounding
};

TEST(KeloExtremeWeights, NoValueOutsideTheRealRangeReachesTheLibraryOrTheListing) {
  ExampleJob ones;
  ones.run(example::master_lines(), example_deck());
  ASSERT_EQ(ones.rc, 3) << ones.screen;
  const std::string ones_xsl = ones.xsl_bytes();
  auto limits = [](const std::vector<std::string>& lst) {
    std::vector<std::string> v;
    for (const auto& l : lst)
      if (l.find("% RESPONSE LIMIT LIES BETWEEN") != std::string::npos) v.push_back(l);
    return v;
  };
  const auto ones_limits = limits(ones.listing());
  ASSERT_FALSE(ones_limits.empty());

  const ExtremeCase cases[] = {
      {"1E+35 per MeV", true, "1e35", 3, 0, true},
      {"9.99999E+37 per MeV", true, "9.99999E+37", 3, 0, true},
      {"3.4E+38 per MeV", true, "3.4E+38", 3, 0, true},
      // Beyond the 32-bit range in the deck: the deck reader's input error.
      {"3.5E+38 per MeV", true, "3.5E+38", 4, 45, false},
      // A response beyond the 32-bit range: that request is refused.
      {"a 100 b reaction at 3.4E+38 per MeV", false, "3.4E+38", 3, 31, false},
  };
  for (const ExtremeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleJob job;
    Tape tape;
    if (c.example) {
      tape = example::master_lines();
    } else {
      std::istringstream in(kelomain_test::master_from_text(kTwoFlatReactions));
      for (std::string l; std::getline(in, l);) tape.push_back(l);
    }
    job.run(tape, c.example ? deck_with_flat_spectrum(c.value) : two_reaction_deck(c.value));
    EXPECT_EQ(job.rc, c.rc) << job.screen;
    const auto lst = job.listing();
    for (const auto& l : lst) {
      EXPECT_EQ(l.find("Inf"), std::string::npos) << l;
      EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
    }
    if (c.code != 0) {
      EXPECT_EQ(kelocov_test::count_lines(lst, " ??? " + std::to_string(c.code) + " ???"), 2)
          << "the message and the summary line";
    }
    if (c.rc == 4) continue;  // no library head after a fatal deck error
    const auto lib = job.lib();
    for (const Block& b : lib) {
      for (float x : b.xs) EXPECT_TRUE(std::isfinite(x)) << b.head.name;
      for (const auto& r : b.rows)
        for (float x : r) EXPECT_TRUE(std::isfinite(x)) << b.head.name;
    }
    if (c.same_library) {
      const std::string diff = kelomain_test::compare_libraries(ones_xsl, job.xsl_bytes(), 1e-5);
      EXPECT_TRUE(diff.empty()) << diff;
      // The response limits are where the shares of the response lie.
      EXPECT_EQ(limits(lst), ones_limits);
    }
    if (!c.example) {
      // The refused request has no entry, the other one has its own.
      ASSERT_EQ(lib.size(), 1u);
      EXPECT_EQ(lib[0].head.name, "2631.103");
      EXPECT_EQ(
          kelocov_test::count_lines(
              lst,
              " ??? 31 ??? THE WEIGHTED CROSS SECTION EXCEEDS THE REAL RANGE, MAT = 2631 MT =102"),
          1);
    }
  }
}

}  // namespace
