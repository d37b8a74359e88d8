// FLUXAD asks whether to scratch an old result file or report only when
// there is one. Wherever the answers end, whatever answer is refused, and
// when the run fails at a write, the old taskname.OUT and taskname.LPT stay
// byte for byte as they were; the complete answers replace both with the
// run's own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "adjust/fluxad.h"
#include "common/io/io.h"
#include "testsupport/golden.h"
#include "testsupport/other_user.h"
#include "testsupport/test_files.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;
using testsupport::slurp;
using testsupport::spit;

// The small job: three reactions, five groups.
const fs::path kCase = fs::path(GOLDEN_DIR) / "fluxad" / "small";
const std::string kOldOut = "AN OLD RESULT FILE\r\n";
const std::string kOldLpt = "AN OLD REPORT\r\n";
constexpr const char* kEndOfInput =
    "I/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: END OF INPUT";

// The job's own return code (a warning of the chi-square test: 1).
int golden_rc() { return std::stoi(slurp(kCase / "expected" / "rc")); }

struct Outcome {
  int rc = 0;
  std::string screen;
};

fs::path lay_out(bool old_outputs) {
  const fs::path dir = testsupport::fresh_dir("fluxad_answers");
  fs::copy(kCase / "in", dir, fs::copy_options::recursive);
  testsupport::build_libraries(kCase / "lib", dir);
  if (old_outputs) {
    spit(dir / "JOB.OUT", kOldOut);
    spit(dir / "JOB.LPT", kOldLpt);
  }
  return dir;
}

Outcome run_fluxad(const fs::path& dir, const std::string& keys, long fail_write = 0,
                   const std::string& fail_file = {}) {
  std::istringstream keyboard(keys);
  std::ostringstream screen;
  Outcome r;
  {
    io::System sys(keyboard, screen, golden::fixed_clock, dir, false, io::PrinterMode::File);
    if (fail_write > 0) sys.inject_write_failure(fail_write, fail_file);
    r.rc = fluxad::run(sys);
  }
  r.screen = screen.str();
  return r;
}

std::vector<std::string> strays(const fs::path& dir) {
  std::vector<std::string> s;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".NEW~")) s.push_back(n);
  }
  return s;
}

std::string first_lines(const std::string& keys, int n) {
  std::string s;
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t nl = keys.find('\n', at);
    s += keys.substr(at, nl - at + 1);
    at = nl + 1;
  }
  return s;
}

// Task, scratch the old result file (Y), report on the disk (D), scratch the
// old report (Y), logging (Y), scratch folder, RINF, consistency check.
const std::string kAnswers = "JOB\nY\nD\nY\nY\n\n1\nY\n";

TEST(FluxadAnswers, EndOfAnswersAtEachQuestionKeepsTheOldFiles) {
  const int questions = static_cast<int>(std::count(kAnswers.begin(), kAnswers.end(), '\n'));
  for (int n = 0; n <= questions; ++n) {
    SCOPED_TRACE("answers end after " + std::to_string(n) + " lines");
    const fs::path dir = lay_out(true);
    const Outcome r = run_fluxad(dir, first_lines(kAnswers, n));
    if (n < questions) {
      EXPECT_EQ(r.rc, 1);
      EXPECT_NE(r.screen.find(kEndOfInput), std::string::npos) << r.screen;
      EXPECT_EQ(slurp(dir / "JOB.OUT"), kOldOut);
      EXPECT_EQ(slurp(dir / "JOB.LPT"), kOldLpt);
    } else {
      // Every question answered: the run's files, as the job's golden run
      // (with its own answers and no old files) has them.
      EXPECT_EQ(r.rc, golden_rc()) << r.screen;
      EXPECT_EQ(slurp(dir / "JOB.OUT"), slurp(kCase / "expected" / "JOB.OUT"));
      EXPECT_EQ(slurp(dir / "JOB.LPT"), slurp(kCase / "expected" / "JOB.LPT"));
    }
    EXPECT_EQ(strays(dir), std::vector<std::string>{});
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }
}

// Answers written for a first run without old files, given again: the second
// run reads D as the answer to "scratch the old version", then Y, and runs
// out of answers at the device question. The first run's files stay.
TEST(FluxadAnswers, TheSameAnswerFileTwiceKeepsTheFirstResults) {
  const std::string keys = slurp(kCase / "keyboard.txt");
  const fs::path dir = lay_out(false);
  const Outcome first = run_fluxad(dir, keys);
  ASSERT_EQ(first.rc, golden_rc()) << first.screen;
  const std::string out = slurp(dir / "JOB.OUT");
  const std::string lpt = slurp(dir / "JOB.LPT");
  const Outcome second = run_fluxad(dir, keys);
  EXPECT_EQ(second.rc, 1);
  EXPECT_NE(second.screen.find(kEndOfInput), std::string::npos) << second.screen;
  EXPECT_EQ(slurp(dir / "JOB.OUT"), out);
  EXPECT_EQ(slurp(dir / "JOB.LPT"), lpt);
  EXPECT_EQ(strays(dir), std::vector<std::string>{});
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// A refused answer (the report's new name exists: 52) after the user agreed
// to scratch the old result file, a write that fails during the run, and a
// deck error that ends the run with the result file deleted: the old result
// file is never touched (the deleted one is the new, never the old), and the
// old report only by a run that writes its new one to the end.
TEST(FluxadAnswers, RefusedAnswerFailedWriteOrDeletedResultKeepsTheOldFiles) {
  struct Case {
    const char* what;
    std::string keys;
    const char* deck_of;  // the golden case whose deck replaces the job's, or null
    long fail_write;
    const char* fail_file;
    int rc;
    const char* message;
    bool new_report;  // the run's report replaces the old one
  };
  const std::vector<Case> cases = {
      {"report name refused", "JOB\nY\nD\nN\nJOB.DAT\n", nullptr, 0, "", 5, "??? 52 ???", false},
      {"first result write fails", kAnswers, nullptr, 1, "JOB.OUT", 1,
       "I/O FAILURE ON UNIT 7, FILE JOB.OUT: WRITE FAILED: INJECTED", false},
      {"a late result write fails", kAnswers, nullptr, 4, "JOB.OUT", 1,
       "I/O FAILURE ON UNIT 7, FILE JOB.OUT: WRITE FAILED: INJECTED", false},
      {"a report write fails", kAnswers, nullptr, 40, "JOB.LPT", 1,
       "I/O FAILURE ON UNIT 6, FILE JOB.LPT: WRITE FAILED: INJECTED", false},
      // The golden case's answers, with Y for both old files.
      {"deck error of level 33", "JOB\nY\nD\nY\nN\n\n1\nY\n", "deck_33_illegal_cover", 0, "", 3,
       "Return code 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = lay_out(true);
    if (c.deck_of != nullptr) {
      fs::copy_file(kCase.parent_path() / c.deck_of / "in" / "JOB.DAT", dir / "JOB.DAT",
                    fs::copy_options::overwrite_existing);
    }
    const Outcome r = run_fluxad(dir, c.keys, c.fail_write, c.fail_file);
    EXPECT_EQ(r.rc, c.rc) << r.screen;
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
    EXPECT_EQ(slurp(dir / "JOB.OUT"), kOldOut);
    if (c.new_report) {
      EXPECT_EQ(slurp(dir / "JOB.LPT"),
                slurp(kCase.parent_path() / c.deck_of / "expected" / "JOB.LPT"));
    } else {
      EXPECT_EQ(slurp(dir / "JOB.LPT"), kOldLpt);
    }
    EXPECT_EQ(strays(dir), std::vector<std::string>{});
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }
}

// In a folder that may only be read, the answer Y to "scratch the old
// version" cannot be carried out: the failure comes at once, before the next
// question, and the old result file stays.
TEST(FluxadAnswers, ReadOnlyFolderRefusesTheNewResultFileAtOnce) {
  const fs::path dir = lay_out(true);
  const testsupport::ChildRun c =
      testsupport::run_in_read_only_folder(dir, {}, [&](std::string& screen) {
        const Outcome r = run_fluxad(dir, kAnswers);
        screen = r.screen;
        return r.rc;
      });
  if (!c.ran) GTEST_SKIP() << "no run in a read-only folder: " << c.why;
  EXPECT_EQ(c.rc, 1);
  EXPECT_NE(c.screen.find("I/O FAILURE ON UNIT 7, FILE JOB.OUT: OPEN FAILED: PERMISSION DENIED"),
            std::string::npos)
      << c.screen;
  EXPECT_EQ(c.screen.find("SELECT THE STANDARD OUTPUT"), std::string::npos) << c.screen;
  EXPECT_EQ(slurp(dir / "JOB.OUT"), kOldOut);
  EXPECT_EQ(strays(dir), std::vector<std::string>{});
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
