// Chi-square limits per degree of freedom, the chi-square of a residual
// vector, and the rigorous consistency check of the activities and the
// spectrum at the four stages of the job.
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "adjust/num_report.h"
#include "adjust/num_scratch.h"
#include "adjust/steps.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"

namespace fluxad {

namespace {

// Lower and upper limits of chi-square / n at the tabulated n. The program
// holds them as 32-bit reals (widened where used). The lower value at
// n = 125 breaks the table's rise (0.763 would fit); it is kept as it has
// always been, since the limits of earlier jobs depend on it.
struct ChiRow {
  int n;
  float low;
  float up;
};
constexpr ChiRow CHI2TAB[32] = {
    {2, 0.023f, 3.781f},  {3, 0.068f, 3.184f},   {4, 0.115f, 2.840f},   {5, 0.160f, 2.613f},
    {6, 0.199f, 2.449f},  {7, 0.234f, 2.324f},   {8, 0.265f, 2.225f},   {9, 0.292f, 2.144f},
    {10, 0.317f, 2.076f}, {11, 0.339f, 2.019f},  {12, 0.359f, 1.970f},  {13, 0.377f, 1.926f},
    {14, 0.394f, 1.888f}, {15, 0.410f, 1.854f},  {16, 0.424f, 1.823f},  {17, 0.437f, 1.796f},
    {18, 0.450f, 1.770f}, {19, 0.461f, 1.747f},  {20, 0.472f, 1.726f},  {22, 0.492f, 1.688f},
    {24, 0.510f, 1.656f}, {26, 0.525f, 1.627f},  {28, 0.540f, 1.602f},  {30, 0.553f, 1.580f},
    {35, 0.581f, 1.532f}, {40, 0.605f, 1.495f},  {50, 0.641f, 1.438f},  {60, 0.669f, 1.397f},
    {80, 0.710f, 1.340f}, {100, 0.734f, 1.302f}, {125, 0.736f, 1.269f}, {150, 0.783f, 1.244f},
};

// T(r, i) of the table, r from 1, i = 1 lower, 2 upper.
double T(int r, int i) {
  const ChiRow& row = CHI2TAB[r - 1];
  return static_cast<double>(i == 1 ? row.low : row.up);
}

}  // namespace

void CHI2LIM(int n, ChiLim& lim) {
  if (n <= 1) {
    lim[0] = 0.0;
    lim[1] = 1.0E10;
    return;
  }
  if (n <= 20) {
    lim[0] = T(n - 1, 1);
    lim[1] = T(n - 1, 2);
    return;
  }
  if (n > 150) {
    lim[0] = T(32, 1);
    lim[1] = T(32, 2);
    return;
  }
  int step = 0;
  int r = 0;
  if (n <= 30) {
    step = 2;
    r = n / 2 + 9;
  } else if (n <= 40) {
    step = 5;
    r = n / 5 + 18;
  } else if (n <= 60) {
    step = 10;
    r = n / 10 + 22;
  } else if (n <= 100) {
    step = 20;
    r = n / 20 + 25;
  } else {
    step = 25;
    r = n / 25 + 26;
  }
  const int weight = n - step * (n / step);
  for (int i = 1; i <= 2; ++i) {
    // At a tabulated n the weight is zero: the row itself, and row 32
    // (n = 150) has no row after it to read.
    lim[static_cast<std::size_t>(i - 1)] =
        weight == 0 ? T(r, i) : (T(r + 1, i) - T(r, i)) * weight / step + T(r, i);
  }
}

void PRINTLIM(io::Units& units, double low, double up) {
  layout::write(units.text(unit::kReport),
                "(\" LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:\",F29.3/"
                "\" UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:\",F29.3)",
                low, up);
}

ErrorLevel CHISQN(int n, std::span<const double> d, std::span<double> v, std::span<double> w,
                  std::span<std::int32_t> ipc, std::span<std::int32_t> ipr,
                  std::span<double> rowmax, double& chi2n) {
  ErrorLevel ier = ROWSCALE(v, rowmax, n);
  if (!ier.at_least(20)) ier |= MATINV(v, n, ipc, ipr);
  if (ier.at_least(20)) return ier;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < nn; ++k) w[k] = v[k];
  COLSCALE(w, rowmax, n);
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      sum = sum + w[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) + ix(i)] *
                      d[ix(i)] * d[ix(j)];
    }
  }
  // Order 0 (no reaction at all) has no degree of freedom to divide by.
  chi2n = n > 0 ? sum / n : 0.0;
  return ier;
}

ErrorLevel CONSCHK(io::Units& units, common::ErrorLog& log, const ConsData& in, const DVec& cx,
                   const GVec& phix, ConsWork& work, int ndof, int stage) {
  layout::Sink& out = units.text(unit::kReport);
  const int nd = in.nd;
  const int ng = in.ng;
  const int ndg = in.ndg;
  const DDMat& a0m = in.a0m;
  std::span<double> d(work.d);
  work.shape(nd, ndg);

  for (int i = 1; i <= nd; ++i) {
    const double a = in.ameas[ix(i)];
    if (stage == 1) {
      // A zero activity (refused by the deck reader) has no relative residual.
      d[ix(i)] = a != 0.0 ? (cx[ix(i)] - a) / a : 0.0;
    } else {
      d[ix(i)] = cx[ix(i)] - a;
    }
  }

  double chi2n = 0.0;
  ErrorLevel ier;
  if (stage <= 2) {
    DDMat& v = work.v1;
    for (int i = 1; i <= nd; ++i) {
      for (int j = 1; j <= nd; ++j) {
        v(j, i) = a0m(j, i);
        v(i, j) = v(j, i);
      }
    }
    // Residuals or a chi-square beyond the 64-bit range give no test at
    // all: the check fails as for a singular matrix.
    if (!all_finite(d.first(static_cast<std::size_t>(nd)))) {
      ier = ErrorLevel(21);
    } else {
      ier = CHISQN(nd, d, v.a, work.w.a, work.ipc, work.ipr, work.rowmax, chi2n);
      if (!std::isfinite(chi2n)) ier |= ErrorLevel(21);
    }
    if (ier.at_least(20)) {
      ier |= log.raise(21, out, "(\" ??? 21 ??? CONSISTENCY CHECK FAILED.\")");
      layout::write(out, "(12X,\"THE COVARIANCE MATRIX OF THE MEASURED\",\" ACTIVITIES:\")");
      report::triangle(out, a0m, nd);
      return ier;
    }
  } else {
    JJMat& v = work.v2;
    JJMat& ww = work.w;
    io::SeqUnit& u1 = units.seq(unit::kFcov);
    u1.rewind();
    for (int i = 1; i <= nd; ++i) {
      for (int j = 1; j <= i; ++j) v(j, i) = a0m(j, i);
      for (int j = nd + 1; j <= ndg; ++j) v(j, i) = 0.0;
      for (int j = 1; j <= ndg; ++j) v(i, j) = v(j, i);
    }
    for (int i = nd + 1; i <= ndg; ++i) {
      scratch::read_doubles(u1, std::span<double>(&ww(nd + 1, i), static_cast<std::size_t>(ng)));
      for (int j = nd + 1; j <= ndg; ++j) v(j, i) = ww(j, i);
    }
    for (int i = 1; i <= ndg; ++i) {
      for (int j = 1; j <= i; ++j) ww(j, i) = v(j, i);
    }
    for (int k = 1; k <= ng; ++k) {
      const double p = in.phi[ix(k)];
      // A zero group flux (refused by the deck reader) has no relative
      // residual; it counts as no deviation.
      d[ix(nd + k)] = p != 0.0 ? (phix[ix(k)] - p) / p : 0.0;
    }
    if (!all_finite(d.first(static_cast<std::size_t>(ndg)))) {
      ier = ErrorLevel(21);
    } else {
      ier = CHISQN(ndg, d, v.a, ww.a, work.ipc, work.ipr, work.rowmax, chi2n);
      if (!std::isfinite(chi2n)) ier |= ErrorLevel(21);
    }
    if (ier.at_least(20)) {
      ier |= log.raise(21, out, "(\" ??? 21 ??? CONSISTENCY CHECK FAILED.\")");
      layout::write(out,
                    "(12X,\"THE COVARIANCE MATRIX OF THE MEASURED\","
                    "\" ACTIVITIES AND THE SPECTRUM:\")");
      report::triangle(out, ww, ndg);
      return ier;
    }
  }

  switch (stage) {
    case 1:
      layout::write(out, "(/\" CHI-SQUARE/N BEFORE SCALING:\",F40.3)", chi2n);
      break;
    case 2:
      layout::write(out,
                    "(/\" CHI-SQUARE/N AFTER SCALING, BEFORE\",\" OPTIMAL NORMALIZATION:\",F11.3)",
                    chi2n);
      break;
    case 3:
      layout::write(out, "(/\" CHI-SQUARE/N AFTER NORMALIZATION,\",\" BEFORE ADJUSTMENT:\",F16.3)",
                    chi2n);
      break;
    default:
      layout::write(out, "(/\" CHI-SQUARE/N AFTER ADJUSTMENT:\",F38.3)", chi2n);
      break;
  }
  layout::write(out, "(\" N (DEGREE OF FREEDOM):\",I46)", ndof);
  PRINTLIM(units, in.lim[0], in.lim[1]);
  if (stage == 1) return ier;

  if (in.lim[0] > chi2n) {
    ier |= log.raise(12, out, "(\" ??? 12 ??? WARNING. THE CHI-SQUARE IS TOO LOW!\")");
  }
  if (in.lim[1] < chi2n) {
    ier |= log.raise(13, out, "(\" ??? 13 ??? WARNING. THE CHI-SQUARE IS TOO HIGH!\")");
  }
  return ier;
}

}  // namespace fluxad
