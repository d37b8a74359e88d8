// The adjustment report of the least-squares passes (unit 6) and the result
// file taskname.OUT (unit 7), through which the utilities receive the
// spectra. Every quotient that the data could leave without meaning (a zero
// denominator) is shown as 0 rather than as an undefined value.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "adjust/num_report.h"
#include "adjust/num_scratch.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"

namespace fluxad::report {

namespace {

// Columns from .. from + len - 1 of a detector identification.
std::string field(const std::string& detid, std::size_t from, std::size_t len) {
  // Columns count from 1, so column 32 is index 31; the padding keeps that start inside a short
  // identification, where substr would throw.
  return common::pad(detid, 60).substr(from - 1, len);
}

// The report's correlation in thousandths, rounded half up and cut towards
// zero (a correlation of -0.5 shows as -499).
std::int32_t permille(double v, double si, double sj) {
  // A zero deviation gives 0. A covariance of 0.02 with deviations 0.1 and 0.4 gives 500.5, shown
  // as 500.
  return itrunc(ratio(1000.0 * v, si * sj) + 0.5);
}

// One table of relative standard deviations (in %) and correlations of a
// covariance V of the calculated activities; u receives the deviations.
void activity_cov_table(layout::Sink& out, std::string_view heading, int nd, const DVec& acalc,
                        const std::function<double(int, int)>& v, bool zero_shown_as_zero,
                        std::array<float, MAXD>& u) {
  layout::write(out, heading);
  DVec s{};
  // Where root has made a deviation 0, its row and column show 0 throughout, the diagonal
  // included; elsewhere the diagonal shows 1000.
  for (int i = 1; i <= nd; ++i) s[ix(i)] = root(v(i, i));
  std::vector<std::int32_t> row;
  for (int i = 1; i <= nd; ++i) {
    // The deviation stays a fraction and 2P prints it in per cent: 0.05 as 5.00. For UCALC the
    // flux pass has checked that it fits 32 bits.
    u[ix(i)] = static_cast<float>(ratio(s[ix(i)], acalc[ix(i)]));
    row.clear();
    for (int j = 1; j <= i; ++j) {
      const double vij = v(i, j);
      row.push_back(zero_shown_as_zero && vij == 0.0 ? 0 : permille(vij, s[ix(i)], s[ix(j)]));
    }
    // I17 is as wide as I3, F8.2 and the first I6 together, so continuation lines stay in column.
    layout::write(out, "(I3,2P,F8.2,20I6/(I17,19I6))", i, u[ix(i)], row);
  }
}

// The correlation rows of the result file: row I holds the lower triangle's
// elements J = 1 .. I in millionths.
void korrows(layout::Sink& out, int n, const std::function<double(int, int)>& cov) {
  std::vector<double> s(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) s[ix(i)] = root(cov(i, i));
  std::vector<std::int32_t> row;
  for (int i = 1; i <= n; ++i) {
    row.clear();
    for (int j = 1; j <= i; ++j) {
      // Rounded half up like permille: 0.25 becomes 250000 and -0.5 becomes -499999.
      row.push_back(itrunc(ratio(cov(i, j), s[ix(i)] * s[ix(j)]) * 1.0E6 + 0.5));
    }
    // Each matrix row starts a new record, so row 8 takes two lines, of seven values and one.
    layout::write(out, "(7I11)", row);
  }
}

// The standard deviations (from the diagonal) of a covariance file of ng
// rows, read from its start.
void file_std(io::SeqUnit& u, int ng, std::span<double> row, std::span<double> s) {
  u.rewind();
  for (int k = 1; k <= ng; ++k) {
    // Row K is read whole for its diagonal element alone; the next row overwrites it, so the
    // matrix is not held in memory.
    scratch::read_doubles(u, row);
    s[ix(k)] = root(row[ix(k)]);
  }
}

// Correlation rows of a covariance file, with the layout of the caller.
void file_corr_rows(layout::Sink& out, io::SeqUnit& u, int ng, std::span<double> row,
                    std::span<const double> s, bool millionths) {
  // S must already hold the deviations of this same file, from file_std or the flux pass, or the
  // quotients are no correlations.
  u.rewind();
  std::vector<std::int32_t> ints;
  for (int k = 1; k <= ng; ++k) {
    scratch::read_doubles(u, row);
    ints.clear();
    if (!millionths) ints.push_back(k);
    for (int l = 1; l <= k; ++l) {
      if (millionths) {
        ints.push_back(itrunc(ratio(row[ix(l)], s[ix(k)] * s[ix(l)]) * 1.0E6 + 0.5));
      } else {
        ints.push_back(permille(row[ix(l)], s[ix(k)], s[ix(l)]));
      }
    }
    // The report rows begin with the group number; it and the first correlation fill 12 columns,
    // which I12 matches on the continuation lines.
    layout::write(out, millionths ? "(7I11)" : "(21I6/(I12,20I6))", ints);
  }
}

void detector_blocks(const FluxPass& p) {
  layout::Sink& o7 = p.units.text(unit::kResult);
  // A text shorter than its A72 field would be set to the right, so the title is filled up to 72
  // columns.
  const std::string title = common::pad(p.title, 72);
  const auto nds = static_cast<std::size_t>(p.nd);
  auto ids = [&]() {
    for (int i = 1; i <= p.nd; ++i) {
      // The record is the 60-character identification followed by 20 blanks
      // (80 columns): a trailing 20X alone would write nothing, so the blanks
      // are written as a text.
      layout::write(o7, "(A60,A20)", common::pad(p.detid[ix(i)], 60), std::string(20, ' '));
    }
  };

  layout::write(o7, "(A72,\" MEAS-D\")", title);
  layout::write(o7, "(I3)", p.nd);
  layout::write(o7, "(\"ACT\")");
  layout::write(o7, "(1P,7E11.3)", std::span<const double>(p.ameas).first(nds));
  layout::write(o7, "(\"STD\")");
  std::vector<double> rel;
  for (int i = 1; i <= p.nd; ++i) {
    // A0M is an absolute covariance: a variance of 0.04 at an activity of 4 gives 0.05, written as
    // 5.00.
    rel.push_back(ratio(root(p.a0m(i, i)), p.ameas[ix(i)]));
  }
  layout::write(o7, "(2P,7F11.2)", rel);
  layout::write(o7, "(\"KOR\")");
  korrows(o7, p.nd, [&](int i, int j) { return p.a0m(i, j); });
  layout::write(o7, "(\"END\")");
  ids();
  layout::write(o7, "(\"END\")");

  layout::write(o7, "(A72,\" NORM-D\")", title);
  layout::write(o7, "(I3)", p.nd);
  layout::write(o7, "(1P,7E11.3)", std::span<const double>(p.acalc).first(nds));
  ids();
  layout::write(o7, "(\"END\")");

  layout::write(o7, "(A72,\" OUTPUT\")", title);
  layout::write(o7, "(I3)", p.nd);
  layout::write(o7, "(1P,7E11.3)", std::span<const double>(p.acadj).first(nds));
  // These deviations are relative to ACALC, the activity before the adjustment, not to the ACADJ
  // values written above them.
  layout::write(o7, "(2P,7F11.2)", std::span<const float>(p.sw.ucalc).first(nds));
  ids();
  layout::write(o7, "(\"END\")");
}

void spectrum_block(const FluxPass& p, std::string_view head, std::span<const double> values,
                    io::SeqUnit& cov) {
  layout::Sink& o7 = p.units.text(unit::kResult);
  const auto ngs = static_cast<std::size_t>(p.ng);
  // Borrows the pass's row buffer, so the former contents of C are lost.
  std::span<double> row = std::span<double>(p.sw.c).first(ngs);
  GVec s{};
  layout::write(o7, head, common::pad(p.title, 72));
  layout::write(o7, "(I3)", p.ng);
  layout::write(o7, "(\"SPE\")");
  layout::write(o7, "(1P,7E11.3)", values.first(ngs));
  layout::write(o7, "(\"STD\")");
  // The file is read twice, since STD must be written before KOR and the matrix is not kept.
  file_std(cov, p.ng, row, s);
  layout::write(o7, "(2P,7F11.2)", std::span<const double>(s).first(ngs));
  layout::write(o7, "(\"KOR\")");
  file_corr_rows(o7, cov, p.ng, row, s, true);
  layout::write(o7, "(\"END\")");
  // NG groups have NG + 1 energy boundaries.
  layout::write(o7, "(1P,7E11.3)", std::span<const double>(p.e).first(ngs + 1));
  layout::write(o7, "(\"END\")");
}

// The activity table: measured, calculated before and after, and each
// reaction's share of the chi-square.
void activity_table(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  const int nd = p.nd;
  SolveWork& sw = p.sw;
  layout::write(out,
                "(//\" DOSIMETRY DATA\"//\" DETECTOR ACTIVITIES\"//7X,\"MEASURED    \xF1 %\",23X,"
                "\"C A L C U L A T E D\",20X,\"CHI\",6X,\"CODE\"/30X,"
                "\"BEFORE   DIFF %  CONF\",8X,\"AFTER   DIFF %  CONF\")");
  for (int i = 1; i <= nd; ++i) {
    const double am = p.ameas[ix(i)];
    // CONF is the difference in measured standard deviations: 2.0 with variance 0.01 has 5 %, so a
    // calculated 2.2 differs by 10 % and gives CONF 2.
    const double pc = ratio(100.0 * root(p.a0m(i, i)), am);
    const double db = ratio(100.0 * (p.acalc[ix(i)] - am), am);
    const double da = ratio(100.0 * (p.acadj[ix(i)] - am), am);
    // Divided by ND, the shares add up to the chi-square/N of flux_head; one share can be negative
    // when residuals are correlated.
    layout::write(out,
                  "(I3,1P,E12.3,0P,F8.2,1P,E14.3,0P,2F7.2,1P,E14.3,0P,2F7.2,0P,F10.3,3X,A8,1X,"
                  "A2)",
                  i, am, pc, p.acalc[ix(i)], db, ratio(db, pc), p.acadj[ix(i)], da, ratio(da, pc),
                  ratio(sw.chidet[ix(i)], nd), field(p.detid[ix(i)], 1, 8),
                  field(p.detid[ix(i)], 32, 2));
  }
}

// The correlations of the measured activities.
void input_correlations(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  const int nd = p.nd;
  layout::write(out, "(/\" INPUT CORRELATION MATRIX\"/)");
  DVec s{};
  for (int i = 1; i <= nd; ++i) s[ix(i)] = root(p.a0m(i, i));
  std::vector<std::int32_t> row;
  for (int i = 1; i <= nd; ++i) {
    row.clear();
    // The row number is the first of the 21 integers, which leaves 20 correlations on the first
    // line.
    row.push_back(i);
    for (int j = 1; j <= i; ++j) row.push_back(permille(p.a0m(i, j), s[ix(i)], s[ix(j)]));
    layout::write(out, "(21I6/(I12,20I6))", row);
  }
}

// The covariances of the calculated activities and their three parts;
// the first gives UCALC.
void activity_covariances(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  const int nd = p.nd;
  SolveWork& sw = p.sw;
  // Takes the deviations of the separate parts, which are printed but not kept.
  std::array<float, MAXD> u{};
  auto m = [](const DDMat& a) { return [&a](int i, int j) { return a(i, j); }; };
  // ANL is left out of this sum, though VSUM contains it, and gets its own table. Contributions
  // add as squares: 3 % from the flux and 4 % from the cross sections show as 5 %.
  activity_cov_table(
      out, "(///\" RELATIVE COV. MATRIX OF ACTIVITIES\"//9X,\"%\",10X,\"CORRELATION MATRIX\"/)", nd,
      p.acalc, [&](int i, int j) { return sw.afm(i, j) + sw.asm_(i, j); }, false, sw.ucalc);
  activity_cov_table(
      out,
      "(/\" CONTRIBUTION DUE TO INPUT FLUX COV. MATRIX\"//9X,\"%\",10X,\"CORRELATION MATRIX\"/)",
      nd, p.acalc, m(sw.afm), false, u);
  activity_cov_table(
      out,
      "(/\" CONTRIBUTION DUE TO INPUT X-SEC. COV. MATRIX\"//9X,\"%\",10X,\"CORRELATION "
      "MATRIX\"/)",
      nd, p.acalc, m(sw.asm_), true, u);
  activity_cov_table(out,
                     "(//\" CONTRIBUTION DUE TO NONLINEAR TERMS\"/\" (SUM OF COV(FLUX)*COV(X-SECT)"
                     " TERMS)\"//9X,\"%\",10X,\"CORRELATION MATRIX\"/)",
                     nd, p.acalc, m(sw.anl), true, u);
}

// The group fluxes before and after, with their deviations.
void group_fluxes(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  const int ng = p.ng;
  SolveWork& sw = p.sw;
  layout::write(out,
                "(//\" GROUP FLUXES\"//\"   G\",6X,\"ENERGY\",11X,\"NEW\",11X,\"OLD\",3X,\"RATIO\","
                "\"  STD DEV % NEW     OLD*  RATIO      ADJUSTMENT (CONF)\"/)");
  for (int k = 1; k <= ng; ++k) {
    const double q = ratio(p.phiadj[ix(k)], p.phi[ix(k)]);
    // ADJUSTMENT is the relative change in units of the old deviation: a ratio of 1.06 with a
    // deviation of 0.03 gives 2.00. Each 0P is needed because a scale factor holds until the next
    // one.
    layout::write(out, "(I4,1P,E12.3,2E14.3,0P,F8.3,10X,2P,F5.2,3X,2P,F5.2,0P,F8.3,0P,F19.2)", k,
                  p.e[ix(k)], p.phiadj[ix(k)], p.phi[ix(k)], q, sw.fstdadj[ix(k)], sw.fstdin[ix(k)],
                  ratio(sw.fstdadj[ix(k)], sw.fstdin[ix(k)]), ratio(q - 1.0, sw.fstdin[ix(k)]));
  }
  // With RINF zero the normalisation pass adds no F0 variance to unit 1, so the OLD deviations
  // lack it.
  if (p.rinf == 0.0) {
    layout::write(out, "(1P,E16.3//\" * UNCERTAINTY OF THE OPTIMAL NORMALIZATION NEGLECTED\")",
                  p.e[ix(ng + 1)]);
  } else {
    layout::write(out, "(1P,E16.3//\" * UNCERTAINTY OF THE OPTIMAL NORMALIZATION INCLUDED\")",
                  p.e[ix(ng + 1)]);
  }
}

// The integrals of the old and the new spectrum.
void integrals(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  SolveWork& sw = p.sw;
  // The variances are absolute, so each root is divided by its own integral.
  layout::write(
      out,
      "(/\" INTEGRALS OF SPECTRA\"//\" OLD SPECTRUM \",1P,E12.3,\" \xF1 \",2P,F7.2,\" %\"/"
      "\" NEW SPECTRUM \",1P,E12.3,\" \xF1 \",2P,F7.2,\" %\")",
      sw.phitot, ratio(root(sw.vartot), sw.phitot), sw.phitotadj,
      ratio(root(sw.vartotadj), sw.phitotadj));
}

// Other forms of the output spectrum. The variance of each integral from
// group K upwards needs the adjusted covariance rows K .. NG, read again
// from unit 2 for every K.
void other_forms(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  const int ng = p.ng;
  SolveWork& sw = p.sw;
  const auto ngs = static_cast<std::size_t>(ng);
  layout::write(out,
                "(//\" OTHER FORMS OF THE OUTPUT SPECTRUM\"/\"   G\",6X,\"ENERGY    REL.GR.     "
                "DPHI/DE    INTEGRAL \",\"   \xF1 %      REL.INT.   LETHARGY    DPHI/DU\"/)");
  io::SeqUnit& u2 = p.units.seq(unit::kFcovAdj);
  std::span<double> row = std::span<double>(sw.c).first(ngs);
  // An energy of zero or below has no logarithm and shows 0.
  auto lethargy = [](double en) { return en > 0.0 ? -std::log(en) : 0.0; };
  for (int k = 1; k <= ng; ++k) {
    double integral = 0.0;
    for (int l = k; l <= ng; ++l) integral = integral + p.phiadj[ix(l)];
    double vi = 0.0;
    // A sequential unit cannot be entered at row K, so each K reads all NG rows: 10000 reads for
    // 100 groups.
    u2.rewind();
    for (int l = 1; l <= ng; ++l) {
      scratch::read_doubles(u2, row);
      if (l < k) continue;
      for (int mm = k; mm <= ng; ++mm) {
        // The rows are relative covariances; the two fluxes make them absolute. For K = 1 the sum
        // covers the same matrix as VARTOTADJ.
        vi = vi + row[ix(mm)] * p.phiadj[ix(l)] * p.phiadj[ix(mm)];
      }
    }
    const double elo = p.e[ix(k)];
    const double ehi = p.e[ix(k + 1)];
    // A boundary of zero would give no finite width; du = 0 makes ratio print DPHI/DU as 0. From 1
    // to 10 the width is 2.303.
    const double du = elo > 0.0 && ehi > 0.0 ? std::log(ehi / elo) : 0.0;
    layout::write(out, "(I4,1P,E12.3,0P,F11.5,1P,2E12.3,2P,F10.2,0P,2F11.5,1P,E11.3)", k, elo,
                  ratio(p.phiadj[ix(k)], sw.phitotadj), ratio(p.phiadj[ix(k)], ehi - elo), integral,
                  ratio(root(vi), integral), ratio(integral, sw.phitotadj), lethargy(elo),
                  ratio(p.phiadj[ix(k)], du));
  }
  // No group lies above the last boundary, so it has an energy and a lethargy but no fluxes; F21.5
  // covers two columns with one zero.
  layout::write(out, "(1P,E16.3,0P,F11.5,1P,2E12.3,0P,F21.5,0P,F11.5,1P,E11.3)", p.e[ix(ng + 1)],
                0.0, 0.0, 0.0, 0.0, lethargy(p.e[ix(ng + 1)]), 0.0);
}

// Relative response: each reaction's activity above each boundary, as a
// fraction of its total, in blocks of ten reactions. PARTACT is turned into
// the fractions shown.
void relative_response(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  const int nd = p.nd;
  const int ng = p.ng;
  layout::write(out,
                "(//\" RELATIVE RESPONSE VS NEUTRON ENERGY\"//\"    G    ENERGY     D E T E C T "
                "O R S\"/)");
  auto P = [&](int i, int k) -> double& { return p.partact(i, k); };
  for (int i = 1; i <= nd; ++i) {
    // Summed in place from the top group down, 1, 2, 5 become 8, 7, 5, and after the division 1,
    // 0.875, 0.625.
    for (int k = ng - 1; k >= 1; --k) P(i, k) = P(i, k + 1) + P(i, k);
    // Copied out first, because the loop below overwrites P(i, 1) in its first step.
    const double total = ng >= 1 ? P(i, 1) : 0.0;
    for (int k = 1; k <= ng; ++k) P(i, k) = ratio(P(i, k), total);
  }
  // Rounds up: 23 reactions give 32 / 10 = 3 blocks, the last with reactions 21 to 23.
  const int nblocks = (nd + 9) / 10;
  for (int b = 1; b <= nblocks; ++b) {
    const int i1 = 10 * (b - 1) + 1;
    const int i2 = std::min(10 * b, nd);
    std::vector<std::string> names;
    std::vector<std::string> covers;
    for (int i = i1; i <= i2; ++i) {
      names.push_back(field(p.detid[ix(i)], 1, 8));
      covers.push_back(field(p.detid[ix(i)], 32, 2));
    }
    layout::write(out, "(1X)");
    layout::write(out, "(17X,10(3X,A8))", names);
    layout::write(out, "(11X,10(9X,A2))", covers);
    layout::write(out, "(1X)");
    std::vector<double> frac;
    for (int k = 1; k <= ng; ++k) {
      frac.clear();
      for (int i = i1; i <= i2; ++i) frac.push_back(P(i, k));
      layout::write(out, "(I5,1P,E11.3,0P,10F11.5)", k, p.e[ix(k)], frac);
    }
    const std::vector<double> zeros(static_cast<std::size_t>(i2 - i1 + 1), 0.0);
    layout::write(out, "(1P,E16.3,0P,10F11.5)", p.e[ix(ng + 1)], zeros);
    layout::write(out, "(1X)");
  }
}

// The flux correlations before and after the adjustment.
void flux_correlations(const FluxPass& p) {
  layout::Sink& out = p.units.text(unit::kReport);
  const int ng = p.ng;
  SolveWork& sw = p.sw;
  const auto ngs = static_cast<std::size_t>(ng);
  io::SeqUnit& u2 = p.units.seq(unit::kFcovAdj);
  std::span<double> row = std::span<double>(sw.c).first(ngs);
  layout::write(out, "(///\" NORMALIZED INPUT FLUX CORRELATION MATRIX\"/)");
  // FSTDIN comes from the diagonal of this same unit, as FSTDADJ does from unit 2, so a nonzero
  // deviation shows 1000 on the diagonal.
  file_corr_rows(out, p.units.seq(unit::kFcov), ng, row, sw.fstdin, false);
  layout::write(out, "(///\" OUTPUT FLUX CORRELATION MATRIX\"/)");
  file_corr_rows(out, u2, ng, row, sw.fstdadj, false);
}

// Spectrum blocks of the result file: the input spectrum back on the
// deck's level, then the scaled and normalised one, then the adjusted; then
// the file's end.
void spectrum_blocks(const FluxPass& p) {
  const int ng = p.ng;
  io::SeqUnit& u2 = p.units.seq(unit::kFcovAdj);
  const double factor = p.fscale * p.f0;
  // Both loops obey this flag, so a factor that is zero or not finite leaves PHI untouched. With a
  // factor of 3 a flux of 6 goes to 2 and back.
  const bool divisible = factor != 0.0 && std::isfinite(factor);
  for (int k = 1; k <= ng; ++k) {
    if (divisible) p.phi[ix(k)] = p.phi[ix(k)] / factor;
  }
  spectrum_block(p, "(A72,\" INPUT\")", p.phi, p.units.seq(unit::kFcovIn));
  // The division above changed the job's own spectrum, and NORM-D needs it back on the normalised
  // level.
  for (int k = 1; k <= ng; ++k) {
    if (divisible) p.phi[ix(k)] = p.phi[ix(k)] * factor;
  }
  spectrum_block(p, "(A72,\" NORM-D\")", p.phi, p.units.seq(unit::kFcov));
  spectrum_block(p, "(A72,\" OUTPUT\")", p.phiadj, u2);
  p.units.text(unit::kResult).endfile();
}

}  // namespace

void normalisation_lines(io::Units& units, double f0, double f0rel, double rinf) {
  layout::Sink& out = units.text(unit::kReport);
  layout::write(out, "(/\" OPTIMAL NORMALIZATION FACTOR (F0) =\",F33.3,\" \xF1\",2P,F6.2,\" %\")",
                f0, f0rel);
  // A relative deviation of 0.05 gives the limits 0.9 and 1.1.
  PRINTLIM(units, 1.0 - 2.0 * f0rel, 1.0 + 2.0 * f0rel);
  // The caller sets the variance to zero after this, so the deviation printed above is the one
  // then left out.
  if (rinf == 0.0) {
    layout::write(out,
                  "(//\" WARNING. UPON THE USER'S REQUEST THE UNCERTAINTY\","
                  "\" WILL BE NEGLECTED IN THE ADJUSTMENT PROCEDURE\")");
  }
}

void failure(io::Units& units, bool lf0, int nd, const DDMat& vsum, const DDMat& a0m,
             const DDMat& afm, const DDMat& asm_, const DDMat& anl) {
  layout::Sink& out = units.text(unit::kReport);
  layout::write(out, "(\" ??? 21 ??? THE WEIGHTING MATRIX IS SINGULAR.\")");
  // This report also serves an F0 of zero and values beyond the 64-bit range, so VSUM itself need
  // not be singular.
  if (lf0) {
    layout::write(out, "(12X,\"OPTIMAL NORMALIZATION FAILED.\"/)");
  } else {
    layout::write(out, "(12X,\"ADJUSTMENT FAILED.\"/)");
  }
  layout::write(out,
                "(/\" THE SUM OF THE MEASURED AND CALCULATED\","
                "\" COVARIANCE MATRICES OF THE ACTIVITIES:\")");
  // VSUM has to be as first formed, with A0M in it, to equal the sum of the four matrices below.
  triangle(out, vsum, nd);
  layout::write(out, "(\" MEASURED (A0M):\")");
  triangle(out, a0m, nd);
  layout::write(out, "(\" FLUX CONTRIBUTION (AFM):\")");
  triangle(out, afm, nd);
  layout::write(out, "(\" X-SECTION CONTRIBUTION (ASM):\")");
  triangle(out, asm_, nd);
  layout::write(out, "(\" NONLINEAR CONTRIBUTION (ANL):\")");
  triangle(out, anl, nd);
}

// Called after the flux pass has found its results finite, so a failed adjustment prints no head.
void flux_head(const FluxPass& p) {
  layout::write(p.units.text(unit::kReport),
                "(//\" INPUT FLUX SCALED & NORMALIZED BY MULTIPLICATION\",\" WITH\",1P,E15.3//"
                "\" LINEARIZED ESTIMATE ON THE MINIMUM CHI-SQUARE/N:\",0P,F20.3/"
                "\" N (DEGREE OF FREEDOM):\",I46)",
                p.fscale * p.f0, p.sw.chi2n, p.nd);
}

// The order matters: activity_covariances fills UCALC for detector_blocks, and spectrum_blocks
// comes last because it ends the result file. Unit 2 must hold the adjusted covariance before the
// call, and PARTACT holds fractions after it.
void flux_tables(const FluxPass& p) {
  activity_table(p);
  input_correlations(p);
  activity_covariances(p);
  detector_blocks(p);
  group_fluxes(p);
  integrals(p);
  other_forms(p);
  relative_response(p);
  flux_correlations(p);
  spectrum_blocks(p);
}

}  // namespace fluxad::report
