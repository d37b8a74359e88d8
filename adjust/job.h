// The data of one FLUXAD job: every array the main routine owns and hands to
// the steps by reference. Sizes are the limits of fluxdims.h; the sizes in
// use (ND, NG) are set by the main routine after the size record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "adjust/fluxdims.h"

namespace io {
class Units;
class System;
}  // namespace io
namespace common {
class ErrorLog;
}

namespace fluxad {

// A matrix stored column by column at the order in use, like the job's
// Fortran-era arrays: element (i, j) (from 1) of a matrix with `rows` rows is
// a[(j - 1) x rows + (i - 1)], so a matrix of order N is dense in its first
// N x N elements. The capacity is fixed by the program's limits.
template <class T, std::size_t Rows, std::size_t Cols>
struct ColMatrix {
  std::array<T, Rows * Cols> a{};
  int rows = static_cast<int>(Rows);  // leading dimension in use

  void shape(int r) { rows = r; }
  T& operator()(int i, int j) {
    return a[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows) +
             static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i, int j) const {
    return a[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows) +
             static_cast<std::size_t>(i - 1)];
  }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  void fill(T v) { a.fill(v); }
};

// The matrices of the job and of its steps, by their shapes.
using DDMat = ColMatrix<double, MAXD, MAXD>;    // ND by ND
using DGMat = ColMatrix<double, MAXD, MAXG>;    // ND by NG (PARTACT, SCF)
using GGMat = ColMatrix<double, MAXG, MAXG>;    // NG by NG
using JJMat = ColMatrix<double, MAXDG, MAXDG>;  // NDG by NDG

// Index from 0 of the element i (from 1) of a vector.
inline std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

// Work storage of the consistency check, shaped by the job's sizes.
struct ConsWork {
  DDMat v1;                               // the covariance tested at stages 1, 2
  JJMat v2;                               // the joint covariance at stages 3, 4
  JJMat w;                                // the inverse
  std::array<double, MAXDG> d{};          // the residuals
  std::array<double, MAXDG> rowmax{};     // ROWMAX of the inversion
  std::array<std::int32_t, MAXDG> ipc{};  // pivot bookkeeping
  std::array<std::int32_t, MAXDG> ipr{};

  void shape(int nd, int ndg) {
    v1.shape(nd);
    v2.shape(ndg);
    w.shape(ndg);
  }
};

// Options chosen in the job dialog.
struct JobOptions {
  bool lprint = false;  // LPRINT: the report goes to the disk file taskname.LPT
  int iout = 0;         // IOUT: report unit, 6 or 0 (the console)
  int ilog = 13;        // ILOG: input-log unit, 6 or 13 (the null device)
  int nglib = 0;        // NGLIB: group count of the library
  double rinf = 0.0;    // RINF: 0.0 or 1.0
  bool lcons = false;   // LCONS: rigorous consistency check wanted
};

// The shared areas DETNAM and DETVAL of the detector-section reader and the
// library lookup: one entry per detector record taken, in deck order.
struct DetectorArea {
  int ndet = 0;                                // NDET: detector records taken so far
  std::array<std::string, MAXD> name{};        // NAME: 8-character reaction names
  std::array<std::string, MAXD> cover{};       // COVER: 2-character cover symbols
  std::array<std::array<float, 2>, MAXD> p{};  // P(1..2, I): detector geometry
  std::array<std::array<float, 2>, MAXD> q{};  // Q(1..2, I): cover geometry
  std::array<float, MAXD> r{};                 // R(I): the value after %
};

// Every array of the job (64-bit unless the format says 32-bit).
struct Job {
  // Sizes.
  std::string title;  // TITLE: 72 characters, blank-padded
  int nd = 0, ng = 0, ng1 = 1, ndg = 0;
  JobOptions opt;

  std::array<double, 2> lim{};  // LIM: lower and upper chi-square/n limits

  // Deck reader.
  std::array<std::string, MAXD> detid{};  // DETID: 60-character identifications
  std::array<double, MAXD> ameas{};       // AMEAS: measured activities
  std::array<double, MAXD> astd{};        // ASTD: their relative std in %
  DDMat a0m;                              // A0M: ACOR, then ACOV (relative), then absolute
  std::array<double, MAXG1> e{};          // E: group boundaries, MeV
  std::array<double, MAXG> phi{};         // PHI: group fluxes
  std::array<double, MAXG> fstd{};        // FSTD: their relative std in %
  GGMat fcor;                             // FCOR: correlations, then FCOV
  std::array<float, MAXG1> elib{};        // ELIB: the library's boundaries
  DetectorArea det;
  // Work areas of the detector-section reader handed to the lookup.
  std::array<float, MAXG> xs{};
  ColMatrix<float, MAXG, MAXG> cov;

  // Calculated activities and scaling.
  DGMat partact;                     // PARTACT(ND, NG)
  std::array<double, MAXD> acalc{};  // ACALC
  std::array<float, MAXG> xsbuf{};   // XSBUF
  double fscale = 1.0;               // FSCALE

  // Consistency check work storage.
  ConsWork cons;

  // Least-squares results (the step's own work storage is declared with it).
  std::array<double, MAXG> phiadj{};  // PHIADJ
  std::array<double, MAXD> acadj{};   // ACADJ
  double f0 = 1.0;                    // F0, kept from the normalisation pass

  // Sets the sizes in use and the leading dimensions of the matrices.
  void set_sizes(int nd_, int ng_) {
    nd = nd_;
    ng = ng_;
    ng1 = ng_ + 1;
    ndg = nd_ + ng_;
    a0m.shape(nd_);
    fcor.shape(ng_);
    cov.shape(ng_);
    partact.shape(nd_);
    cons.shape(nd_, ndg);
  }
};

}  // namespace fluxad
