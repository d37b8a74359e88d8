#include "utils/libcards/libcards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/golden.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;

// Whole runs: tests/golden/libcards/<case>/, the library built from
// lib/*.txt. A case's links.txt ("name target" a line) makes symbolic links
// in the working directory, for files that cannot be made in in/.
void make_links(const fs::path& case_dir, const fs::path& workdir) {
  std::ifstream f(case_dir / "links.txt");
  std::string name, target;
  while (f >> name >> target) fs::create_symlink(target, workdir / name);
}

class LibcardsGolden : public ::testing::TestWithParam<fs::path> {};

TEST_P(LibcardsGolden, MatchesExpectedFiles) {
  golden::Options opt;
  opt.prepare = [](const fs::path& case_dir, const fs::path& workdir) {
    testsupport::build_libraries(case_dir / "lib", workdir);
    make_links(case_dir, workdir);
  };
  const golden::Outcome out = golden::run_case(GetParam(), libcards::run, opt);
  EXPECT_TRUE(out.ok) << out.report;
}

INSTANTIATE_TEST_SUITE_P(Cases, LibcardsGolden,
                         ::testing::ValuesIn(golden::case_dirs(fs::path(GOLDEN_DIR) / "libcards")),
                         [](const auto& info) { return golden::case_name(info.param); });

}  // namespace
