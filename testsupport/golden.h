// Golden cases: whole runs of a program from typed answers and input files to
// every output file, the console and the return code.
//
// A case is a folder:
//   keyboard.txt   the typed answers, one line each (may be missing: no input)
//   in/            input files, copied into a fresh temporary working directory
//   expected/      every expected output file, compared byte for byte, plus
//                    SCREEN   the console output
//                    rc       the return code (a number)
//                    ABSENT   names (one a line) that must not exist afterwards
//                    IGNORE   names (one a line) that may exist and are not compared
// After the run, every file of the working directory must be an input file,
// an expected file, or listed in IGNORE: a stray scratch file is a failure.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/io/io.h"

namespace golden {

// The clock of every golden run: 7 March 1995, 09:05:00.
io::DateTime fixed_clock();

// The case folders directly below root, sorted by name (folders whose name
// begins with '.' or '_' are skipped).
std::vector<std::filesystem::path> case_dirs(const std::filesystem::path& root);

struct Options {
  // Called after in/ has been copied and before the run, with the case folder
  // and the working directory (e.g. to build binary inputs from a text form).
  std::function<void(const std::filesystem::path& case_dir, const std::filesystem::path& workdir)>
      prepare;
  // Files the preparation made, accepted in the working directory like inputs.
  // Kept when the run passes only if keep_workdir is set.
  bool keep_workdir = false;
};

struct Outcome {
  bool ok = true;
  std::string report;  // what differed, one paragraph per file
  int rc = 0;
  std::filesystem::path workdir;
};

// Runs one case in process: run(io::System(keyboard, screen, fixed clock,
// workdir)) and compares everything the folder expects.
Outcome run_case(const std::filesystem::path& case_dir,
                 const std::function<int(const io::System&)>& run, const Options& opt = {});

// The first line where two byte strings differ, shown with visible line ends;
// empty when they are equal.
std::string first_difference(const std::string& expected, const std::string& actual);

// A name for a test parameter made of the case folder's name.
std::string case_name(const std::filesystem::path& case_dir);

}  // namespace golden
