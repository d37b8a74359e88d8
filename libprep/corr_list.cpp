// The correlation listing of a request's relative group covariance matrix,
// with the standard deviations in percent, and its two checks: a zero
// standard deviation (the covariance data do not cover a group that has a
// cross section) and a coefficient outside -100 .. +100.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "libprep/mf33_reader.h"
#include "libprep/positions.h"

namespace kelo {

namespace {

// NINT of a coefficient; one that no integer holds is kept far outside the
// accepted range (it prints as asterisks).
std::int32_t coefficient(float v) {
  if (!(std::fabs(v) < 1.0e6f)) return v < 0.0f ? -999999 : 999999;
  return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace

common::ErrorLevel CORRLIST(io::TextUnit& listing, common::ErrorLog& log, const USERGRP& ug,
                            std::int32_t ITHR, std::int32_t NG) {
  common::ErrorLevel IERR;
  ITHR = std::max(ITHR, 1);
  const std::int32_t NN = NG - ITHR + 1;
  const std::string DIM = NN <= 9    ? layout::format1("(\"(\",I1,\"*\",I1,\")    \")", NN, NN)
                          : NN <= 99 ? layout::format1("(\"(\",I2,\"*\",I2,\")  \")", NN, NN)
                                     : layout::format1("(\"(\",I3,\"*\",I3,\")\")", NN, NN);
  layout::write(listing,
                "(/\" XSECTION CORRELATION MATRIX \",A,10X,\"LOWER TRIANGLE\"//\" GROUP  E-LOW   "
                "XSECTION   S.DEV.   100*CORR. COEFF.\"/\"  NO.   (eV)     (barn)     (%)\"//)",
                DIM);

  std::array<float, kMaxGroups> SD{};
  bool zero = false;
  for (std::int32_t K = ITHR; K <= NG; ++K) {
    SD[at(K - 1)] = std::sqrt(std::fabs(ug.GCOV(K, K)));
    if (SD[at(K - 1)] == 0.0f) zero = true;
  }
  if (zero) IERR |= common::ErrorLevel(33);

  bool bad = false;
  std::vector<std::int32_t> C;
  C.reserve(at(std::max(NN, 0)));
  for (std::int32_t I = ITHR; I <= NG; ++I) {
    C.clear();
    const float si = SD[at(I - 1)];
    for (std::int32_t J = ITHR; J <= I; ++J) {
      const float sj = SD[at(J - 1)];
      std::int32_t c = 0;
      if (si != 0.0f && sj != 0.0f) c = coefficient(100.0f * ug.GCOV(I, J) / (si * sj));
      if (c < -100 || c > 100) bad = true;
      C.push_back(c);
    }
    layout::write(listing, "(I4,1P,2E10.3,0P,2P,F8.2,I7,19I4,:/(I39,19I4))", I, ug.EGRP[at(I - 1)],
                  ug.SIGU[at(I - 1)], si, C);
  }

  if (zero) {
    layout::write(listing, "(//\" ERROR IN THE MASTER CROSS SECTION LIBRARY.\")");
    layout::write(listing,
                  "(/\" ??? 33 ??? THE COVARIANCE INFORMATION IN FILE MF=33\",\" DOES NOT COVER "
                  "THE WHOLE ENERGY RANGE OF THE FILE MF=3\"//\" THE 00.00 % STANDARD DEVIATION "
                  "HAS NO MEANING.\")");
    log.ERRREC(33);
  }
  if (bad) {
    layout::write(listing, "(//\" ERROR IN THE MASTER CROSS SECTION LIBRARY.\")");
    layout::write(listing,
                  "(//\" ??? 34 ??? BAD COVARIANCE INFORMATION IN FILE MF=33\"//\" THE "
                  "CORRELATION COEFFICIENTS OUT OF RANGE -100...+100\",\" HAVE NO MEANING.\")");
    log.ERRREC(34);
    IERR |= common::ErrorLevel(34);
  }
  return IERR;
}

}  // namespace kelo
