// A text form of the user's cross-section library, for test inputs and the
// example job: the binary taskname.XSL is built from it through common/xsl,
// so that no binary file needs to be kept in the repository.
//
// Keywords and values are separated by blanks or line ends; '#' starts a
// comment that runs to the end of the line.
//
//   NG 5
//   TITLE text of the description record, to the end of the line
//   ELIB e(1) ... e(NG+1)
//   BLOCK name KIND k ITHR i [DETSIZ a b] [COVNAM xx|--] [COVTHC a b]
//         [ANISOT x] [MAT m] [MT t]          (defaults: 0, blanks, 0, 100, 0, 0)
//   XS  the NG - ITHR + 1 cross sections of groups ITHR .. NG   (kinds 0, 1)
//   REF name [DETSIZ a b] [COVNAM xx|--] [COVTHC a b] [MAT m] [MT t] [COVFLAG f]
//                                            (kind 2, in place of XS)
//   ROWS the (NG - ITHR + 1)^2 relative covariances, row after row (kinds 1, 2)
//   CORR s(ITHR) .. s(NG) in %, then the lower triangle of a correlation
//        matrix in % (diagonal 100), row after row (row I: columns ITHR .. I):
//        RELCOV(I,J) = s(I) s(J) C(I,J) / 1.0E6, computed in 64 bits and
//        stored as 32-bit reals                               (in place of ROWS)
//   CORREXP s rho   RELCOV(I,J) = (s/100)^2 x rho^|I-J|, s in %, computed in
//        64 bits and stored as 32-bit reals                   (in place of ROWS)
// Damaged libraries for failure tests, applied after all blocks:
//   HEAD4 nblk nxtrec      record 4 rewritten with these values
//   NGTEXT abc             bytes 1 to 3 replaced by these three characters
//   TRUNCATE n             the file cut to n bytes
#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

// Builds the library xsl from its text form; throws std::runtime_error with
// the offending word when the text does not follow the form above.
void build_xsl(std::string_view text, const std::filesystem::path& xsl);
void build_xsl_file(const std::filesystem::path& text_file, const std::filesystem::path& xsl);

// For every file NAME.txt below dir: builds NAME (e.g. lib/JOB.XSL.txt gives
// JOB.XSL) at the same place below workdir. A missing dir does nothing.
void build_libraries(const std::filesystem::path& dir, const std::filesystem::path& workdir);

}  // namespace testsupport
