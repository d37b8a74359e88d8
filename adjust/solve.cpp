// The generalised least-squares solution: the normalisation pass finds the
// optimal normalisation factor F0 of the input spectrum, the flux pass the
// adjusted spectrum and its covariance. The relative flux covariance is
// streamed row by row from scratch unit 1 and the adjusted one to unit 2,
// so that no more than one NG by NG matrix is ever held.
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "adjust/num_report.h"
#include "adjust/num_scratch.h"
#include "adjust/steps.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/text.h"

namespace fluxad {

namespace {

float read_code(io::SeqUnit& u) {
  float code = 0.0f;
  scratch::read_floats(u, std::span<float>(&code, 1));
  return code;
}

// The stop for a reaction whose calculated activity, or a quantity formed
// from it, cannot be represented: the message of a meaningless calculated
// activity, naming the reaction, and code 39.
ErrorLevel meaningless(io::Units& units, common::ErrorLog& log, int i, const DetIds& detid,
                       const DVec& acalc) {
  return log.raise(39, units.text(unit::kReport),
                   "(/I3,3X,A,1P,E13.4/\" ??? 39 ??? MEANINGLESS CALCULATED ACTIVITY!\")", i,
                   common::pad(detid[ix(i)], 60), acalc[ix(i)]);
}

// One least-squares pass: the job's arrays and the pass's own storage. The
// common part forms the activity covariance and its inverse, the weighting
// matrix; the normalisation pass or the flux pass then uses it.
struct Pass : report::FluxPass {
  common::ErrorLog& log;
  bool lf0;

  std::size_t ngs() const { return static_cast<std::size_t>(ng); }
  std::size_t nn() const { return static_cast<std::size_t>(nd) * static_cast<std::size_t>(nd); }
  double& P(int i, int k) { return partact(i, k); }
  double& SCF(int i, int k) { return sw.scf(i, k); }
  double W(int i, int j) const { return sw.wmat(i, j); }

  // The end of a pass whose weighting matrix, or what it weighs, cannot be
  // formed: the failure report with the matrices as they stand, code 21.
  ErrorLevel fail() {
    report::failure(units, lf0, nd, sw.vsum, a0m, sw.afm, sw.asm_, sw.anl);
    log.ERRREC(21);
    return ErrorLevel(21);
  }

  ErrorLevel common_part();
  ErrorLevel activity_covariance();
  ErrorLevel weighting_matrix();
  ErrorLevel normalisation();
  ErrorLevel flux();
};

// Both passes: the residuals, the three contributions to the covariance of
// the calculated activities and their sum VSUM, then its inverse WMAT.
ErrorLevel Pass::common_part() {
  const ErrorLevel ier = activity_covariance();
  if (ier.at_least(20)) return ier;
  return weighting_matrix();
}

// The residuals, AFM, ASM, ANL and VSUM.
ErrorLevel Pass::activity_covariance() {
  io::SeqUnit& u1 = units.seq(unit::kFcov);
  io::SeqUnit& u2 = units.seq(unit::kFcovAdj);
  io::SeqUnit& u9 = units.seq(unit::kXsCov);
  std::span<double> c = std::span<double>(sw.c).first(ngs());
  std::span<float> x = std::span<float>(sw.x).first(ngs());
  sw.shape(nd, ng);
  u1.rewind();
  u2.rewind();
  u9.rewind();
  for (int i = 1; i <= nd; ++i) sw.resid[ix(i)] = ameas[ix(i)] - acalc[ix(i)];
  sw.scf.fill(0.0);

  sw.phitot = 0.0;
  sw.vartot = 0.0;
  for (int k = 1; k <= ng; ++k) {
    sw.phitot = sw.phitot + phi[ix(k)];
    scratch::read_doubles(u1, c);
    for (int l = 1; l <= ng; ++l) sw.vartot = sw.vartot + c[ix(l)] * phi[ix(k)] * phi[ix(l)];
    sw.fstdin[ix(k)] = report::root(c[ix(k)]);
    for (int i = 1; i <= nd; ++i) {
      for (int l = 1; l <= ng; ++l) SCF(i, k) = SCF(i, k) + P(i, l) * c[ix(l)];
    }
  }

  for (int i = 1; i <= nd; ++i) {
    for (int j = i; j <= nd; ++j) {
      double s = 0.0;
      for (int l = 1; l <= ng; ++l) s = s + P(i, l) * SCF(j, l);
      sw.afm(i, j) = s;
      sw.afm(j, i) = s;
    }
  }

  // Cross-section contribution: one code per reaction pair, the covariance
  // rows after a 1.0.
  u9.rewind();
  for (int i = 1; i <= nd; ++i) {
    for (int j = i; j <= nd; ++j) {
      double& a = sw.asm_(i, j);
      a = 0.0;
      if (read_code(u9) == 1.0f) {
        for (int m = 1; m <= ng; ++m) {
          scratch::read_floats(u9, x);
          double t = 0.0;
          for (int l = 1; l <= ng; ++l) t = t + P(j, l) * static_cast<double>(x[ix(l)]);
          a = a + P(i, m) * t;
        }
      }
      sw.asm_(j, i) = a;
    }
  }

  // Nonlinear contribution: the products of the flux and the cross-section
  // covariances, element by element.
  u9.rewind();
  for (int i = 1; i <= nd; ++i) {
    for (int j = i; j <= nd; ++j) {
      double& a = sw.anl(i, j);
      a = 0.0;
      if (read_code(u9) == 1.0f) {
        u1.rewind();
        for (int m = 1; m <= ng; ++m) {
          scratch::read_doubles(u1, c);
          scratch::read_floats(u9, x);
          for (int l = 1; l <= ng; ++l) {
            a = a + P(i, m) * P(j, l) * c[ix(l)] * static_cast<double>(x[ix(l)]);
          }
        }
      }
      sw.anl(j, i) = a;
    }
  }

  for (int i = 1; i <= nd; ++i) {
    for (int j = i; j <= nd; ++j) {
      sw.vsum(i, j) = ((a0m(i, j) + sw.afm(i, j)) + sw.asm_(i, j)) + sw.anl(i, j);
      sw.vsum(j, i) = sw.vsum(i, j);
    }
  }

  // A covariance of the calculated activities beyond the 64-bit range (a
  // spectrum or cross sections too large to be squared) has no meaning: the
  // first reaction whose row is affected is named, and the pass ends before
  // anything is changed or printed.
  for (int i = 1; i <= nd; ++i) {
    bool finite = std::isfinite(sw.phitot) && std::isfinite(sw.vartot);
    for (int j = 1; j <= nd; ++j) {
      finite = finite && std::isfinite(sw.vsum(i, j)) && std::isfinite(sw.afm(i, j)) &&
               std::isfinite(sw.asm_(i, j)) && std::isfinite(sw.anl(i, j));
    }
    for (int k = 1; k <= ng; ++k) finite = finite && std::isfinite(SCF(i, k));
    if (!finite) return meaningless(units, log, i, detid, acalc);
  }
  return ErrorLevel();
}

// WMAT, the inverse of VSUM, by the row-scaled inversion.
ErrorLevel Pass::weighting_matrix() {
  const std::size_t nn = this->nn();
  for (std::size_t k = 0; k < nn; ++k) sw.inv.a[k] = sw.vsum.a[k];
  ErrorLevel ier2 = ROWSCALE(sw.inv.a, sw.rowmax, nd);
  if (!ier2.at_least(20)) ier2 |= MATINV(sw.inv.a, nd, sw.ipc, sw.ipr);
  if (ier2.at_least(20)) return fail() | ier2;
  for (std::size_t k = 0; k < nn; ++k) sw.wmat.a[k] = sw.inv.a[k];
  COLSCALE(sw.wmat.a, sw.rowmax, nd);
  // An inverse beyond the 64-bit range is no weighting matrix either.
  if (!all_finite(std::span<const double>(sw.wmat.a).first(nn))) return fail();
  return ErrorLevel();
}

// The normalisation pass: F0 and its variance, the normalised spectrum and
// activities, and the relative variance of F0 added to the flux covariance.
ErrorLevel Pass::normalisation() {
  io::SeqUnit& u1 = units.seq(unit::kFcov);
  const std::size_t ngs = this->ngs();
  double cwc = 0.0;
  double cwm = 0.0;
  for (int i = 1; i <= nd; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nd; ++j) s = s + W(i, j) * acalc[ix(j)];
    sw.wc[ix(i)] = s;
  }
  for (int i = 1; i <= nd; ++i) cwc = cwc + sw.wc[ix(i)] * acalc[ix(i)];
  for (int i = 1; i <= nd; ++i) cwm = cwm + sw.wc[ix(i)] * ameas[ix(i)];
  // Without a weighted norm of the calculated activities, or with a
  // factor of zero, there is no normalisation to apply: the pass ends as
  // when the weighting matrix cannot be formed, before anything changes.
  if (cwc == 0.0 || !std::isfinite(cwc)) return fail();
  const double f = cwm / cwc;
  if (f == 0.0 || !std::isfinite(f)) return fail();
  for (int i = 1; i <= nd; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nd; ++j) s = s + W(i, j) * ameas[ix(j)];
    sw.g[ix(i)] = s - 2.0 * f * sw.wc[ix(i)];
  }
  double sa = 0.0;
  for (int i = 1; i <= nd; ++i) {
    for (int j = 1; j <= nd; ++j) sa = sa + a0m(i, j) * sw.wc[ix(i)] * sw.wc[ix(j)];
  }
  // VCALC = AFM + ASM + ANL; VSUM is kept as formed until the pass is sure
  // to succeed, for the failure print-out.
  auto vcalc = [&](int i, int j) { return (sw.afm(i, j) + sw.asm_(i, j)) + sw.anl(i, j); };
  double sc = 0.0;
  for (int i = 1; i <= nd; ++i) {
    for (int j = 1; j <= nd; ++j) sc = sc + vcalc(i, j) * sw.g[ix(i)] * sw.g[ix(j)];
  }
  const double varf0 = (sa + sc) / cwc / cwc;
  if (!std::isfinite(varf0)) return fail();  // the same when its variance overflows
  // The same when the normalised quantities or the relative variance that
  // the flux covariance receives would leave the 64-bit range.
  {
    bool finite = std::isfinite(varf0 / (f * f)) &&
                  std::isfinite(std::sqrt(std::fabs(varf0)) / f) && std::isfinite(fscale * f);
    for (int i = 1; i <= nd; ++i) {
      finite = finite && std::isfinite(f * acalc[ix(i)]);
      for (int k = 1; k <= ng; ++k) finite = finite && std::isfinite(f * P(i, k));
    }
    for (int k = 1; k <= ng; ++k) finite = finite && std::isfinite(f * phi[ix(k)]);
    if (!finite) return fail();
  }
  f0 = f;
  sw.varf0 = varf0;
  for (int i = 1; i <= nd; ++i) {
    for (int j = 1; j <= nd; ++j) sw.vsum(i, j) = vcalc(i, j);
  }
  sw.f0rel = report::root(sw.varf0) / f0;
  report::normalisation_lines(units, f0, sw.f0rel, rinf);
  if (rinf == 0.0) sw.varf0 = 0.0;

  for (int i = 1; i <= nd; ++i) acalc[ix(i)] = f0 * acalc[ix(i)];
  for (int i = 1; i <= nd; ++i) {
    for (int k = 1; k <= ng; ++k) P(i, k) = f0 * P(i, k);
  }
  for (int k = 1; k <= ng; ++k) phi[ix(k)] = f0 * phi[ix(k)];

  // The normalised spectrum is F0 x PHI with F0 independent of PHI, so its
  // relative covariance is FCOV + (relative variance of F0) in every
  // element: VARF0 / F0^2, not the absolute VARF0, which would weigh the
  // normalisation by F0^2 (the two agree only at F0 = 1).
  const double relvarf0 = sw.varf0 / (f0 * f0);
  auto FW = [&](int l, int k) -> double& { return sw.fw(l, k); };
  u1.rewind();
  for (int k = 1; k <= ng; ++k) {
    scratch::read_doubles(u1, std::span<double>(&sw.fw(1, k), ngs));
  }
  for (int k = 1; k <= ng; ++k) {
    for (int l = 1; l <= k; ++l) {
      FW(l, k) = relvarf0 + FW(l, k);
      if (l != k) FW(k, l) = FW(l, k);
    }
  }
  u1.rewind();
  for (int k = 1; k <= ng; ++k) {
    scratch::write_doubles(u1, std::span<const double>(&sw.fw(1, k), ngs));
  }
  return ErrorLevel();
}

// The flux pass: the adjusted spectrum, activities and flux covariance, the
// adjustment report and the result file.
ErrorLevel Pass::flux() {
  io::SeqUnit& u1 = units.seq(unit::kFcov);
  io::SeqUnit& u2 = units.seq(unit::kFcovAdj);
  std::span<double> c = std::span<double>(sw.c).first(ngs());
  const std::size_t ngs = this->ngs();
  for (int i = 1; i <= nd; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nd; ++j) s = s + W(i, j) * sw.resid[ix(j)];
    sw.wres[ix(i)] = s;
  }
  for (int k = 1; k <= ng; ++k) {
    double s = 0.0;
    for (int i = 1; i <= nd; ++i) s = s + SCF(i, k) * sw.wres[ix(i)];
    sw.delta[ix(k)] = s;
  }
  double chisum = 0.0;
  for (int i = 1; i <= nd; ++i) {
    sw.chidet[ix(i)] = sw.resid[ix(i)] * sw.wres[ix(i)];
    chisum = chisum + sw.chidet[ix(i)];
  }
  sw.chi2n = nd > 0 ? chisum / nd : 0.0;
  for (int k = 1; k <= ng; ++k) {
    sw.r[ix(k)] = 1.0 + sw.delta[ix(k)];
    phiadj[ix(k)] = sw.r[ix(k)] * phi[ix(k)];
  }
  for (int i = 1; i <= nd; ++i) {
    double s = 0.0;
    for (int k = 1; k <= ng; ++k) s = s + P(i, k) * sw.r[ix(k)];
    acadj[ix(i)] = s;
  }

  // Adjusted covariance FCOV - SCF' x WMAT x SCF, one row at a time.
  std::span<double> y = std::span<double>(sw.y).first(ngs);
  sw.phitotadj = 0.0;
  sw.vartotadj = 0.0;
  bool adjusted_finite = true;
  u1.rewind();
  for (int k = 1; k <= ng; ++k) {
    sw.phitotadj = sw.phitotadj + phiadj[ix(k)];
    for (int l = 1; l <= ng; ++l) {
      double s = 0.0;
      for (int i = 1; i <= nd; ++i) {
        for (int j = 1; j <= nd; ++j) s = s + W(i, j) * SCF(i, k) * SCF(j, l);
      }
      y[ix(l)] = -s;
    }
    scratch::read_doubles(u1, c);
    for (int l = 1; l <= ng; ++l) y[ix(l)] = c[ix(l)] + y[ix(l)];
    sw.vartotadj = sw.vartotadj + y[ix(k)] * phiadj[ix(k)] * phiadj[ix(k)];
    for (int l = k + 1; l <= ng; ++l) {
      sw.vartotadj = sw.vartotadj + 2.0 * y[ix(l)] * phiadj[ix(k)] * phiadj[ix(l)];
    }
    sw.fstdadj[ix(k)] = report::root(y[ix(k)]);
    adjusted_finite = adjusted_finite && all_finite(y);
    scratch::write_doubles(u2, y);
  }
  u2.rewind();

  // Nothing of the adjustment is shown unless all of it is finite. A
  // reaction whose adjusted activity, share of the chi-square, or relative
  // deviation (held in 32 bits) cannot be represented is named; any other
  // quantity beyond the range fails the adjustment as a useless weighting
  // matrix does. Unit 2 is scratch, and the result file keeps record 1.
  for (int i = 1; i <= nd; ++i) {
    const double u = report::ratio(report::root(sw.afm(i, i) + sw.asm_(i, i)), acalc[ix(i)]);
    if (!std::isfinite(acadj[ix(i)]) || !std::isfinite(sw.chidet[ix(i)]) ||
        !std::isfinite(sw.wres[ix(i)]) || !(u <= static_cast<double>(FLT_MAX))) {
      return meaningless(units, log, i, detid, acalc);
    }
  }
  {
    double spread = 0.0;
    for (int k = 1; k <= ng; ++k) spread = spread + std::fabs(phiadj[ix(k)]);
    const bool finite = adjusted_finite && std::isfinite(sw.chi2n) && std::isfinite(spread) &&
                        std::isfinite(sw.phitotadj) && std::isfinite(sw.vartotadj) &&
                        all_finite(std::span<const double>(sw.delta).first(ngs));
    if (!finite) return fail();
  }

  report::flux_head(*this);
  ChiLim lim{};
  CHI2LIM(nd, lim);
  PRINTLIM(units, lim[0], lim[1]);
  ErrorLevel ier;
  if (lim[1] < sw.chi2n) {
    log.ERRREC(13);
    ier = ErrorLevel(13);
  }
  report::flux_tables(*this);
  return ier;
}

}  // namespace

ErrorLevel SOLVE(io::Units& units, common::ErrorLog& log, bool lf0, const SolveData& job,
                 SolveWork& sw) {
  Pass pass{{job, units, sw}, log, lf0};
  const ErrorLevel ier = pass.common_part();
  if (ier.at_least(20)) return ier;
  return lf0 ? pass.normalisation() : pass.flux();
}

}  // namespace fluxad
