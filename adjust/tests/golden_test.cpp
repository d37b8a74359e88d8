// Whole FLUXAD runs from typed answers and input files to every output file,
// the console and the return code. Each folder under tests/golden/fluxad is
// one case (see testsupport/golden.h); binary libraries are built from their
// text form in the case's lib/ folder before the run.
#include "testsupport/golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "adjust/fluxad.h"
#include "testsupport/test_files.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(GOLDEN_DIR) / "fluxad";

class FluxadGolden : public ::testing::TestWithParam<fs::path> {};

TEST_P(FluxadGolden, RunMatchesEveryExpectedFile) {
  golden::Options opt;
  opt.prepare = [](const fs::path& case_dir, const fs::path& workdir) {
    testsupport::build_libraries(case_dir / "lib", workdir);
  };
  const golden::Outcome out = golden::run_case(GetParam(), fluxad::run, opt);
  EXPECT_TRUE(out.ok) << "case " << GetParam().filename().string() << ":\n" << out.report;
}

INSTANTIATE_TEST_SUITE_P(Cases, FluxadGolden, ::testing::ValuesIn(golden::case_dirs(kCases)),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           return golden::case_name(info.param);
                         });

TEST(FluxadGoldenCases, AreThere) { EXPECT_FALSE(golden::case_dirs(kCases).empty()) << kCases; }

// The example deck with every measured activity 2.5 times larger: F0 lies far
// from 1. The normalised spectrum F0 x PHI, with F0 independent of PHI, has
// in every group the relative variance of the deck's flux (20 %) plus that of
// F0; the figures are read from the report itself, so the check holds the
// printed F0 uncertainty and the printed OLD* column to that law.
TEST(FluxadNormalisation, UncertaintyOfF0AddsAsARelativeVariance) {
  golden::Options opt;
  opt.keep_workdir = true;
  opt.prepare = [](const fs::path& case_dir, const fs::path& workdir) {
    testsupport::build_libraries(case_dir / "lib", workdir);
  };
  const golden::Outcome out =
      golden::run_case(kCases / "normalisation_far_from_one", fluxad::run, opt);
  const auto lpt = testsupport::crlf_records(testsupport::slurp(out.workdir / "JOB.LPT"));
  const auto res = testsupport::crlf_records(testsupport::slurp(out.workdir / "JOB.OUT"));
  fs::remove_all(out.workdir);

  const std::string f0_head = " OPTIMAL NORMALIZATION FACTOR (F0) =";
  double f0 = 0.0, f0rel = -1.0;
  std::size_t flux_head = 0;
  for (std::size_t i = 0; i < lpt.size(); ++i) {
    if (lpt[i].rfind(f0_head, 0) == 0) {
      f0 = std::atof(lpt[i].substr(f0_head.size(), 33).c_str());
      f0rel = std::atof(lpt[i].substr(f0_head.size() + 35, 6).c_str());
      EXPECT_EQ(lpt[i].substr(f0_head.size() + 28), "2.387 \xF1 15.07 %");
    }
    if (lpt[i] == " GROUP FLUXES") flux_head = i;
  }
  ASSERT_GT(f0, 2.0) << "no F0 line far from 1";
  ASSERT_GT(flux_head, 0u) << "no group-flux table";
  const double want = std::sqrt(20.0 * 20.0 + f0rel * f0rel);
  for (int k = 1; k <= 7; ++k) {
    const std::string& row = lpt[flux_head + 3 + static_cast<std::size_t>(k)];
    SCOPED_TRACE(row);
    ASSERT_GE(row.size(), 75u);
    const double old_std = std::atof(row.substr(70, 5).c_str());
    // Both printed to two decimals: the difference stays within 0.01.
    EXPECT_NEAR(old_std, want, 0.01);
    EXPECT_EQ(row.substr(70, 5), "25.04");
  }
  // The result file's NORM-D spectrum block carries the same deviations.
  std::size_t normd = 0;
  for (std::size_t i = 0; i + 1 < res.size(); ++i) {
    if (res[i].size() > 73 && res[i].substr(73) == "NORM-D" && res[i + 1] == "  7") normd = i;
  }
  ASSERT_GT(normd, 0u);
  ASSERT_EQ(res[normd + 4], "STD");
  std::string all;
  for (int k = 0; k < 7; ++k) all += "      25.04";
  EXPECT_EQ(res[normd + 5], all);
}

}  // namespace
