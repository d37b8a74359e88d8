// The report records and the result file of the least-squares passes (used
// by solve.cpp; the consistency check shares the matrix print-out).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "adjust/steps.h"
#include "common/layout/layout.h"

namespace io {
class Units;
}

namespace fluxad::report {

// The square root of a variance; a variance that came out below zero by
// rounding counts as zero, so that no standard deviation is undefined.
inline double root(double v) { return v > 0.0 ? std::sqrt(v) : 0.0; }

// The integer part, cut towards zero, of a value shown as an integer.
inline std::int32_t itrunc(double v) {
  if (!std::isfinite(v)) return 0;
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (v >= kMax) return std::numeric_limits<std::int32_t>::max();
  if (v <= -kMax) return -std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// a / b, or 0 where the quotient has no meaning (b zero, or a result that is
// not finite).
inline double ratio(double a, double b) {
  if (b == 0.0) return 0.0;
  const double q = a / b;
  return std::isfinite(q) ? q : 0.0;
}

// One record group per column I of the upper triangle (elements (J, I),
// J = 1 .. I), ten values a line: the failure print-out of a matrix.
template <class Matrix>
void triangle(layout::Sink& out, const Matrix& a, int n) {
  std::vector<double> col;
  for (int i = 1; i <= n; ++i) {
    col.clear();
    for (int j = 1; j <= i; ++j) col.push_back(a(j, i));
    layout::write(out, "(1P,10E12.3)", col);
  }
}

// Everything the flux pass shows: the job's arrays (F0 as the normalisation
// pass left it), the report's units and the pass's results.
struct FluxPass : SolveData {
  io::Units& units;
  SolveWork& sw;
};

// The F0 line and its limits, and the warning when rinf = 0.
void normalisation_lines(io::Units& units, double f0, double f0rel, double rinf);

// The report of a pass whose weighting matrix could not be formed.
void failure(io::Units& units, bool lf0, int nd, const DDMat& vsum, const DDMat& a0m,
             const DDMat& afm, const DDMat& asm_, const DDMat& anl);

// The factor, the linearised chi-square and its degrees of freedom.
void flux_head(const FluxPass& p);

// The rest of the flux pass's report from the activity table on, with the
// result file's detector and spectrum blocks and its end.
void flux_tables(const FluxPass& p);

}  // namespace fluxad::report
