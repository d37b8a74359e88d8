// RESPTAB replaces an old taskname.RSP only with a complete table: the
// answers ending at any question, a result file of another group count
// (nothing written) or a library that breaks off after the heading (an
// input/output failure) leave the old table byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "testsupport/golden.h"
#include "testsupport/result_file.h"
#include "testsupport/test_files.h"
#include "testsupport/xsl_text.h"
#include "utils/resptab/resptab.h"

namespace {

namespace fs = std::filesystem;
using testsupport::slurp;

const fs::path kCases = fs::path(GOLDEN_DIR) / "resptab";
// Task, the disk file (D), two answers that repeat the question, then Y.
const fs::path kReplaced = kCases / "rsp_replaced";

TEST(ResptabAnswers, OldTableStaysUntilANewOneIsComplete) {
  struct Case {
    const char* what;
    fs::path inputs;  // the case whose library and result file are used
    std::string keys;
    int rc;
    bool replaced;
  };
  const std::string all = slurp(kReplaced / "keyboard.txt");
  std::vector<Case> cases;
  std::size_t at = 0;
  while (at < all.size()) {
    cases.push_back({"answers end early", kReplaced, all.substr(0, at), 1, false});
    at = all.find('\n', at) + 1;
  }
  cases.push_back({"every answer", kReplaced, all, 0, true});
  cases.push_back({"result file of other groups", kCases / "group_mismatch", all, 2, false});
  cases.push_back(
      {"library cut after the heading", kCases / "bad_library_cut_in_block", all, 1, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", answers: " + std::to_string(c.keys.size()) + " bytes");
    const fs::path dir = testsupport::fresh_dir("resptab_answers");
    fs::copy_file(kReplaced / "in" / "JOB.RSP", dir / "JOB.RSP");
    const std::string old = slurp(dir / "JOB.RSP");
    testsupport::build_libraries(c.inputs / "lib", dir);
    testsupport::build_results(c.inputs / "out", dir);
    std::istringstream keyboard(c.keys);
    std::ostringstream screen;
    int rc = 0;
    {
      io::System sys(keyboard, screen, golden::fixed_clock, dir, false, io::PrinterMode::File);
      rc = resptab::run(sys);
    }
    EXPECT_EQ(rc, c.rc) << screen.str();
    if (c.replaced) {
      EXPECT_EQ(slurp(dir / "JOB.RSP"), slurp(kReplaced / "expected" / "JOB.RSP"));
    } else {
      EXPECT_EQ(slurp(dir / "JOB.RSP"), old);
    }
    EXPECT_FALSE(fs::exists(dir / "JOB.RSP.NEW~"));
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }
}

}  // namespace
