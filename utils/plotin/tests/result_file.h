// Result files taskname.OUT for PLOTIN's tests, written record by record in
// the adjustment program's result-file layout. This is the one place that
// makes them: when the adjustment program writes real ones, they can take
// the place of these.
//
// A text form for the golden cases (blank-separated; '#' starts a comment):
//   TITLE text            the job title, to the end of the line (72 columns)
//   E e(1) .. e(NG+1)     the group boundaries in MeV
//   INPUT v(1) .. v(NG)   the group fluxes of the INPUT spectrum block
//   NORM-D v(1) .. v(NG)  ... of the NORM-D block
//   OUTPUT v(1) .. v(NG)  ... of the OUTPUT block
//   STD s                 the relative standard deviation of every flux, %
//                         (default 10)
//   DETECTOR name cover activity   one detector (repeatable; cover -- for
//                         none; default one AU197G without cover, 1.0E5)
//   VERSIONONLY           the file holds its version record alone, as after
//                         an adjustment that stopped early
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plotin_test {

struct Detector {
  std::string name;   // up to 8 characters
  std::string cover;  // 2 characters, blanks for none
  double activity = 0.0;
};

struct ResultFile {
  std::string title;
  std::vector<double> energies;  // NG + 1, MeV
  std::vector<double> input, normd, output;
  double std_percent = 10.0;
  std::vector<Detector> detectors;
  bool version_only = false;
};

// Writes the file: the version record of the fixed clock of the golden
// runs, the detector blocks MEAS-D, NORM-D and OUTPUT, the spectrum blocks
// INPUT, NORM-D and OUTPUT, every line ended by CR LF.
void write_result_file(const ResultFile& r, const std::filesystem::path& path);

// The text form above; throws std::runtime_error on a word it does not know.
ResultFile parse_result_text(std::string_view text);

// For every file NAME.txt below dir (subfolders kept): the result file NAME
// at the same place below workdir. A missing dir does nothing.
void build_result_files(const std::filesystem::path& dir, const std::filesystem::path& workdir);

}  // namespace plotin_test
