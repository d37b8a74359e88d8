// Whole FLUXAD runs from typed answers and input files to every output file,
// the console and the return code. Each folder under tests/golden/fluxad is
// one case (see testsupport/golden.h); binary libraries are built from their
// text form in the case's lib/ folder before the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adjust/fluxad.h"
#include "testsupport/golden.h"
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

}  // namespace
