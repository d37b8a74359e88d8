// How a run that fails ends, across the programs: the failure's own text is
// the last line on the console, the normal end's "Stop - Program
// terminated." never appears, and the return code tells the caller that the
// job was not done. A shell script that chains the programs tests only the
// return code, so a failure reported with 0 would let it go on with files
// that were never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "adjust/fluxad.h"
#include "common/io/io.h"
#include "testsupport/golden.h"
#include "testsupport/test_files.h"
#include "testsupport/xsl_text.h"
#include "utils/libcards/libcards.h"
#include "utils/plotin/plotin.h"

namespace {

namespace fs = std::filesystem;

// A small library: three groups, one block of kind 0.
constexpr const char* kLibrary =
    "NG 3\n"
    "TITLE A SMALL LIBRARY\n"
    "ELIB 1e-10 0.5 5.0 20.0\n"
    "BLOCK AU197G KIND 0 ITHR 1 DETSIZ 0.0025 0.0 ANISOT 100.0 MAT 7925 MT 102\n"
    "XS 98.5 1.5 0.0625\n";

// A spectrum file: the title and the 640 values.
std::string weighting_file() {
  std::string s = "A FLAT SPECTRUM\r\n";
  for (int i = 0; i < 640; ++i) s += (i % 8 == 7) ? "1.0\r\n" : "1.0 ";
  return s;
}

struct Case {
  const char* what;
  std::function<int(const io::System&)> run;
  bool library;                                            // JOB.XSL from kLibrary
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<std::string> dirs;                           // folders in place of files
  std::vector<std::pair<std::string, std::string>> links;  // name, target
  std::string keyboard;
  std::string last_line;
  int rc;
};

std::string last_line(const std::string& screen) {
  std::istringstream in(screen);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(' ') != std::string::npos) last = line;
  }
  const std::size_t a = last.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : last.substr(a);
}

TEST(FailedRuns, EndWithTheirTextAndACodeThatIsNotZero) {
  // FLUXAD's dialog: the task, the disk report, no input log, the scratch
  // folder, RINF and the consistency check.
  const std::string fluxad_keys = "JOB\nD\nN\n\n1\nY\n";
  const std::string deck_61 = "A JOB TOO LARGE FOR THE ARRAYS\r\n4 61\r\n";
  std::vector<Case> cases = {
      {"FLUXAD: 61 groups, more than the arrays hold",
       fluxad::run,
       true,
       {{"JOB.DAT", deck_61}},
       {},
       {},
       fluxad_keys,
       "ILLEGAL IER CODE",
       6},
      {"FLUXAD: the deck's group count differs from the library's",
       fluxad::run,
       true,
       {{"JOB.DAT", "A JOB OF FIVE GROUPS\r\n1 5\r\n"}},
       {},
       {},
       fluxad_keys,
       "ILLEGAL IER CODE",
       6},

      {"LIBCARDS: no library",
       libcards::run,
       false,
       {},
       {},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.XSL",
       1},
      {"LIBCARDS: the library is a folder",
       libcards::run,
       false,
       {},
       {"JOB.XSL"},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.XSL",
       1},
      {"LIBCARDS: the card file cannot be looked up (a link to itself)",
       libcards::run,
       true,
       {},
       {},
       {{"JOB.XSX", "JOB.XSX"}},
       "JOB\n",
       "DOS INQUIRE ERROR, FILE=taskname.XSX",
       1},
      {"LIBCARDS: the card file is a folder",
       libcards::run,
       true,
       {},
       {"JOB.XSX"},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.XSX",
       1},
      {"LIBCARDS: the card file has no end card",
       libcards::run,
       true,
       {{"JOB.XSX", "TITLE\r\n          3\r\n"}},
       {},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.XSX",
       1},
      {"LIBCARDS: the card file cannot be created",
       libcards::run,
       true,
       {},
       {},
       {{"JOB.XSX", "no-such-folder/JOB.XSX"}},
       "JOB\n",
       "DOS CREATE ERROR, FILE=taskname.XSX",
       1},
      {"PLOTIN: the result file cannot be opened",
       plotin::run,
       false,
       {},
       {"JOB.OUT"},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.OUT",
       1},
      {"PLOTIN: the old plotting input cannot be opened",
       plotin::run,
       false,
       {{"JOB.DAT", "A DECK\r\n"}},
       {"JOB.NDF"},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.NDF STATUS=OLD",
       1},
      {"PLOTIN: the plotting input cannot be created",
       plotin::run,
       false,
       {{"JOB.DAT", "A DECK\r\n"}},
       {},
       {{"JOB.NDF", "no-such-folder/JOB.NDF"}},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.NDF STATUS=NEW",
       1},
      {"PLOTIN: the deck cannot be opened",
       plotin::run,
       false,
       {},
       {"JOB.DAT"},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.DAT",
       1},
      {"PLOTIN: the spectrum file cannot be opened",
       plotin::run,
       false,
       {{"JOB.DAT", "A DECK\r\n"}},
       {"JOB.WSP"},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.WSP",
       1},
      {"PLOTIN: the library cannot be opened",
       plotin::run,
       false,
       {},
       {"JOB.XSL"},
       {},
       "JOB\n",
       "DOS OPEN ERROR, FILE=taskname.XSL",
       1},
      {"PLOTIN: MATZA.DAT announces more entries than the table holds",
       plotin::run,
       false,
       {{"JOB.WSP", weighting_file()}, {"MATZA.DAT", "101\r\n"}},
       {},
       {},
       "JOB\n",
       "MF1 DIMENSION OVERFLOW",
       1},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = testsupport::fresh_dir("run_end");
    if (c.library) testsupport::build_xsl(kLibrary, dir / "JOB.XSL");
    for (const auto& [name, bytes] : c.files) testsupport::spit(dir / name, bytes);
    for (const std::string& name : c.dirs) fs::create_directory(dir / name);
    for (const auto& [name, target] : c.links) fs::create_symlink(target, dir / name);

    std::istringstream keys(c.keyboard);
    std::ostringstream screen;
    const io::System sys(keys, screen, golden::fixed_clock, dir);
    const int rc = c.run(sys);

    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(last_line(screen.str()), c.last_line) << screen.str();
    EXPECT_EQ(screen.str().find("Stop - Program terminated."), std::string::npos);
    fs::remove_all(dir);
  }
}

}  // namespace
