// The fine-group steps on the real master library DOSIM640 with a real
// weighting spectrum, checked against a collapse of the same MF=3 values
// made here independently in 64-bit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "kelogrid_support.h"
#include "testsupport/sand_grid64.h"

namespace {

using kelogrid_test::Job;

const std::filesystem::path kMaster =
    std::filesystem::path(SHARED_DATA_DIR) / "master/DOSIM640.DAT";
const std::filesystem::path kSpectrum =
    std::filesystem::path(SHARED_DATA_DIR) / "spectra/CF252SF.WSP";

// An ENDF-6 number as written on the tape (" 1.234560+5", "-2.5-3", "0.0").
double endf_number(std::string f) {
  std::string s;
  for (char c : f)
    if (c != ' ') s += c;
  if (s.empty()) return 0.0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if ((s[i] == '+' || s[i] == '-') && s[i - 1] != 'E' && s[i - 1] != 'e') {
      s.insert(i, "E");
      break;
    }
  return std::stod(s);
}

struct Section {
  int record = -1;  // line number of the head
  double za = 0.0;
  std::vector<double> e, v;  // the NP pairs
};

// The tape's lines, and its MF=3 sections found by their MAT/MF/MT columns.
struct MasterTape {
  std::vector<std::string> lines;
  explicit MasterTape(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::string l;
    while (std::getline(f, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
  }
  Section mf3(int mat, int mt) const {
    Section s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& l = lines[i];
      if (l.size() < 75) continue;
      if (std::stoi(l.substr(66, 4)) == mat && std::stoi(l.substr(70, 2)) == 3 &&
          std::stoi(l.substr(72, 3)) == mt) {
        s.record = static_cast<int>(i) + 1;
        s.za = endf_number(l.substr(0, 11));
        const int np = std::stoi(lines[i + 1].substr(55, 11));
        for (int k = 0; k < np; ++k) {
          const auto& d = lines[i + 3 + static_cast<std::size_t>(k / 3)];
          const auto c = static_cast<std::size_t>(22 * (k % 3));
          s.e.push_back(endf_number(d.substr(c, 11)));
          s.v.push_back(endf_number(d.substr(c + 11, 11)));
        }
        return s;
      }
    }
    return s;
  }
};

using testsupport::sand_boundaries64;

struct KelogridMaster : ::testing::Test {
  std::unique_ptr<Job> t;
  std::unique_ptr<MasterTape> tape;
  std::vector<double> wsp_mev;  // the spectrum per MeV as read
  std::vector<double> eb;       // boundaries in 64-bit
  std::vector<double> egrp;     // user boundaries in eV, 64-bit

  void SetUp() override {
    if (!std::filesystem::exists(kMaster) || !std::filesystem::exists(kSpectrum))
      GTEST_SKIP() << "the shared data (" << kMaster << ", " << kSpectrum
                   << ") is not here: the master-library checks are skipped";
    t = std::make_unique<Job>("master");
    tape = std::make_unique<MasterTape>(kMaster);
    t->units.open_tape(kelo::kUnitMaster, kMaster.string());
    std::ifstream f(kSpectrum);
    std::string title;
    std::getline(f, title);
    double x;
    while (f >> x) wsp_mev.push_back(x);
    ASSERT_EQ(wsp_mev.size(), 640u);
    for (std::size_t j = 0; j < 640; ++j) t->sd.WSP[j] = static_cast<float>(wsp_mev[j]);
    kelo::WSPGROUP(t->sd);
    eb = sand_boundaries64();
    // A user grid in MeV whose boundaries mostly cut fine groups.
    const double mev[] = {1.0e-10, 1.0e-6, 1.0e-3, 0.1, 0.5,  1.0, 1.55,
                          2.0,     3.33,   5.0,    8.0, 12.0, 20.0};
    t->ug.NG = 12;
    for (int k = 0; k <= 12; ++k) {
      t->ug.EGRP[static_cast<std::size_t>(k)] = static_cast<float>(mev[k]) * 1.0e6f;
      egrp.push_back(static_cast<double>(static_cast<float>(mev[k]) * 1.0e6f));
    }
    kelo::GRPFLUX(t->sd, t->ug);
  }

  // Group cross sections of fine values sig(1..640), made here in 64-bit.
  std::vector<double> collapse(const std::vector<double>& sig) const {
    std::vector<double> out;
    for (int k = 0; k < 12; ++k) {
      double phi = 0.0, r = 0.0;
      for (int j = 0; j < 640; ++j) {
        const double lo =
            std::max(eb[static_cast<std::size_t>(j)], egrp[static_cast<std::size_t>(k)]);
        const double hi =
            std::min(eb[static_cast<std::size_t>(j) + 1], egrp[static_cast<std::size_t>(k) + 1]);
        if (hi <= lo) continue;
        const double w = wsp_mev[static_cast<std::size_t>(j)] * (hi - lo) * 1.0e-6;
        phi += w;
        r += w * sig[static_cast<std::size_t>(j)];
      }
      out.push_back(phi == 0.0 ? 0.0 : r / phi);
    }
    return out;
  }
  // The fine values of a section, zero below its first point.
  static std::vector<double> fine(const Section& s) {
    std::vector<double> sig(640, 0.0);
    const std::size_t first = 641 - s.v.size();
    for (std::size_t i = 0; i + first < 640; ++i) sig[first + i] = s.v[i];
    return sig;
  }
  // The group record of the entry FINDDONE finds.
  std::vector<float> groups(int mode, int idx, int level, int& ithr) {
    auto& sc1 = t->units.seq(kelo::kUnitSc1);
    const int jf = kelo::FINDDONE(sc1, t->rl, mode, idx, level, true);
    EXPECT_GT(jf, 0);
    std::array<float, 640> skip{};
    kelo::read_sc1fine(sc1, skip, jf);
    std::vector<float> sigu(100);
    kelo::read_sc1group(sc1, ithr, sigu, 12);
    sigu.resize(12);
    return sigu;
  }
};

TEST_F(KelogridMaster, GridAgreesWithTheTapeEnergies) {
  const Section s = tape->mf3(7925, 102);
  ASSERT_EQ(s.e.size(), 641u);
  for (std::size_t j = 0; j < 641; ++j)
    ASSERT_NEAR(t->sd.EB[j], s.e[j], 1.2e-7 * s.e[j]) << "EB(" << j + 1 << ")";
}

TEST_F(KelogridMaster, CollapsedCrossSectionsOfRealReactions) {
  struct Reaction {
    const char* name;
    int mat, mt, np, ia;
  };
  const Reaction reactions[] = {
      {"AU197G", 7925, 102, 641, 197},
      {"FE56P", 2631, 103, 172, 56},
      {"AL27A", 1325, 107, 169, 27},
      {"U238F", 9237, 18, 641, 238},
  };
  int idx = 0;
  for (const auto& r : reactions) {
    SCOPED_TRACE(r.name);
    ++idx;
    const Section s = tape->mf3(r.mat, r.mt);
    ASSERT_GT(s.record, 0);
    ASSERT_EQ(static_cast<int>(s.v.size()), r.np);
    t->request(idx, r.name, r.mat, r.mt, {0, 0}, "", {0, 0}, s.record, -1);
    ASSERT_EQ(kelo::DETXS(t->job, 2, idx).value(), 0);
    // Level 0 holds the section's values from its first point on.
    int jf = 0;
    const auto v0 = t->entry(2, idx, 0, jf);
    EXPECT_EQ(jf, 642 - r.np);
    for (int j = jf; j <= 640; ++j)
      ASSERT_EQ(v0[static_cast<std::size_t>(j - 1)],
                static_cast<float>(s.v[static_cast<std::size_t>(j - jf)]))
          << j;
    int ithr = 0;
    const auto sigu = groups(2, idx, 0, ithr);
    const auto expect = collapse(fine(s));
    int first_nonzero = 13;
    for (int k = 11; k >= 0; --k)
      if (expect[static_cast<std::size_t>(k)] != 0.0) first_nonzero = k + 1;
    EXPECT_EQ(ithr, first_nonzero);
    for (std::size_t k = 0; k < 12; ++k) {
      if (expect[k] == 0.0)
        EXPECT_EQ(sigu[k], 0.0f) << "group " << k + 1;
      else
        EXPECT_NEAR(sigu[k], expect[k], 1e-5 * expect[k]) << "group " << k + 1;
    }
    // The heading shows the mass number from the section's ZA.
    bool found = false;
    for (const auto& l : t->listing())
      if (l.rfind(" A:", 0) == 0 && std::stoi(l.substr(3, 61)) == r.ia) found = true;
    EXPECT_TRUE(found);
  }
}

// One group over the whole grid: the spectrum-averaged cross sections of
// the library with the Cf-252 spectrum are known to three digits.
TEST_F(KelogridMaster, SpectrumAveragedCrossSections) {
  t->ug.NG = 1;
  t->ug.EGRP[0] = 1.0e-4f;
  t->ug.EGRP[1] = 2.0e7f;
  kelo::GRPFLUX(t->sd, t->ug);
  struct Reaction {
    const char* name;
    int mat, mt;
    double barn;
  };
  const Reaction reactions[] = {{"AU197G", 7925, 102, 0.074},
                                {"FE56P", 2631, 103, 0.00137},
                                {"AL27A", 1325, 107, 0.00104},
                                {"U238F", 9237, 18, 0.320}};
  int idx = 0;
  for (const auto& r : reactions) {
    SCOPED_TRACE(r.name);
    ++idx;
    t->request(idx, r.name, r.mat, r.mt, {0, 0}, "", {0, 0}, tape->mf3(r.mat, r.mt).record, -1);
    ASSERT_EQ(kelo::DETXS(t->job, 2, idx).value(), 0);
    EXPECT_NEAR(t->ug.SIGU[0], r.barn, 0.01 * r.barn);
  }
}

// A gold foil under a gold cover: levels 0, 1, 2 from the real data,
// checked group by group against the formulas evaluated here in 64-bit.
TEST_F(KelogridMaster, ShieldedGoldUnderGoldCover) {
  const Section au = tape->mf3(7925, 102);
  const Section cover = tape->mf3(7900, 1);
  ASSERT_GT(au.record, 0);
  ASSERT_GT(cover.record, 0);
  const float s_det = 5.9e-4f, s_cov = 2.9e-3f;
  t->request(1, "AU197G", 7925, 102, {s_det, 0.01f}, "AU", {s_cov, 0.05f}, au.record, cover.record);
  ASSERT_EQ(kelo::DETXS(t->job, 1, 1).value(), 0);
  ASSERT_EQ(kelo::DETXS(t->job, 2, 1).value(), 0);
  EXPECT_EQ(t->sc1_records(), 15);
  int jf = 0;
  const auto v2 = t->entry(2, 1, 2, jf);
  EXPECT_EQ(jf, 1);
  std::vector<double> expect(640);
  for (std::size_t j = 0; j < 640; ++j) {
    const double sig = static_cast<float>(au.v[j]);
    const double x = sig * s_det;
    const double self = x == 0.0 ? sig : sig * (-std::expm1(-x)) / x;
    const double tot = static_cast<float>(cover.v[j]);
    const double trans = tot * s_cov > 88.7 ? 0.0 : std::exp(-tot * s_cov);
    expect[j] = self * trans;
    if (expect[j] < 1.0e-38) expect[j] = 0.0;
  }
  for (std::size_t j = 0; j < 640; ++j)
    ASSERT_NEAR(v2[j], expect[j], 2e-6 * expect[j] + 1e-30) << "group " << j + 1;
  int ithr = 0;
  const auto sigu = groups(2, 1, 2, ithr);
  const auto g = collapse(expect);
  for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(sigu[k], g[k], 1e-5 * g[k]) << k + 1;
}

}  // namespace
