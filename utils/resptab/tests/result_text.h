// A text form of the adjustment program's result file taskname.OUT, for test
// inputs: the file is written from it with the record layouts of the result
// file (version record, the detector blocks MEAS-D, NORM-D, OUTPUT, the
// spectrum blocks INPUT, NORM-D, OUTPUT), so that every case gets a file laid
// out as the adjustment program lays it out. This is the one place that makes
// result files for tests; cases built from real adjustment runs can replace
// its output file for file.
//
// Keywords and values are separated by blanks or line ends; '#' starts a
// comment. Relative standard deviations are fractions (the file shows them
// in per cent); correlations are coefficients, given as the lower triangle
// row after row (row I: columns 1 .. I), the identity when left out.
//
//   TITLE text to the end of the line       the 72-column job title
//   NOT_COMPLETED                           the version record alone (an early end)
//   ND n                                    detectors (default 1)
//   DETID text to the end of the line       one per detector
//   AMEAS, ASTD, ACORR, ACALC, ACADJ, UCALC the detector blocks' values
//   NG n
//   E e(1) .. e(NG+1)
//   SPECTRUM INPUT|NORM-D|OUTPUT            then PHI, STD and CORR of that block
//   REPLACE n text to the end of the line   after writing: record n replaced (damage)
#pragma once

#include <filesystem>
#include <string_view>

namespace resptab_test {

void build_result(std::string_view text, const std::filesystem::path& file);

// For every file NAME.txt in dir: builds NAME in workdir. A missing dir does
// nothing.
void build_results(const std::filesystem::path& dir, const std::filesystem::path& workdir);

}  // namespace resptab_test
