// The covariance module of KELO from the inside: the MF=33 reader
// (Mf33Reader: COVSECT, NCREFS, NCSUBSEC, NISUBSEC, SAMEREACT), the group
// covariance collapse with the cross-covariance entries (CovCollapse: COVCOLL,
// CROSSCOV) and the correlation listing (CORRLIST). The main program sees the
// reader through the CovarianceSteps interface of libprep/covariance_steps.h;
// the inner operations are public here so that they can be exercised one by
// one.
//
// Where a record layout or an algorithm counts from 1 (ECOV(k), CWORK(i,j),
// FLIST(m), groups K, fine groups J), so do the arguments below.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/layout/layout.h"
#include "libprep/covariance_steps.h"
#include "libprep/detxs.h"
#include "libprep/kelodims.h"
#include "libprep/progress.h"
#include "libprep/sanddata.h"

namespace io {
class TextUnit;
class TapeUnit;
}  // namespace io

namespace kelo {

using ResLimits = std::array<std::int32_t, kResLimits>;

// The debugging unit: the listing, or the null device when no debugging
// output was asked for. Most of what the reader writes goes there, and the
// lists of a large section are long, so nothing is formatted for the null
// device.
class DebugOut {
 public:
  explicit DebugOut(io::TextUnit& unit);
  bool live() const { return live_; }
  template <class... A>
  void write(std::string_view fmt, const A&... args) {
    if (live_) layout::write(unit_, fmt, args...);
  }

 private:
  io::TextUnit& unit_;
  bool live_;
};

// ---------------------------------------------------------------------------
// The COVCOLL module: the shared collapse of CWORK into GCOV, used for the
// request's own covariance (COVCOLL) and for a cross-covariance block read
// back from KELO.SC4 (CROSSCOV).
class CovCollapse {
 public:
  explicit CovCollapse(CovarianceJob& job) : job_(job) {}

  // Adds the contribution of the CWORK in hand (flag LB, 0 to 5 or 8) to
  // GCOV for request IDX. The response of the request (SIGF, J0, RSUM, SIGU,
  // ITHRC, IRES) is formed when J = 1, and also at the request's first
  // collapse whatever J is (a subsection that starts with LB=6); ITHR and
  // IRES receive it whenever it is formed.
  void COVCOLL(std::int32_t J, std::int32_t LB, std::int32_t& ITHR, std::int32_t IDX,
               ResLimits& IRES);

  // Makes and appends the kind-2 entry of request IDX1 (rows) with request
  // IDX2 (columns) from ECOV(1 .. N1 + N2 + 2) and CWORK(1..N1, 1..N2).
  // Nothing is written when IDX2 has no entry in the library.
  void CROSSCOV(std::int32_t IDX1, std::int32_t IDX2, std::int32_t N1, std::int32_t N2);

  // The response of request IDX (RESPLIM in the range EMIN .. EMAX by MAT
  // and MT, then COLLAPSE), unless it is the one in hand already. ITHR and
  // IRES receive the request's threshold group and response limits when it
  // is formed here.
  void ensure_response(std::int32_t IDX, std::int32_t& ITHR, ResLimits& IRES);
  // Forgets whose response is in hand (a new request's covariance starts).
  void forget_response() { owner_ = -1; }
  // The part of the range within which the following COVCOLL calls add to
  // GCOV (none when it is off): the shares come from the response within
  // it, the group responses they divide by from the whole range.
  void limit(const ELIMIT& l) { limit_ = l; }
  std::int32_t J0() const { return j0_; }
  std::int32_t ITHRC() const { return ithrc_; }

  // The shared collapse: rows from group KS on with the row response SIGF
  // from fine group JR; columns on ECOV(O + 1 ..) with the column response
  // XSF from JC, normalised by the column group responses colresp (K2 at
  // colresp[K2 - 1]).
  void collapse(std::int32_t KS, std::int32_t O, std::int32_t LB, std::int32_t JR, std::int32_t JC,
                std::span<const double> colresp);

  // Column group cross sections (SIGUC) and the unshielded group cross
  // sections of LB=8 (SIGU0), group K at [K - 1].
  std::array<float, kMaxGroups>& SIGUC() { return siguc_; }
  std::array<float, kMaxGroups>& SIGU0() { return sigu0_; }

 private:
  // The intervals of one grid (ECOV(O + 1 .. O + NE + 1)) that every user
  // group K = KS .. NG overlaps, in the order the interval loop meets them,
  // with the share of the group's response that lies in each and the width
  // of the overlap. A share depends on the group and the interval alone, so
  // it is formed once per collapse rather than once per pair of groups.
  struct Shares {
    std::array<std::int32_t, kMaxGroups> count{};
    std::array<std::array<std::int32_t, kCworkMax>, kMaxGroups> interval{};
    std::array<std::array<double, kCworkMax>, kMaxGroups> share{};
    std::array<std::array<float, kCworkMax>, kMaxGroups> width{};
  };
  void shares(Shares& s, std::int32_t KS, std::int32_t O, std::int32_t NE,
              std::span<const float> resp, std::int32_t JF) const;
  void form_response(std::int32_t IDX, std::int32_t& ITHR, ResLimits& IRES);

  CovarianceJob& job_;
  std::int32_t j0_ = kSandPoints;  // first fine group of the response in hand
  std::int32_t ithrc_ = 1;         // its first user group with a response
  std::int32_t owner_ = -1;        // the request whose response is in hand
  ELIMIT limit_;                   // the part of the range COVCOLL adds from
  std::array<float, kMaxGroups> siguc_{};
  std::array<float, kMaxGroups> sigu0_{};
  std::array<double, kMaxGroups> rsumc_{};
  Shares rows_, cols_;
};

// Lists the correlation matrix of GCOV for groups ITHR .. NG on the listing
// with the group cross sections SIGU and the standard deviations in percent,
// and checks it: returns the level 33 when a standard deviation is zero, 34
// when a coefficient lies outside -100 .. +100 (each counted once).
common::ErrorLevel CORRLIST(io::TextUnit& listing, common::ErrorLog& log, const USERGRP& ug,
                            std::int32_t ITHR, std::int32_t NG);

// ---------------------------------------------------------------------------
// The MF=33 reader, the program's covariance module.
class Mf33Reader final : public CovarianceSteps {
 public:
  explicit Mf33Reader(CovarianceJob& job) : job_(job), coll_(job) {}

  void NCREFS(std::int32_t IDX, std::int32_t& N) override;
  common::ErrorLevel COVSECT(std::int32_t IDBG, std::int32_t IDX, std::int32_t IREC,
                             std::int32_t& ITHR, std::int32_t& ICOV) override;
  common::ErrorLevel CORRLIST(std::int32_t ITHR, std::int32_t NG) override;
  void CROSSCOV(std::int32_t IDX1, std::int32_t IDX2, std::int32_t N1, std::int32_t N2) override {
    coll_.CROSSCOV(IDX1, IDX2, N1, N2);
  }

  // One NC-type sub-subsection from record R (advanced past it); J its number.
  void NCSUBSEC(std::int32_t IDBG, std::int32_t& R, std::int32_t J);
  // One NI-type sub-subsection from record R (advanced past it); the level
  // 51, 52 or 53 when it cannot be processed.
  common::ErrorLevel NISUBSEC(std::int32_t IDBG, std::int32_t IDX, std::int32_t& R, std::int32_t J,
                              std::int32_t MAT, std::int32_t MT, std::int32_t MAT1,
                              std::int32_t MF1, std::int32_t MT1, std::int32_t LFS1,
                              std::int32_t& ITHR, ResLimits& IRES);
  // The earlier requests (1 .. IDX - 1) of reaction (MAT1, MT1) whose level-1
  // data are in KELO.SC1, ascending; NS their number.
  void SAMEREACT(std::int32_t IDX, std::int32_t MAT1, std::int32_t MT1, std::int32_t& NS,
                 std::array<std::int32_t, kMaxSameReact>& LIST);

  // FLIST(m), m = 1 .. 2000.
  float FLIST(std::int32_t m) const { return flist_[static_cast<std::size_t>(m - 1)]; }
  // NCI of the run's LTY=0 sub-subsection (0 until one is read).
  std::int32_t NCI() const { return nci_; }
  const ResLimits& IRES() const { return ires_; }
  CovCollapse& collapse() { return coll_; }

 private:
  io::TapeUnit& tape();
  io::TextUnit& out(std::int32_t unit);
  // Reads master record R with the layout; a line that does not read so
  // ends the run as an input/output failure.
  template <class... A>
  void get(std::int32_t R, std::string_view fmt, A&... a);
  // Code 54: counted, then the summary ends the run.
  [[noreturn]] void fatal54();
  // The request whose response weights the section in hand: the request
  // itself, or for a referred section (IDX 0) the request being processed.
  std::int32_t weighted(std::int32_t IDX) const { return IDX > 0 ? IDX : current_; }
  // The counts of one NI-type list and the sizes derived from them.
  struct NiList {
    std::int32_t LT = 0, LB = 0, NT = 0, NP = 0;
    std::int32_t NEC = 0;   // LB=6: column energies
    bool pairs = false;     // LB 0 to 4 and 8: a list of energy-value pairs
    std::int32_t NSET = 0;  // energies of the list
    std::int32_t NVAL = 0;  // matrix values of the list
    std::int32_t N = 0;     // row intervals
    std::int32_t NCOL = 0;  // LB=6: column intervals
  };
  void ni_head(DebugOut& dbg, NiList& L);
  common::ErrorLevel ni_limits(NiList& L);
  void ni_values(std::int32_t& R, const NiList& L);
  void ni_expand(const NiList& L);
  void ni_cross_blocks(std::int32_t IDX, std::int32_t MAT, std::int32_t MT, std::int32_t MAT1,
                       std::int32_t MT1, const NiList& L);
  void list_ni(DebugOut& dbg, std::int32_t LB, std::int32_t LT, std::int32_t NP, std::int32_t N,
               std::int32_t NER, std::int32_t NEC, std::int32_t MAT, std::int32_t MT,
               std::int32_t MAT1, std::int32_t MT1);
  void write_sc4(std::int32_t IDX, std::int32_t L, std::int32_t N, std::int32_t NCOL,
                 std::int32_t NSET);

  CovarianceJob& job_;
  CovCollapse coll_;
  std::array<float, kFlistMax> flist_{};
  // NCLIST: the run's LTY=0 sub-subsection. Only NCI is looked at again.
  std::int32_t nci_ = 0;
  float nc_e1_ = 0.0f, nc_e2_ = 0.0f;
  std::array<float, 2 * kMaxNcref> nc_pairs_{};
  ResLimits ires_{};
  std::int32_t current_ = 0;  // the request whose covariance is being made
};

}  // namespace kelo
