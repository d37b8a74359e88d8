// Whole KELO runs from typed answers and input files to every output file,
// the console and the return code. Each folder under tests/golden/kelo is a
// case (testsupport/golden.h), with three additions made before the run:
//   master.txt   the text form of a small master library, built as MASTER.DAT
//   lib/         libraries in text form (an old library in update mode)
// and two checks after it:
//   xsl/NAME.txt the expected library NAME in text form, compared with the
//                one written record by record, computed reals within 2E-6
//   blocks/NAME  blocks of records (separated by "...") that the listing
//                NAME must hold in this order
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "libprep/kelo.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/golden.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;
using namespace kelomain_test;

const fs::path kCases = fs::path(GOLDEN_DIR) / "kelo";

void prepare(const fs::path& case_dir, const fs::path& workdir) {
  if (fs::exists(case_dir / "master.txt")) {
    spit(workdir / "MASTER.DAT", master_from_text(slurp(case_dir / "master.txt")));
  }
  testsupport::build_libraries(case_dir / "lib", workdir);
}

class KeloGolden : public ::testing::TestWithParam<fs::path> {};

TEST_P(KeloGolden, RunMatchesEveryExpectedFile) {
  const fs::path case_dir = GetParam();
  golden::Options opt;
  opt.prepare = prepare;
  opt.keep_workdir = true;
  // KELOMAIN_SCREEN_DUMP=1 leaves the console of the run in the working
  // directory (as SCREEN.run), for writing a new case's expectation.
  const bool dump = std::getenv("KELOMAIN_SCREEN_DUMP") != nullptr;
  const golden::Outcome out = golden::run_case(
      case_dir,
      [dump](const io::System& sys) {
        const int rc = kelo::run(sys);
        if (dump) {
          if (auto* s = dynamic_cast<std::ostringstream*>(&sys.screen()))
            spit(sys.workdir() / "SCREEN.run", s->str());
        }
        return rc;
      },
      opt);
  EXPECT_TRUE(out.ok) << "case " << case_dir.filename().string() << ":\n" << out.report;

  if (fs::exists(case_dir / "xsl")) {
    for (const auto& e : fs::directory_iterator(case_dir / "xsl")) {
      const std::string name = e.path().stem().string();  // JOB.XSL.txt -> JOB.XSL
      const fs::path want = out.workdir / ("expected-" + name);
      testsupport::build_xsl_file(e.path(), want);
      ASSERT_TRUE(fs::exists(out.workdir / name)) << name << " was not written";
      EXPECT_EQ(compare_libraries(slurp(want), slurp(out.workdir / name), 2e-6), "")
          << "case " << case_dir.filename().string() << ", library " << name;
    }
  }
  if (fs::exists(case_dir / "blocks")) {
    for (const auto& e : fs::directory_iterator(case_dir / "blocks")) {
      const fs::path got = out.workdir / e.path().filename();
      ASSERT_TRUE(fs::exists(got)) << got << " was not written";
      EXPECT_EQ(check_blocks(slurp(e.path()), slurp(got)), "")
          << "case " << case_dir.filename().string() << ", listing "
          << e.path().filename().string();
    }
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(out.workdir);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeloGolden, ::testing::ValuesIn(golden::case_dirs(kCases)),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           return golden::case_name(info.param);
                         });

TEST(KeloGoldenCases, AreThere) { EXPECT_FALSE(golden::case_dirs(kCases).empty()) << kCases; }

}  // namespace
