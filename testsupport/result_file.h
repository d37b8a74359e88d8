// The adjustment program's result file taskname.OUT for test inputs, and its
// text form: the file is written through the platform's text unit with the
// record layouts of the result file (the version record at the golden runs'
// clock, the detector blocks MEAS-D, NORM-D, OUTPUT, the spectrum blocks
// INPUT, NORM-D, OUTPUT, every record ended by CR LF), so that every case
// gets a file laid out as the adjustment program lays it out. This is the one
// place that makes result files for tests; cases built from real adjustment
// runs can replace its output file for file.
//
// Keywords and values are separated by blanks or line ends; '#' starts a
// comment. Relative standard deviations are fractions (the file shows them
// in per cent). Correlations are coefficients, given as the lower triangle
// row after row (row I: columns 1 .. I), or as "ALL r" for r between any two
// and 1 on the diagonal; the identity when left out. A list given short is
// filled up with its default.
//
//   TITLE text to the end of the line       the 72-column job title
//   NOT_COMPLETED                           the version record alone, as
//                                           after an adjustment that stopped early
//   ND n                                    detectors (default 1)
//   DETID text to the end of the line       one per detector, 60 columns
//                                           (default DET1, DET2, ...)
//   AMEAS, ACALC, ACADJ                     the detector blocks' activities (1.0)
//   ASTD, UCALC                             their deviations (0.05)
//   ACORR                                   the measured activities' correlations
//   NG n                                    groups (default: one less than the
//                                           E values given)
//   E e(1) .. e(NG+1)                       the group boundaries in MeV (1.0)
//   SPECTRUM INPUT|NORM-D|OUTPUT            then PHI (1.0), STD (0.1) and CORR
//                                           of that block; all three are needed
//   REPLACE n text to the end of the line   after writing: record n replaced (damage)
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// The correlations of n quantities.
struct Correlation {
  std::vector<double> lower;  // row after row; empty: `others` off the diagonal
  double others = 0.0;
};

struct ResultSpectrum {
  std::vector<float> phi, std;
  Correlation corr;
};

struct ResultFile {
  std::string title;
  bool completed = true;
  int nd = 1;
  std::vector<std::string> detid;
  std::vector<float> ameas, astd, acalc, acadj, ucalc;
  Correlation acorr;
  std::optional<int> ng;
  std::vector<float> e;
  std::map<std::string, ResultSpectrum> spec;  // by block: INPUT, NORM-D, OUTPUT
  std::vector<std::pair<int, std::string>> replace;
};

// The text form above; throws std::runtime_error on a word it does not take.
ResultFile parse_result_text(std::string_view text);

// Writes the file (and applies REPLACE); throws std::runtime_error when a
// spectrum block is missing.
void write_result_file(const ResultFile& r, const std::filesystem::path& file);

// parse_result_text, then write_result_file.
void build_result(std::string_view text, const std::filesystem::path& file);

// For every file NAME.txt below dir (subfolders kept): the result file NAME at
// the same place below workdir. A missing dir does nothing.
void build_results(const std::filesystem::path& dir, const std::filesystem::path& workdir);

}  // namespace testsupport
