// RESPTAB leaves its inputs alone and replaces an old table only when told.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "testsupport/input_guard.h"
#include "testsupport/result_file.h"
#include "testsupport/xsl_text.h"
#include "utils/resptab/resptab.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(GOLDEN_DIR) / "resptab";

void prepare(const fs::path& case_dir, const fs::path& workdir) {
  testsupport::build_libraries(case_dir / "lib", workdir);
  testsupport::build_results(case_dir / "out", workdir);
}

class ResptabInputs : public ::testing::TestWithParam<fs::path> {};

// The result file and the library, whatever becomes of the run.
TEST_P(ResptabInputs, AreByteIdenticalAfterTheRun) {
  const std::set<std::string> inputs = {"OUT", "XSL"};
  EXPECT_EQ(testsupport::changed_files(GetParam(), resptab::run, prepare,
                                       [&](const std::string& f) {
                                         return inputs.count(testsupport::upper_extension(f)) > 0;
                                       }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ResptabInputs, ::testing::ValuesIn(golden::case_dirs(kCases)),
                         [](const auto& info) { return golden::case_name(info.param); });

// Answer N and a new name (in rsp_typed_name_exists a second N for the typed
// name that exists too): every old file stays as it was.
TEST(ResptabOldOutput, KeptWhenTheAnswerIsNo) {
  const struct {
    const char* name;
    std::set<std::string> kept;
  } cases[] = {{"rsp_new_name", {"JOB.RSP"}}, {"rsp_typed_name_exists", {"JOB.RSP", "OTHER.TXT"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testsupport::changed_files(kCases / c.name, resptab::run, prepare,
                                         [&](const std::string& f) { return c.kept.count(f) > 0; }),
              "");
  }
}

}  // namespace
