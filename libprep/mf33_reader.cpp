// The MF=33 reader: a covariance section of the master library, subsection
// by subsection, each NI-type list made into the work matrix CWORK on its own
// energy grid; the lists of the reaction with itself are handed to the group
// collapse, the LB=6 lists that correlate the reaction with another requested
// reaction go to KELO.SC4 for the cross-covariance entries, and the other
// lists with another reaction are read and listed only; everything read is
// listed on the debugging unit.
#include "libprep/mf33_reader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/scratch_records.h"
#include "libprep/directory.h"
#include "libprep/positions.h"
#include "libprep/sc1_cache.h"

namespace kelo {

namespace {

// Lines of a list of n numbers, six to a line.
std::int32_t list_lines(std::int32_t n) { return n > 0 ? (n + 5) / 6 : 0; }

std::int32_t nearest(float x) { return static_cast<std::int32_t>(std::lround(x)); }

// The file of a referred standard's covariances. The list names the standard
// by the file of its cross section (XMFS: 3, or 0 for the default 3), and its
// covariances stand in file 33; a standard given in another file has no
// section that this reader takes.
std::int32_t standard_cov_file(float xmfs) {
  const std::int32_t mfs = nearest(xmfs);
  return mfs == 0 || mfs == 3 ? 33 : -1;
}

// Energies or diagonal values twelve to a line, each line led by the number
// of its first value.
void list_numbered(DebugOut& dbg, std::span<const float> v) {
  for (std::size_t i = 0; i < v.size(); i += 12) {
    const std::size_t n = std::min<std::size_t>(12, v.size() - i);
    dbg.write("(I5,\":  \",1P,12E10.3)", static_cast<int>(i + 1), v.subspan(i, n));
  }
}

}  // namespace

DebugOut::DebugOut(io::TextUnit& unit) : unit_(unit), live_(!io::is_null_device(unit.name())) {}

io::TapeUnit& Mf33Reader::tape() { return job_.fine.units.tape(kUnitMaster); }
io::TextUnit& Mf33Reader::out(std::int32_t unit) { return job_.fine.units.text(unit); }

template <class... A>
void Mf33Reader::get(std::int32_t R, std::string_view fmt, A&... a) {
  io::TapeUnit& t = tape();
  if (!layout::read(t.line(R), fmt, layout::Blanks::Zero, a...))
    t.fail("READ OF RECORD " + std::to_string(R) + " OF AN MF=33 SECTION WITH THE LAYOUT " +
           std::string(fmt));
}

void Mf33Reader::fatal54() {
  common::ErrorLog& log = job_.fine.log;
  log.ERRREC(54);
  throw io::RunEnd{log.ERRSUM(common::ErrorLevel(54), job_.fine.units)};
}

common::ErrorLevel Mf33Reader::CORRLIST(std::int32_t ITHR, std::int32_t NG) {
  return kelo::CORRLIST(out(kUnitList), job_.fine.log, job_.fine.ug, ITHR, NG);
}

// ---------------------------------------------------------------------------
// NCREFS

void Mf33Reader::NCREFS(std::int32_t IDX, std::int32_t& N) {
  // A new request's covariance starts here: its referred sections are
  // weighted with its own response, which is not formed yet.
  current_ = IDX;
  coll_.forget_response();
  N = 0;
  std::int32_t R = job_.fine.rl.val.IPOS[at(IDX)][1];
  if (R < 0) return;
  std::int32_t NL = 0, MAT = 0;
  get(R, "(55X,I11,I4)", NL, MAT);
  ++R;
  auto add = [&](std::int32_t mat, std::int32_t mt, std::int32_t irec, ELIMIT limit = {}) {
    if (N + 1 > kMaxNcref) fatal54();
    ++N;
    job_.NCREF[at(N - 1)] = NCREFENTRY{mat, mt, irec, limit};
  };
  for (std::int32_t I = 1; I <= NL; ++I) {
    std::int32_t NC = 0, NI = 0;
    get(R, "(44X,2I11)", NC, NI);
    // Only a subsection with NC-type data is looked into, and the first one
    // without ends the scan.
    if (NC == 0) break;
    ++R;
    for (std::int32_t j = 1; j <= NC; ++j) {
      std::int32_t LTY = 0;
      get(R, "(33X,I11)", LTY);
      ++R;
      if (LTY == 0) {
        std::int32_t NCI = 0;
        get(R, "(55X,I11)", NCI);
        ++R;
        for (std::int32_t p = 0; p < NCI; p += 3) {
          std::array<float, 6> v{};
          get(R, "(6E11.4)", v);
          ++R;
          for (std::int32_t q = p; q < std::min(NCI, p + 3); ++q) {
            const std::int32_t mt = nearest(v[at(2 * (q - p) + 1)]);
            add(MAT, mt, FINDSECT(job_.fine.units, MAT, 33, mt));
          }
        }
      } else {
        std::int32_t MATS = 0, MTS = 0, NEI = 0;
        get(R, "(22X,2I11,11X,I11)", MATS, MTS, NEI);
        ++R;
        // XMFS, XLFSS, then the NEI pairs (energy, weight): the standard
        // counts from the first energy to the last.
        std::array<float, 6> v{};
        get(R, "(6E11.4)", v);
        const std::int32_t mf = standard_cov_file(v[0]);
        add(MATS, MTS, mf > 0 ? FINDSECT(job_.fine.units, MATS, mf, MTS) : -1,
            ELIMIT{true, v[2], v[at(std::clamp(2 * NEI, 2, 4))]});
        // The 2 NEI + 2 numbers of the list.
        R += std::max(NEI, 0) / 3 + 1;
      }
    }
    // The NI-type lists of the subsection, passed over by their lengths, so
    // that the next subsection's control record is read where it stands.
    for (std::int32_t j = 1; j <= NI; ++j) {
      std::int32_t NT = 0;
      get(R, "(44X,I11)", NT);
      R += 1 + list_lines(NT);
    }
  }
}

// ---------------------------------------------------------------------------
// COVSECT

common::ErrorLevel Mf33Reader::COVSECT(std::int32_t IDBG, std::int32_t IDX, std::int32_t IREC,
                                       std::int32_t& ITHR, std::int32_t& ICOV) {
  ICOV = 0;
  // A referred section may count within a part of the range only; the
  // request's own section counts everywhere.
  coll_.limit(IDX == 0 ? job_.cw.LIMIT : ELIMIT{});
  if (IDX > 0 && IDX != current_) {
    current_ = IDX;
    coll_.forget_response();
  }
  io::SeqUnit& sc4 = job_.fine.units.seq(kUnitSc4);
  sc4.rewind();
  // A referred reaction whose section the directory does not hold adds
  // nothing.
  if (IREC < 0) return {};
  DebugOut dbg(out(IDBG));
  const USERGRP& ug = job_.fine.ug;
  std::int32_t R = IREC;

  std::int32_t NL = 0, MAT = 0, MT = 0;
  get(R, "(55X,I11,I4,2X,I3)", NL, MAT, MT);
  ++R;
  dbg.write("(//\" NUMBER OF SUBSECTIONS: NL =\",I3)", NL);

  for (std::int32_t I = 1; I <= NL; ++I) {
    job_.progress.TICKER();
    dbg.write("(////1X,53(\"-\"),\" SUB-SECTION NO.:\",I3,1X,53(\"-\"))", I);
    float XMF1 = 0.0f, XLFS1 = 0.0f;
    std::int32_t MAT1 = 0, MT1 = 0, NC = 0, NI = 0;
    get(R, "(2F11.0,4I11)", XMF1, XLFS1, MAT1, MT1, NC, NI);
    ++R;
    const std::int32_t MF1 = nearest(XMF1);
    const std::int32_t LFS1 = nearest(XLFS1);
    if (MF1 == 10) {
      dbg.write("(\" SUBSECTION IDENTIFICATION\",26X,\": MAT1,MT1,LFS1=\",I5,I3,I4)", MAT1, MT1,
                LFS1);
    } else {
      dbg.write("(\" SUBSECTION IDENTIFICATION\",26X,\": MAT1,MF1,MT1=\",I5,I3,I4)", MAT1, MF1,
                MT1);
    }
    if (MAT1 == 0) MAT1 = MAT;
    if (MT1 == 0) MT1 = MT;
    dbg.write("(\" NUMBER OF \",A,\"-TYPE SUB-SUBSECTIONS\",18X,\":\",I5)", "NC", NC, "NI", NI);
    dbg.write("(1X,127(\"-\"))");
    for (std::int32_t J = 1; J <= NC; ++J) NCSUBSEC(IDBG, R, J);
    for (std::int32_t J = 1; J <= NI; ++J) {
      const common::ErrorLevel IERR =
          NISUBSEC(IDBG, IDX, R, J, MAT, MT, MAT1, MF1, MT1, LFS1, ITHR, ires_);
      if (IERR.at_least(1)) return IERR;
    }
    dbg.write("(1X,53(\"-\"),\" END SUB-SECTION:\",I3,1X,53(\"-\"))", I);
  }

  // A section that collapsed nothing (no NI-type list, or LB=6 lists only)
  // still leaves the request's own response, threshold group and group cross
  // sections, which its entry is made of.
  coll_.ensure_response(weighted(IDX), ITHR, ires_);
  PRLIMIT(job_.fine.sd, out(kUnitList), ires_);

  dbg.write(
      "(////1X,52(\"-\"),\" RESPONSE CALCULATIONS \",52(\"-\")//5X,\"GROUP-NUMBER\",5X,"
      "\"ENERGY-BOUNDARIES (eV)\",10X,\"RESPONSE (Bq)\"/)");
  float total = 0.0f;
  for (std::int32_t K = std::max(ITHR, 1); K <= ug.NG; ++K) {
    const double r = ug.RSUM[at(K - 1)];
    dbg.write("(I12,1P,E17.3,\" - \",1P,E10.3,1P,D22.3)", K, ug.EGRP[at(K - 1)], ug.EGRP[at(K)], r);
    total = static_cast<float>(static_cast<double>(total) + r);
  }
  dbg.write("(/1X,1P,E28.3,\" - \",1P,E10.3,1P,D22.3)", ug.EGRP[0], ug.EGRP[at(ug.NG)], total);
  ICOV = 1;
  return {};
}

// ---------------------------------------------------------------------------
// NCSUBSEC

void Mf33Reader::NCSUBSEC(std::int32_t IDBG, std::int32_t& R, std::int32_t J) {
  DebugOut dbg(out(IDBG));
  COVWORK& cw = job_.cw;
  job_.progress.TICKER();
  dbg.write("(////1X,51(\"-\"),\" NC-S.S.:\",I3,8(\"-\"))", J);
  get(R, "(33X,I11)", cw.LTY);
  ++R;
  dbg.write("(22X,I11)", cw.LTY);
  if (cw.LTY == 0) {
    // One LTY=0 list per run: a second one, wherever it stands, ends it.
    if (nci_ != 0) fatal54();
    get(R, "(2E11.0,33X,I11)", nc_e1_, nc_e2_, nci_);
    ++R;
    if (nci_ > kMaxNcref) fatal54();
    for (std::int32_t p = 0; p < nci_; p += 3) {
      std::array<float, 6> v{};
      get(R, "(6E11.4)", v);
      ++R;
      for (std::int32_t q = p; q < std::min(nci_, p + 3); ++q) {
        nc_pairs_[at(2 * q)] = v[at(2 * (q - p))];
        nc_pairs_[at(2 * q + 1)] = v[at(2 * (q - p) + 1)];
      }
    }
  } else {
    std::int32_t MATS = 0, MTS = 0, NEI = 0;
    get(R, "(22X,2I11,11X,I11)", MATS, MTS, NEI);
    ++R;
    if (NEI > 2) fatal54();
    // The list's numbers: XMFS, XLFSS and the pairs (energy, weight). The
    // standard they name was collected by NCREFS with its range, and its
    // section has been processed before this one.
    std::array<float, 6> v{};
    get(R, "(6E11.4)", v);
    ++R;
    dbg.write("(\" STANDARD MATERIAL (MATS)\",27X,\":\",I5)", MATS);
    dbg.write("(\" STANDARD REACTION TYPE (MTS)\",23X,\":\",I5/1X,72(\"-\"))", MTS);
    if (cw.LTY != 1) fatal54();
  }
  dbg.write("(1X,50(\"-\"),\" EOF S.S.:\",I3,8(\"-\"))", J);
}

// ---------------------------------------------------------------------------
// NISUBSEC

common::ErrorLevel Mf33Reader::NISUBSEC(std::int32_t IDBG, std::int32_t IDX, std::int32_t& R,
                                        std::int32_t J, std::int32_t MAT, std::int32_t MT,
                                        std::int32_t MAT1, std::int32_t MF1, std::int32_t MT1,
                                        std::int32_t LFS1, std::int32_t& ITHR, ResLimits& IRES) {
  DebugOut dbg(out(IDBG));
  job_.progress.TICKER();
  dbg.write("(////1X,57(\"-\"),\" NI-S.S.:\",I3,1X,57(\"-\")/)", J);

  NiList L;
  if (MF1 != 0 && MF1 != 3) {
    dbg.write(
        "(\" THE PROGRAM KELO DOES NOT PROCESS THE FILE    MF  =\",I5/\" FINAL EXCITED "
        "STATE OF THE RESIDUAL NUCLEUS:  LFS =\",I5)",
        MF1, LFS1);
    get(R, "(22X,4I11)", L.LT, L.LB, L.NT, L.NP);
    R += 1 + list_lines(L.NT);
    dbg.write("(1X,57(\"-\"),\" END S.S.:\",I3,56(\"-\"))", J);
    return {};
  }

  get(R, "(22X,4I11)", L.LT, L.LB, L.NT, L.NP);
  ++R;
  ni_head(dbg, L);
  const common::ErrorLevel IERR = ni_limits(L);
  if (IERR.at_least(1)) return IERR;

  COVWORK& cw = job_.cw;
  cw.NE1 = L.N;
  if (L.LB != 6) cw.NE2 = L.N;
  ni_values(R, L);
  ni_expand(L);
  ni_cross_blocks(IDX, MAT, MT, MAT1, MT1, L);

  if (dbg.live()) list_ni(dbg, L.LB, L.LT, L.NP, L.N, L.NP, L.NEC, MAT, MT, MAT1, MT1);
  dbg.write("(1X,57(\"-\"),\" END S.S.:\",I3,56(\"-\"))", J);

  // Only a list of the section's own reaction is a covariance of that
  // reaction. Any other list with another reaction holds the covariance
  // between the two: adding it to the reaction's own variances would be
  // wrong, and only the LB=6 form is made into an entry.
  const bool own = MAT1 == MAT && MT1 == MT;
  if (L.LB != 6 && own) coll_.COVCOLL(J, L.LB, ITHR, weighted(IDX), IRES);
  return {};
}

// The list's counts on the debugging unit, by the meaning LB gives them; an
// LB=6 list also settles its column energies here.
void Mf33Reader::ni_head(DebugOut& dbg, NiList& L) {
  if ((L.LB >= 0 && L.LB <= 4) || L.LB == 8) {
    dbg.write(
        "(\" NUMBER OF PAIRS IN THE SECOND ARRAY:    LT =\",I5/\" FLAG TO DETERMINE "
        "THE MEANINGS OF DATA: LB =\",I5/\" TOTAL NUMBER OF INPUT VALUES:           NT "
        "=\",I5/\" TOTAL NUMBER OF DATA PAIRS:             NP =\",I5)",
        L.LT, L.LB, L.NT, L.NP);
  } else if (L.LB == 5) {
    dbg.write(
        "(\" SYMMETRY FLAG:                          LS =\",I5/\" FLAG TO DETERMINE "
        "THE MEANINGS OF DATA: LB =\",I5/\" TOTAL NUMBER OF INPUT VALUES:           NT "
        "=\",I5/\" NUMBER OF ENTRIES IN THE ENERGY GRID:   NE =\",I5)",
        L.LT, L.LB, L.NT, L.NP);
  } else if (L.LB == 6) {
    dbg.write(
        "(\" FLAG TO DETERMINE THE MEANINGS OF DATA: LB  =\",I5/\" TOTAL NUMBER INPUT "
        "VALUES:              NT  =\",I5/\" NUMBER OF ENTRIES IN THE ENERGY GRID:   "
        "NER =\",I5)",
        L.LB, L.NT, L.NP);
    // A list without row energies has no columns either.
    L.NEC = L.NP > 0 ? (L.NT - 1) / L.NP : 0;
  }
}

// The limit checks, in the order of their codes' precedence: 52 for a flag
// this reader does not know, 51 for a list that does not fit the buffers, 53
// for a matrix that does not fit CWORK. Each failure is written, counted and
// returned; 0 when the list can be processed. The sizes are derived as the
// checks go, each only once the checks before it have passed.
common::ErrorLevel Mf33Reader::ni_limits(NiList& L) {
  io::TextUnit& listing = out(kUnitList);
  auto terminated = [&](std::int32_t code) {
    layout::write(listing, "(/\" PROCESSING TERMINATED\"//\" SORRY.\")");
    job_.fine.log.ERRREC(code);
    return common::ErrorLevel(code);
  };
  // 52: a flag this reader does not know.
  if (L.LB < 0 || L.LB == 7 || L.LB > 8) {
    layout::write(listing,
                  "(//\" ??? 52 ??? PROGRAM/LIBRARY ERROR: UNEXPECTED FLAG:\",\" LB =\",I6)", L.LB);
    return terminated(52);
  }
  // 51: the list does not fit the buffers. A pair list holds NT / 2
  // energies, which is NP when the list is well formed; the larger counts,
  // so that a list whose counts disagree cannot run past ECOV.
  L.pairs = L.LB <= 4 || L.LB == 8;
  L.NSET = L.LB == 6 ? L.NP + L.NEC : L.pairs ? std::max(L.NP, L.NT / 2) : L.NP;
  L.NVAL = L.NT - L.NSET;
  if (L.NSET > kEcovMax || L.NVAL > kFlistMax) {
    layout::write(listing,
                  "(//\" ??? 51 ??? PROGRAM/LIBRARY ERROR: I/O BUFFER OVERFLOW\"//\" NO OF ENERGY "
                  "POINTS =\",I9,\" > 641    OR:\"/\" NO OF COVARIANCE POINTS=\",I6,\" >\",I6)",
                  L.NSET, L.NVAL, kFlistMax);
    return terminated(51);
  }
  // 53: the matrix does not fit CWORK.
  L.N = (L.LB == 3 || L.LB == 4) ? L.NP - L.LT - 1 : L.NP - 1;
  L.NCOL = L.NEC - 1;
  const std::int32_t order = L.LB == 6 ? std::max(L.N, L.NCOL) : L.N;
  if (order > kCworkMax) {
    layout::write(listing,
                  "(//\" ??? 53 ??? PROGRAM/LIBRARY ERROR: WORK MATRIX \",\"OVERFLOW\"//\" SIZE OF "
                  "THE COV. CONTRIBUTION MATRIX =\",I6,\" >\",I6)",
                  order, kCworkMax);
    return terminated(53);
  }
  return {};
}

// The numbers of the list, exactly its lines, from record R on (advanced
// past them): energies into ECOV, matrix values into FLIST.
void Mf33Reader::ni_values(std::int32_t& R, const NiList& L) {
  COVWORK& cw = job_.cw;
  const std::int32_t nlines = list_lines(L.NT);
  std::int32_t m = 0;
  for (std::int32_t l = 0; l < nlines; ++l) {
    std::array<float, 6> v{};
    get(R, "(6E11.4)", v);
    ++R;
    for (float x : v) {
      if (m >= L.NT) break;
      std::int32_t e = -1, f = -1;  // 0-based places in ECOV, FLIST
      if (L.pairs) {
        (m % 2 == 0 ? e : f) = m / 2;
      } else if (m < L.NSET) {
        e = m;
      } else {
        f = m - L.NSET;
      }
      if (e >= 0 && e < kEcovMax) cw.ECOV[at(e)] = x;
      if (f >= 0 && f < kFlistMax) flist_[at(f)] = x;
      ++m;
    }
  }
}

// CWORK from the matrix values, by the list's flag.
void Mf33Reader::ni_expand(const NiList& L) {
  COVWORK& cw = job_.cw;
  // The matrix values in list order; a list shorter than its matrix gives
  // zeros for what it lacks.
  const std::int32_t nvals = L.pairs ? L.NT / 2 : std::max(L.NVAL, 0);
  auto F = [&](std::int32_t k) { return k >= 1 && k <= nvals ? flist_[at(k - 1)] : 0.0f; };
  auto clear = [&](std::int32_t nr, std::int32_t nc) {
    for (std::int32_t j = 1; j <= nc; ++j)
      for (std::int32_t i = 1; i <= nr; ++i) cw.CWORK(i, j) = 0.0f;
  };
  switch (L.LB) {
    case 0:
    case 1:
    case 8:
      // Each interval correlated only with itself: for LB=0 the absolute
      // variances (barn squared), which the collapse divides by the group
      // cross sections; for LB=1 relative variances; for LB=8 the variances
      // of the interval's mean that the collapse scales by the interval's
      // width.
      clear(L.N, L.N);
      for (std::int32_t i = 1; i <= L.N; ++i) cw.CWORK(i, i) = F(i);
      break;
    case 2:
      for (std::int32_t j = 1; j <= L.N; ++j)
        for (std::int32_t i = 1; i <= L.N; ++i) cw.CWORK(i, j) = F(i) * F(j);
      break;
    case 3: {
      const std::int32_t o = L.NP - L.LT;
      for (std::int32_t j = 1; j <= L.N; ++j)
        for (std::int32_t i = 1; i <= L.N; ++i) cw.CWORK(i, j) = F(i) * F(o + j);
      break;
    }
    case 4: {
      // LB=4 correlates the first array's components F(k) F(k') of two
      // energies only when both energies lie in the same interval l of the
      // second array, with the weight F'(l). On the first array's intervals
      // i and j this is, averaged uniformly in energy over both intervals,
      //   CWORK(i,j) = F(i) F(j) x sum over l of F'(l) w(i,l) w(j,l),
      // w(i,l) being the part of interval i that lies in interval l. When
      // both arrays share their energies this is F(i)**2 F'(i) on the
      // diagonal and zero elsewhere.
      const std::int32_t o = L.NP - L.LT;  // the second array's pairs follow the first's
      const std::int32_t nl = L.LT - 1;    // its intervals
      auto w = [&](std::int32_t i, std::int32_t l) {
        const float a = cw.ECOV[at(i - 1)], b = cw.ECOV[at(i)];
        const float c = cw.ECOV[at(o + l - 1)], d = cw.ECOV[at(o + l)];
        const double width = static_cast<double>(b) - static_cast<double>(a);
        const double part = std::min<double>(b, d) - std::max<double>(a, c);
        return width > 0.0 && part > 0.0 ? part / width : 0.0;
      };
      clear(L.N, L.N);
      for (std::int32_t l = 1; l <= nl && o + l < kEcovMax; ++l) {
        const double fl = F(o + l);
        if (fl == 0.0) continue;
        for (std::int32_t j = 1; j <= L.N; ++j) {
          const double wj = w(j, l);
          if (wj == 0.0) continue;
          for (std::int32_t i = 1; i <= L.N; ++i) {
            const double wi = w(i, l);
            if (wi == 0.0) continue;
            const double add = static_cast<double>(F(i)) * F(j) * fl * wi * wj;
            cw.CWORK(i, j) = static_cast<float>(static_cast<double>(cw.CWORK(i, j)) + add);
          }
        }
      }
      break;
    }
    case 5: {
      std::int32_t k = 0;
      if (L.LT == 0) {
        for (std::int32_t i = 1; i <= L.N; ++i)
          for (std::int32_t j = 1; j <= L.N; ++j) cw.CWORK(i, j) = F(++k);
      } else {
        for (std::int32_t i = 1; i <= L.N; ++i)
          for (std::int32_t j = i; j <= L.N; ++j) {
            const float v = F(++k);
            cw.CWORK(i, j) = v;
            cw.CWORK(j, i) = v;
          }
      }
      break;
    }
    case 6: {
      std::int32_t k = 0;
      for (std::int32_t i = 1; i <= L.N; ++i)
        for (std::int32_t j = 1; j <= L.NCOL; ++j) cw.CWORK(i, j) = F(++k);
      break;
    }
    default:
      break;
  }
}

// A cross-covariance with another reaction: one block in KELO.SC4 for each
// earlier request of it.
void Mf33Reader::ni_cross_blocks(std::int32_t IDX, std::int32_t MAT, std::int32_t MT,
                                 std::int32_t MAT1, std::int32_t MT1, const NiList& L) {
  if (L.LB == 6 && (MAT1 != MAT || MT1 != MT) && L.N >= 1 && L.NCOL >= 1) {
    std::int32_t NS = 0;
    std::array<std::int32_t, kMaxSameReact> LIST{};
    SAMEREACT(IDX, MAT1, MT1, NS, LIST);
    for (std::int32_t s = 0; s < NS; ++s) write_sc4(IDX, LIST[at(s)], L.N, L.NCOL, L.NSET);
  }
}

void Mf33Reader::list_ni(DebugOut& dbg, std::int32_t LB, std::int32_t LT, std::int32_t NP,
                         std::int32_t N, std::int32_t NER, std::int32_t NEC, std::int32_t MAT,
                         std::int32_t MT, std::int32_t MAT1, std::int32_t MT1) {
  const COVWORK& cw = job_.cw;
  std::array<float, kCworkMax> row{};
  auto energies = [&](std::int32_t from, std::int32_t n) {
    n = std::clamp(n, 0, kEcovMax - from);
    list_numbered(dbg, std::span<const float>(cw.ECOV.data() + from, at(n)));
  };
  // Row i of CWORK: its first i values (a lower triangle) or ncol of them.
  auto rows = [&](bool triangle, std::int32_t ncol) {
    for (std::int32_t i = 1; i <= N; ++i) {
      const std::int32_t nc = triangle ? i : ncol;
      for (std::int32_t j = 1; j <= nc; ++j) row[at(j - 1)] = cw.CWORK(i, j);
      dbg.write("(I5,\":  \",1P,12E10.3/(1P,E18.3,1P,11E10.3))", i,
                std::span<const float>(row.data(), at(std::max(nc, 0))));
    }
  };
  auto lower_triangle = [&]() {
    dbg.write("(/\" COVARIANCE MATRIX\",20X,\"LOWER TRIANGLE\"/)");
    rows(true, 0);
  };
  auto table = [&](std::string_view which, std::int32_t from, std::int32_t n) {
    dbg.write("(/\" E(\",A,\") TABLE:\"/)", which);
    energies(from, n);
  };
  dbg.write("(//\" ENERGY BOUNDARIES (IN eV)\"/)");
  if (LB == 3 || LB == 4) {
    table("k", 0, NP - LT);
    table("l", std::max(NP - LT, 0), LT);
    lower_triangle();
  } else if (LB == 6) {
    table("k", 0, NER);
    table("l", std::max(NER, 0), NEC);
    dbg.write(
        "(/\" CROSS-COVARIANCE MATRIX\",9X,\"ROWS: MAT=\",I5,\" MT=\",I4,9X,\"COLUMNS: "
        "MAT=\",I5,\" MT=\",I4/)",
        MAT, MT, MAT1, MT1);
    rows(false, NEC - 1);
  } else {
    energies(0, NP);
    if (LB == 1 || LB == 8) {
      dbg.write(
          "(/\" COVARIANCE MATRIX\",20X,\"MAIN DIAGONAL (OFF-DIAGONAL\",\" ELEMENTS = "
          "0)\"/)");
      std::array<float, kCworkMax> diag{};
      for (std::int32_t i = 1; i <= N; ++i) diag[at(i - 1)] = cw.CWORK(i, i);
      list_numbered(dbg, std::span<const float>(diag.data(), at(std::max(N, 0))));
    } else {
      lower_triangle();
    }
  }
}

void Mf33Reader::write_sc4(std::int32_t IDX, std::int32_t L, std::int32_t N, std::int32_t NCOL,
                           std::int32_t NSET) {
  const RequestList& rl = job_.fine.rl;
  io::SeqUnit& sc4 = job_.fine.units.seq(kUnitSc4);
  auto req = [&](std::int32_t k) {
    common::scratch::SC4REQ r;
    r.IREQ = k;
    r.NAME = rl.nam.NAME[at(k)];
    r.DETSIZ = rl.val.DETSIZ[at(k)];
    r.COVNAM = rl.nam.COVNAM[at(k)];
    r.COVTHC = rl.val.COVTHC[at(k)];
    r.ANISOT = rl.val.ANISOT[at(k)];
    return r;
  };
  sc4.write(common::scratch::encode(req(IDX)));
  sc4.write(common::scratch::encode(req(L)));
  sc4.write(common::scratch::encode(common::scratch::SC4SIZE{N, NCOL}));
  sc4.write(common::scratch::encode_reals(std::span<const float>(job_.cw.ECOV.data(), at(NSET))));
  std::array<float, kCworkMax> row{};
  for (std::int32_t i = 1; i <= N; ++i) {
    for (std::int32_t j = 1; j <= NCOL; ++j) row[at(j - 1)] = job_.cw.CWORK(i, j);
    sc4.write(common::scratch::encode_reals(std::span<const float>(row.data(), at(NCOL))));
  }
}

// ---------------------------------------------------------------------------
// SAMEREACT

void Mf33Reader::SAMEREACT(std::int32_t IDX, std::int32_t MAT1, std::int32_t MT1, std::int32_t& NS,
                           std::array<std::int32_t, kMaxSameReact>& LIST) {
  const RequestList& rl = job_.fine.rl;
  io::SeqUnit& sc1 = job_.fine.units.seq(kUnitSc1);
  NS = 0;
  for (std::int32_t J = 1; J <= IDX - 1 && J <= kMaxReq; ++J) {
    if (rl.val.MAT[at(J)] != MAT1 || rl.val.MT[at(J)] != MT1) continue;
    if (FINDDONE(sc1, rl, 2, J, 1, true) > 0 && NS < kMaxSameReact) LIST[at(NS++)] = J;
  }
}

std::unique_ptr<CovarianceSteps> make_covariance_steps(CovarianceJob& job) {
  return std::make_unique<Mf33Reader>(job);
}

}  // namespace kelo
