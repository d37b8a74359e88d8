// LIBCARDS leaves its library alone, whatever becomes of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/input_guard.h"
#include "testsupport/xsl_text.h"
#include "utils/libcards/libcards.h"

namespace {

namespace fs = std::filesystem;

class LibcardsInputs : public ::testing::TestWithParam<fs::path> {};

// changed_files answers with text, and the empty string expected here means that no guarded file
// changed. The filter limits the guard to names whose upper-cased extension is XSL.
TEST_P(LibcardsInputs, AreByteIdenticalAfterTheRun) {
  EXPECT_EQ(testsupport::changed_files(
                GetParam(), libcards::run,
                [](const fs::path& case_dir, const fs::path& workdir) {
                  // A case without a lib folder builds nothing and still runs.
                  testsupport::build_libraries(case_dir / "lib", workdir);
                },
                [](const std::string& f) { return testsupport::upper_extension(f) == "XSL"; }),
            "");
}

// Each case folder becomes a test of its own, named after it.
INSTANTIATE_TEST_SUITE_P(Cases, LibcardsInputs,
                         ::testing::ValuesIn(golden::case_dirs(fs::path(GOLDEN_DIR) / "libcards")),
                         [](const auto& info) { return golden::case_name(info.param); });

}  // namespace
