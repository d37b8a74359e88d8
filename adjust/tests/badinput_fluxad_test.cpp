// FLUXAD leaves its inputs alone and replaces an old output only when told.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "adjust/fluxad.h"
#include "testsupport/input_guard.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(GOLDEN_DIR) / "fluxad";

void prepare(const fs::path& case_dir, const fs::path& workdir) {
  testsupport::build_libraries(case_dir / "lib", workdir);
}

class FluxadInputs : public ::testing::TestWithParam<fs::path> {};

// The deck and the library, whatever becomes of the run.
TEST_P(FluxadInputs, AreByteIdenticalAfterTheRun) {
  const std::set<std::string> inputs = {"DAT", "XSL"};
  EXPECT_EQ(testsupport::changed_files(GetParam(), fluxad::run, prepare,
                                       [&](const std::string& f) {
                                         return inputs.count(testsupport::upper_extension(f)) > 0;
                                       }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Cases, FluxadInputs, ::testing::ValuesIn(golden::case_dirs(kCases)),
                         [](const auto& info) { return golden::case_name(info.param); });

// Answer N to "scratch the old version" and a new name: the old result file
// stays as it was, whether the new file is written or cannot be opened.
TEST(FluxadOldOutput, KeptWhenTheAnswerIsNo) {
  for (const char* c : {"dialog_newname", "io_result_unwritable"}) {
    SCOPED_TRACE(c);
    const std::string old_file = std::string(c) == "dialog_newname" ? "TASK2.OUT" : "JOB.OUT";
    EXPECT_EQ(testsupport::changed_files(kCases / c, fluxad::run, prepare,
                                         [&](const std::string& f) { return f == old_file; }),
              "");
  }
}

}  // namespace
