// Calculated activities of the input spectrum, and its scaling by the power
// of ten nearest to the mean ratio of measured to calculated activities.
#include <cmath>
#include <cstddef>

#include "adjust/num_scratch.h"
#include "adjust/steps.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"

namespace fluxad {

void CALCACT(io::Units& units, int nd, int ng, const GVec& phi, DGMat& partact, DVec& acalc,
             std::array<float, MAXG>& xsbuf) {
  io::SeqUnit& u = units.seq(unit::kXs);
  u.rewind();
  partact.shape(nd);
  for (int i = 1; i <= nd; ++i) {
    scratch::read_floats(u, std::span<float>(xsbuf).first(static_cast<std::size_t>(ng)));
    for (int k = 1; k <= ng; ++k) partact(i, k) = static_cast<double>(xsbuf[ix(k)]);
    acalc[ix(i)] = 0.0;
    for (int k = 1; k <= ng; ++k) {
      partact(i, k) = phi[ix(k)] * partact(i, k);
      acalc[ix(i)] = acalc[ix(i)] + partact(i, k);
    }
  }
}

double DFLOOR(double x) {
  const double frac = std::fmod(x, 1.0);
  double t = x - frac;
  if (x < 0.0 && frac != 0.0) t = t - 1.0;
  return t;
}

ErrorLevel SCALESPEC(io::Units& units, common::ErrorLog& log, int nd, int ng, const DetIds& detid,
                     const DVec& ameas, DDMat& a0m, GVec& phi, DGMat& partact, DVec& acalc,
                     double& fscale) {
  layout::Sink& out = units.text(unit::kReport);

  // A reaction that the spectrum cannot excite has no ratio, and the mean
  // ratio then has no logarithm: the job cannot go on, and the reaction is
  // named so that its library entry or detector description can be checked.
  ErrorLevel ier;
  double sum = 0.0;
  for (int i = 1; i <= nd; ++i) {
    const double ratio = acalc[ix(i)] > 0.0 ? ameas[ix(i)] / acalc[ix(i)] : 0.0;
    if (!(acalc[ix(i)] > 0.0) || !std::isfinite(ratio)) {
      ier |=
          log.raise(39, out, "(/I3,3X,A,1P,E13.4/\" ??? 39 ??? MEANINGLESS CALCULATED ACTIVITY!\")",
                    i, common::pad(detid[ix(i)], 60), acalc[ix(i)]);
      continue;
    }
    sum = sum + ratio;
  }
  if (ier.at_least(20)) return ier;
  if (nd < 1 || !(sum > 0.0) || !std::isfinite(sum)) {
    return log.raise(39, out,
                     "(/\" ??? 39 ??? THE MEAN RATIO OF MEASURED TO CALCULATED\","
                     "\" ACTIVITIES IS MEANINGLESS!\")");
  }

  const double x = std::log10(sum / nd) + 0.5;
  fscale = std::pow(10.0, DFLOOR(x));

  // The scaled activities and fluxes, and the ratio table, must stay finite
  // numbers (activities spread over more than the 64-bit range cannot all
  // be brought to the measured level): such a reaction is named and the
  // job stopped before anything is changed.
  for (int i = 1; i <= nd; ++i) {
    const double scaled = fscale * acalc[ix(i)];
    if (!std::isfinite(scaled) || !(scaled > 0.0) || !std::isfinite(scaled / ameas[ix(i)])) {
      ier |=
          log.raise(39, out, "(/I3,3X,A,1P,E13.4/\" ??? 39 ??? MEANINGLESS CALCULATED ACTIVITY!\")",
                    i, common::pad(detid[ix(i)], 60), acalc[ix(i)]);
    }
  }
  if (!ier.at_least(20)) {
    for (int k = 1; k <= ng; ++k) {
      if (!std::isfinite(fscale * phi[ix(k)])) {
        ier |= log.raise(39, out,
                         "(/\" ??? 39 ??? THE MEAN RATIO OF MEASURED TO CALCULATED\","
                         "\" ACTIVITIES IS MEANINGLESS!\")");
        break;
      }
    }
  }
  if (ier.at_least(20)) return ier;

  for (int i = 1; i <= nd; ++i) acalc[ix(i)] = fscale * acalc[ix(i)];
  for (int i = 1; i <= nd; ++i) {
    for (int j = 1; j <= i; ++j) {
      double& upper = a0m(j, i);
      upper = upper * ameas[ix(i)] * ameas[ix(j)];
      a0m(i, j) = upper;
    }
  }
  for (int i = 1; i <= nd; ++i) {
    for (int k = 1; k <= ng; ++k) partact(i, k) = fscale * partact(i, k);
  }
  for (int k = 1; k <= ng; ++k) phi[ix(k)] = fscale * phi[ix(k)];

  layout::write(out,
                "(/\" THE INPUT SPECTRUM HAS BEEN SCALED\",\" BY MULTIPLICATION WITH\",1P,E11.1)",
                fscale);
  layout::write(out, "(/\"  NO.    CALC/EXP    DETECTOR IDENTIFICATION\"/)");
  for (int i = 1; i <= nd; ++i) {
    // A zero activity (refused by the deck reader) shows a ratio of 0.
    const double a = ameas[ix(i)];
    layout::write(out, "(I5,F12.3,5X,A60)", i, a != 0.0 ? acalc[ix(i)] / a : 0.0,
                  common::pad(detid[ix(i)], 60));
  }
  return ier;
}

}  // namespace fluxad
