// The computing steps of FLUXAD after the deck reader: calculated activities
// and spectrum scaling, chi-square limits and the consistency check, the
// matrix inversion, the two least-squares passes, and the adjustment report
// and result file that the flux pass writes.
//
// For the main routine: every array is the main routine's and is passed by
// reference. Matrices are the ColMatrix types of job.h, shaped at the order
// in use (Job::set_sizes does it for the job's own): dense and column by
// column, element (i, j), from 1, of a matrix with n rows at
// a[(j - 1) * n + i - 1]. SolveWork (below) is the least-squares step's work
// and result storage, declared here for the main routine to own one of and
// hand to both passes.
//
// The report goes to units.text(6) (the main routine connects unit 6 to the
// screen when the user chose the screen); the result file to units.text(7).
// Scratch units 1, 2, 3, 9 and 10 are sequential record files opened by the
// job dialog.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "adjust/fluxdims.h"
#include "adjust/job.h"
#include "common/error_level.h"

namespace io {
class Units;
}
namespace common {
class ErrorLog;
}

namespace fluxad {

using common::ErrorLevel;

using DVec = std::array<double, MAXD>;         // one value per reaction
using GVec = std::array<double, MAXG>;         // one value per group
using G1Vec = std::array<double, MAXG1>;       // group boundaries
using DetIds = std::array<std::string, MAXD>;  // DETID: 60-character texts
using ChiLim = std::array<double, 2>;          // LIM: lower, upper

// True when every value is a finite number: what the steps test before a
// computed value is printed or stored, since no report or file may hold an
// infinite or undefined number.
inline bool all_finite(std::span<const double> v) {
  for (double x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Calculated activities and spectrum scaling

// Folds each reaction's group cross sections (the ND XSROW records of scratch
// unit 10, rewound here) with PHI: PARTACT(I, K) = XS(I, K) x PHI(K) and
// ACALC(I) their sum over K. Expects PHI as the deck reader left it.
void CALCACT(io::Units& units, int nd, int ng, const GVec& phi, DGMat& partact, DVec& acalc,
             std::array<float, MAXG>& xsbuf);

// Scales PHI, PARTACT and ACALC by FSCALE, the power of ten nearest to the
// mean ratio AMEAS / ACALC, makes A0M absolute (from the relative form the
// deck reader leaves) and prints the ratio table on unit 6. Expects CALCACT
// done. A calculated activity that is not positive (or a mean ratio without
// a logarithm) is reported naming the reaction and returns 39 with nothing
// changed; the main routine then ends the job as after a deck error of level
// 20 or more. Otherwise returns 0.
ErrorLevel SCALESPEC(io::Units& units, common::ErrorLog& log, int nd, int ng, const DetIds& detid,
                     const DVec& ameas, DDMat& a0m, GVec& phi, DGMat& partact, DVec& acalc,
                     double& fscale);

// The largest whole number not greater than x.
double DFLOOR(double x);

// ---------------------------------------------------------------------------
// Chi-square limits and the consistency check

// Lower and upper 95 % limits of chi-square per degree of freedom for n
// degrees of freedom, from the table (n <= 1: 0 and 1.0E10).
void CHI2LIM(int n, ChiLim& lim);

// The two limit records on unit 6.
void PRINTLIM(io::Units& units, double low, double up);

// Chi-square per degree of freedom of the residuals d (order n) with their
// covariance v: v is destroyed, w receives the inverse of v. Returns 21 (and
// leaves chi2n and w as they were) when v is singular, else 0.
ErrorLevel CHISQN(int n, std::span<const double> d, std::span<double> v, std::span<double> w,
                  std::span<std::int32_t> ipc, std::span<std::int32_t> ipr,
                  std::span<double> rowmax, double& chi2n);

// The rigorous consistency check at stage 1 to 4 (see the job flow): cx are
// the calculated activities to test, phix the spectrum (stages 3 and 4; at
// stage 3 PHI itself); lim the limits for ndof degrees of freedom (ND at
// stages 1, 2; NDG at 3, 4). A0M relative at stage 1, absolute after. Stages
// 3 and 4 read the relative flux covariance from unit 1 (rewound here).
// Prints the chi-square on unit 6 and returns 12 or 13 (warnings, stages 2
// to 4) or 21 (singular covariance, with its failure report), else 0; every
// code returned is counted. The job's arrays are in, the check's storage in
// work (shaped at ND and NDG).
struct ConsData {
  int nd;
  int ng;
  int ndg;
  const DVec& ameas;
  const DDMat& a0m;
  const GVec& phi;
  const ChiLim& lim;
};
ErrorLevel CONSCHK(io::Units& units, common::ErrorLog& log, const ConsData& in, const DVec& cx,
                   const GVec& phix, ConsWork& work, int ndof, int stage);

// ---------------------------------------------------------------------------
// Matrix inversion (a of order n, column by column; n <= MAXDG)

// ROWMAX(I) = the largest element of row I (signed), then row I divided by
// it. A row whose largest element is not positive returns 21 (as a singular
// matrix) with a left unchanged; else 0.
ErrorLevel ROWSCALE(std::span<double> a, std::span<double> rowmax, int n);

// In-place inverse by Gauss-Jordan exchange steps with full pivoting;
// returns 21 when no pivot of at least 1.0E-15 is left (a is then partly
// transformed and useless), else 0.
ErrorLevel MATINV(std::span<double> a, int n, std::span<std::int32_t> ipc,
                  std::span<std::int32_t> ipr);

// A(I, J) = A(I, J) / ROWMAX(J): turns the inverse of the row-scaled matrix
// into the inverse of the matrix itself.
void COLSCALE(std::span<double> a, std::span<const double> rowmax, int n);

// ---------------------------------------------------------------------------
// Least-squares adjustment

// Work and result storage of SOLVE (main routine's; recomputed by each pass
// except where said). Names as in the adjustment's notation; ASM is asm_
// because asm is a C++ keyword.
struct SolveWork {
  DVec resid{};          // RESID = AMEAS - ACALC
  GVec fstdin{};         // FSTDIN: sqrt of FCOV's diagonal (unit 1)
  DGMat scf;             // SCF = PARTACT x FCOV (ND by NG)
  DDMat afm, asm_, anl;  // flux, cross-section, nonlinear contributions
  DDMat vsum;            // VSUM = A0M + AFM + ASM + ANL (VCALC after F0)
  DDMat wmat;            // WMAT = VSUM inverted
  DDMat inv;             // INV: the row-scaled copy being inverted
  DVec rowmax{};         // ROWMAX of the inversion
  std::array<std::int32_t, MAXD> ipc{}, ipr{};
  double varf0 = 0.0;                       // VARF0
  double f0rel = 0.0;                       // F0REL = sqrt(VARF0) / F0
  GVec delta{};                             // DELTA: relative flux corrections
  DVec chidet{};                            // CHIDET(I) = RESID(I) x WRES(I)
  double chi2n = 0.0;                       // CHI2N of the flux pass
  GVec fstdadj{};                           // FSTDADJ: sqrt of FCOVADJ's diagonal
  double phitot = 0.0, vartot = 0.0;        // PHITOT, VARTOT
  double phitotadj = 0.0, vartotadj = 0.0;  // PHITOTADJ, VARTOTADJ
  std::array<float, MAXD> ucalc{};          // UCALC, 32-bit
  // Work vectors.
  DVec wc{}, g{}, wres{};
  GVec c{}, y{}, r{};
  std::array<float, MAXG> x{};
  GGMat fw;  // FW: the flux covariance whole, normalisation pass only

  // The matrices at the sizes in use (each pass sets them).
  void shape(int nd, int ng) {
    scf.shape(nd);
    afm.shape(nd);
    asm_.shape(nd);
    anl.shape(nd);
    vsum.shape(nd);
    wmat.shape(nd);
    inv.shape(nd);
    fw.shape(ng);
  }
};

// The job's arrays that the least-squares passes read and change.
struct SolveData {
  std::string_view title;
  int nd;
  int ng;
  double fscale;  // FSCALE of SCALESPEC
  double rinf;    // RINF of the job dialog
  const DetIds& detid;
  const DVec& ameas;
  const DDMat& a0m;  // absolute
  const G1Vec& e;
  GVec& phi;
  DGMat& partact;
  DVec& acalc;
  GVec& phiadj;
  DVec& acadj;
  double& f0;
};

// One least-squares pass. lf0 true: the normalisation pass, which finds F0
// (returned in f0, to be kept for the flux pass) and its variance, prints the
// F0 lines, multiplies PHI, PARTACT and ACALC by F0 and adds the relative
// variance of F0, VARF0 / F0^2 (or 0 when rinf = 0), to every element of
// unit 1. lf0 false: the flux pass, which
// fills PHIADJ, ACADJ and unit 2 (the adjusted relative flux covariance),
// prints the whole adjustment report on unit 6 and writes the result file on
// unit 7 after its record 1 (ending the file there); it turns PARTACT into
// response fractions. Expects SCALESPEC done (A0M absolute, fscale set),
// units 1 and 9 as the deck reader and the lookup left them (unit 3 as well
// for the flux pass), and the normalisation pass run before the flux pass.
// Returns 21 (failure report printed and counted) when VSUM is singular or,
// in the normalisation pass, when F0 cannot be formed; 13 (counted, no
// message) when the flux pass's chi-square is above the upper limit; else 0.
ErrorLevel SOLVE(io::Units& units, common::ErrorLog& log, bool lf0, const SolveData& job,
                 SolveWork& sw);

}  // namespace fluxad
