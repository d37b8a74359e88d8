// PLOTIN leaves its inputs alone (deck, weighting spectrum, library, result
// file, MATZA.DAT), whatever becomes of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "testsupport/input_guard.h"
#include "testsupport/result_file.h"
#include "testsupport/text_inputs.h"
#include "testsupport/xsl_text.h"
#include "utils/plotin/plotin.h"

namespace {

namespace fs = std::filesystem;

// The golden runner's preparation: libraries, result files and the setup
// lines (DIR name, LINK name target).
void prepare(const fs::path& case_dir, const fs::path& workdir) {
  testsupport::build_libraries(case_dir / "lib", workdir);
  testsupport::build_results(case_dir / "out", workdir);
  if (!fs::exists(case_dir / "setup.txt")) return;
  std::istringstream setup(testsupport::read_file(case_dir / "setup.txt"));
  std::string line;
  while (std::getline(setup, line)) {
    std::istringstream s(line);
    std::string verb, name, target;
    s >> verb >> name >> target;
    if (verb == "DIR") fs::create_directories(workdir / name);
    if (verb == "LINK") fs::create_symlink(target, workdir / name);
  }
}

class PlotinInputs : public ::testing::TestWithParam<fs::path> {};

TEST_P(PlotinInputs, AreByteIdenticalAfterTheRun) {
  const std::set<std::string> inputs = {"DAT", "WSP", "XSL", "OUT"};
  EXPECT_EQ(testsupport::changed_files(GetParam(), plotin::run, prepare,
                                       [&](const std::string& f) {
                                         return inputs.count(testsupport::upper_extension(f)) > 0;
                                       }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotinInputs,
                         ::testing::ValuesIn(golden::case_dirs(fs::path(GOLDEN_DIR) / "plotin")),
                         [](const auto& info) { return golden::case_name(info.param); });

}  // namespace
