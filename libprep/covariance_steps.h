// The covariance steps of a request as the main program calls them: the
// referred reactions of a section (NCREFS), the processing of one MF=33
// section into the relative group covariance GCOV (COVSECT), the correlation
// listing with its checks (CORRLIST) and the cross-covariance entries
// (CROSSCOV); with the work area they share (COVWORK), the list of referred
// reactions (NCREF) and the records of the scratch file KELO.SC4.
//
// The operations form one module with state, reached through the interface
// CovarianceSteps, so that the main program does not depend on how the MF=33
// reader is built, and tests can put a module of their own in its place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/error_level.h"
#include "libprep/kelodims.h"
#include "libprep/matrix.h"
#include "libprep/requests.h"

namespace kelo {

struct FineGroupJob;
class ProgressMap;

// A part of the energy range (eV), when `on`: where a standard that an LTY=1
// list names counts for the request that was measured against it.
struct ELIMIT {
  bool on = false;
  float lo = 0.0f;
  float hi = 0.0f;
};

// COVWORK: the covariance work area.
struct COVWORK {
  // The energy range (eV) in which responses are formed: set once per job by
  // the main program to the common range of the user's grid and the SAND II
  // structure, and kept for the whole run.
  float EMIN = 0.0f;
  float EMAX = 0.0f;
  // The part of that range within which the referred section in hand counts
  // (set by the main program from its NCREF entry before the section). It
  // limits only what the section's lists add to GCOV: the shares of the
  // group responses in each interval are taken from the response within it,
  // while the group responses that the shares are fractions of, the group
  // cross sections and the response limits stay those of EMIN .. EMAX.
  ELIMIT LIMIT;
  // Energies (eV) of the list in hand, in list order.
  std::array<float, kEcovMax> ECOV{};
  // Work covariance matrix of the list in hand, CWORK(i, j).
  Matrix1<kCworkMax> CWORK;
  std::int32_t LTY = 0;  // LTY of the last NC-type sub-subsection read
  std::int32_t NE1 = 0;  // row intervals of CWORK in use
  std::int32_t NE2 = 0;  // column intervals of CWORK in use
};

// One referred reaction of NCREF: MAT, MT and the master-library record of
// the first line of its MF=33 section (-1 when the directory has none); for
// the standard of an LTY=1 list, the list's energies E(1) .. E(NEI), within
// which alone its covariance counts for the request.
struct NCREFENTRY {
  std::int32_t MAT = 0;
  std::int32_t MT = 0;
  std::int32_t IREC = -1;
  ELIMIT LIMIT;
};
using NCREFAREA = std::array<NCREFENTRY, kMaxNcref>;

// What the covariance steps work on; the main routine owns every part.
struct CovarianceJob {
  FineGroupJob& fine;  // units, request list, SANDDATA, USERGRP, GRIDHUNT, error log
  COVWORK& cw;
  NCREFAREA& NCREF;       // NCREF(K) at index K - 1
  ProgressMap& progress;  // TICKER between units of long work
};

class CovarianceSteps {
 public:
  virtual ~CovarianceSteps() = default;

  // Lists in NCREF the reactions referred to by the NC-type sub-subsections
  // of request IDX's section; N receives their number.
  virtual void NCREFS(std::int32_t IDX, std::int32_t& N) = 0;

  // Processes the MF=33 section whose head is master record IREC, for request
  // IDX (0 for a referred reaction that is no request), adding to GCOV.
  // ITHR: first user group with a non-zero response; ICOV: 1 when the whole
  // section was processed, else 0. Returns the level of a list that cannot be
  // processed (51, 52, 53: the message written, the code counted). Leaves
  // SIGU with the request's group cross sections, and the LB=6 blocks of the
  // request's own section in KELO.SC4.
  virtual common::ErrorLevel COVSECT(std::int32_t IDBG, std::int32_t IDX, std::int32_t IREC,
                                     std::int32_t& ITHR, std::int32_t& ICOV) = 0;

  // Lists the correlation matrix of GCOV for groups ITHR .. NG and checks
  // it; returns the level 33 or 34 of a failed check.
  virtual common::ErrorLevel CORRLIST(std::int32_t ITHR, std::int32_t NG) = 0;

  // Makes and appends the kind-2 entry of request IDX1 (rows) with request
  // IDX2 (columns) from ECOV(1 .. N1 + N2 + 2) and CWORK(1..N1, 1..N2).
  virtual void CROSSCOV(std::int32_t IDX1, std::int32_t IDX2, std::int32_t N1, std::int32_t N2) = 0;
};

// The program's covariance module.
std::unique_ptr<CovarianceSteps> make_covariance_steps(CovarianceJob& job);

// KELO.SC4 holds the LB=6 blocks of the section in hand: the SC4REQ of the
// row request, the SC4REQ of the column request, SC4SIZE (N1, N2), SC4GRID
// (N1 + 1 row energies, then N2 + 1 column energies, eV) and N1 SC4ROW
// records of N2 values each, coded by common/scratch_records.h.

}  // namespace kelo
