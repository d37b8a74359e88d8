// Answers from a file lose nothing: KELO asks what to do with an existing
// library only when there is one, so an answer file written for a first run
// is read one question out of step by the second. Whatever the answers, and
// wherever they end, an old library and an old listing stay byte for byte as
// they were until the run writes their replacements; a run that ends before
// its first library write leaves no library file at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "libprep/kelo.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/golden.h"
#include "testsupport/other_user.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;
using kelomain_test::fresh_dir;
using kelomain_test::master_from_text;
using kelomain_test::slurp;
using kelomain_test::spit;

// A new library of one request (AL27P, refused for want of cross sections:
// return code 3) over an old library of other groups.
const fs::path kCase = fs::path(GOLDEN_DIR) / "kelo" / "delete_old_library";
const std::string kOldListing = "THE LISTING OF AN EARLIER RUN\r\n";

struct Outcome {
  int rc = 0;
  std::string screen;
};

// A working folder with the job's inputs, the old library and (when asked)
// an old listing.
fs::path lay_out(const std::string& tag, bool old_library, bool old_listing) {
  const fs::path dir = fresh_dir(tag);
  fs::copy(kCase / "in", dir, fs::copy_options::recursive);
  spit(dir / "MASTER.DAT", master_from_text(slurp(kCase / "master.txt")));
  if (old_library) testsupport::build_libraries(kCase / "lib", dir);
  if (old_listing) spit(dir / "JOB.PRN", kOldListing);
  return dir;
}

Outcome run_kelo(const fs::path& dir, const std::string& keys) {
  std::istringstream keyboard(keys);
  std::ostringstream screen;
  Outcome r;
  {
    io::System sys(keyboard, screen, golden::fixed_clock, dir, false, io::PrinterMode::File);
    r.rc = kelo::run(sys);
  }
  r.screen = screen.str();
  return r;
}

// Files a run left that are none of the job's: a new file that never took
// its name.
std::vector<std::string> strays(const fs::path& dir) {
  std::vector<std::string> s;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 5 && n.ends_with(".NEW~")) s.push_back(n);
  }
  return s;
}

std::string lines_before(const std::string& keys, int n) {
  std::string s;
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t nl = keys.find('\n', at);
    s += keys.substr(at, nl - at + 1);
    at = nl + 1;
  }
  return s;
}

constexpr const char* kEndOfInput =
    "I/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: END OF INPUT";

TEST(KeloAnswers, TheSameAnswerFileTwiceKeepsTheFirstLibrary) {
  // Written for a run without a library: no library question, the listing
  // on the disk (D), no debugging output (N), scratch files here.
  const std::string keys = "MASTER\nJOB\nD\nN\n\n";
  const fs::path dir = lay_out("answers_twice", false, false);
  const Outcome first = run_kelo(dir, keys);
  ASSERT_EQ(first.rc, 3) << first.screen;
  const std::string library = slurp(dir / "JOB.XSL");
  const std::string listing = slurp(dir / "JOB.PRN");
  ASSERT_GE(library.size(), 4u * 54u);

  // The second run takes D for the library question, N for the listing
  // question (asked again), then the empty line, and runs out of answers.
  const Outcome second = run_kelo(dir, keys);
  EXPECT_EQ(second.rc, 1);
  EXPECT_NE(second.screen.find(kEndOfInput), std::string::npos) << second.screen;
  EXPECT_EQ(slurp(dir / "JOB.XSL"), library);
  EXPECT_EQ(slurp(dir / "JOB.PRN"), listing);
  EXPECT_EQ(strays(dir), std::vector<std::string>{});
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// End of the answers at every question, with an old library and an old
// listing present: both byte for byte as they were, nothing left beside
// them. The complete answers replace both (so each question is reached).
TEST(KeloAnswers, EndOfAnswersAtEachQuestionKeepsTheOldFiles) {
  struct Script {
    const char* what;
    std::string keys;  // the complete answers, one question a line
    int complete_rc;   // the run with every answer
  };
  const std::vector<Script> scripts = {
      // master, task, library D, listing D, debugging N, old listing D, scratch
      {"delete the old library", "MASTER\nJOB\nD\nD\nN\nD\n\n", 3},
      // master, task, library N and a new name, listing D, debugging Y, old
      // listing N and a new name, scratch
      {"new names", "MASTER\nJOB\nN\nNEW.XSL\nD\nY\nN\nNEW.PRN\n\n", 3},
  };
  for (const Script& sc : scripts) {
    const int questions = static_cast<int>(std::count(sc.keys.begin(), sc.keys.end(), '\n'));
    for (int n = 0; n <= questions; ++n) {
      SCOPED_TRACE(std::string(sc.what) + ", answers end after " + std::to_string(n) + " lines");
      const fs::path dir = lay_out("answers_end", true, true);
      const std::string old_library = slurp(dir / "JOB.XSL");
      const Outcome r = run_kelo(dir, lines_before(sc.keys, n));
      if (n < questions) {
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.screen.find(kEndOfInput), std::string::npos) << r.screen;
        EXPECT_EQ(slurp(dir / "JOB.XSL"), old_library);
        EXPECT_EQ(slurp(dir / "JOB.PRN"), kOldListing);
        EXPECT_FALSE(fs::exists(dir / "NEW.XSL"));
        EXPECT_FALSE(fs::exists(dir / "NEW.PRN"));
      } else {
        EXPECT_EQ(r.rc, sc.complete_rc) << r.screen;
        const bool renamed = std::string(sc.what) == "new names";
        EXPECT_NE(slurp(dir / (renamed ? "NEW.XSL" : "JOB.XSL")), old_library);
        EXPECT_NE(slurp(dir / (renamed ? "NEW.PRN" : "JOB.PRN")), kOldListing);
        if (renamed) {
          EXPECT_EQ(slurp(dir / "JOB.XSL"), old_library);
          EXPECT_EQ(slurp(dir / "JOB.PRN"), kOldListing);
        }
      }
      EXPECT_EQ(strays(dir), std::vector<std::string>{});
      if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
  }
}

// A run that ends before the library's first write: the dialog refuses a
// name, or the deck's head cannot be read (45), or the deck holds a fatal
// error (the job stops before the library head). An old library stays as it
// was; without one, no library file is made (none of 0 bytes, none without
// its head).
TEST(KeloAnswers, RunEndingBeforeTheFirstLibraryWriteLeavesNoLibrary) {
  struct Case {
    const char* what;
    std::string keys;
    std::string deck;  // replaces JOB.DAT when not empty
    int rc;
    const char* message;  // on the console or in the listing
  };
  const std::vector<Case> cases = {
      {"new name that exists", "MASTER\nJOB\nN\nJOB.WSP\n", "", 4, "??? 42 ??? SORRY."},
      {"deck without its size record", "MASTER\nJOB\nD\nD\nN\n\n", "TITLE ONLY\n", 4,
       "??? 45 ??? DOS ERROR READING THE USER'S INPUT"},
      {"deck with a keyword error", "MASTER\nJOB\nD\nD\nN\n\n",
       "A DECK WITH A KEYWORD ERROR\n1 4\nAL27P 1.0E-10\nENLIM\n1.0E-10 1.0E-6 1.0 19.8 "
       "20.0\nXYZ\n",
       2, "??? 23 ??? KEYWORD ERROR: XYZ"},
  };
  for (const Case& c : cases) {
    for (bool old_library : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (old_library ? ", old library" : ", no library"));
      // Without a library the dialog asks no library question: drop the D.
      std::string keys = c.keys;
      if (!old_library) {
        if (keys.rfind("MASTER\nJOB\nD\n", 0) == 0) {
          keys.erase(11, 2);
        } else {
          continue;  // a library question only an existing library gets
        }
      }
      const fs::path dir = lay_out("answers_before_write", old_library, false);
      if (!c.deck.empty()) spit(dir / "JOB.DAT", c.deck);
      const std::string old = old_library ? slurp(dir / "JOB.XSL") : "";
      const Outcome r = run_kelo(dir, keys);
      EXPECT_EQ(r.rc, c.rc) << r.screen;
      const std::string told =
          r.screen + (fs::exists(dir / "JOB.PRN") ? slurp(dir / "JOB.PRN") : "");
      EXPECT_NE(told.find(c.message), std::string::npos) << told;
      if (old_library) {
        EXPECT_EQ(slurp(dir / "JOB.XSL"), old);
      } else {
        EXPECT_FALSE(fs::exists(dir / "JOB.XSL"));
      }
      EXPECT_EQ(strays(dir), std::vector<std::string>{});
      if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
  }
}

// In a folder that may only be read, answer D cannot be carried out: the new
// library cannot be made beside the old one. The dialog says so at once, with
// its failure 44 before the next question, and the old library stays.
TEST(KeloAnswers, ReadOnlyFolderRefusesTheNewLibraryAtOnce) {
  const fs::path dir = lay_out("answers_read_only", true, false);
  // A first run under another library name builds the master library's
  // directory, so that the library is the only new file the job needs here.
  ASSERT_EQ(run_kelo(dir, "MASTER\nJOB\nN\nOTHER.XSL\nS\n\n").rc, 3);
  ASSERT_TRUE(fs::exists(dir / "MASTER.DIR"));
  const fs::path scratch = dir.string() + "_scratch";
  fs::create_directories(scratch);
  const std::string old = slurp(dir / "JOB.XSL");
  const testsupport::ChildRun c =
      testsupport::run_in_read_only_folder(dir, {scratch}, [&](std::string& screen) {
        const Outcome r = run_kelo(dir, "MASTER\nJOB\nD\nS\n" + scratch.string() + "/\n");
        screen = r.screen;
        return r.rc;
      });
  if (!c.ran) GTEST_SKIP() << "no run in a read-only folder: " << c.why;
  EXPECT_EQ(c.rc, 4) << c.screen;
  EXPECT_NE(c.screen.find("??? 44 ???   FATAL DOS ERROR PROCESSING THE FILE: JOB.XSL"),
            std::string::npos)
      << c.screen;
  EXPECT_EQ(c.screen.find("SELECT THE STANDARD OUTPUT"), std::string::npos) << c.screen;
  EXPECT_EQ(c.screen.find("NUMBER OF THE USER'S ENERGY GROUPS"), std::string::npos) << c.screen;
  EXPECT_EQ(slurp(dir / "JOB.XSL"), old);
  EXPECT_EQ(strays(dir), std::vector<std::string>{});
  if (!::testing::Test::HasFailure()) {
    fs::remove_all(dir);
    fs::remove_all(scratch);
  }
}

}  // namespace
