// The group covariance collapse: a work matrix CWORK on the energy intervals
// of an MF=33 list becomes relative covariances of the user's groups, each
// interval pair weighted by the shares of the two groups' responses that lie
// in the two intervals. The same collapse with two different responses makes
// the cross-covariance of two requests (a kind-2 library entry).
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "common/io/io.h"
#include "common/xsl.h"
#include "libprep/entries.h"
#include "libprep/group_collapse.h"
#include "libprep/kelodims.h"
#include "libprep/mf33_reader.h"
#include "libprep/positions.h"
#include "libprep/sc1_cache.h"

namespace kelo {

void CovCollapse::form_response(std::int32_t IDX, std::int32_t& ITHR, ResLimits& IRES) {
  FineGroupJob& f = job_.fine;
  RESPLIM(f, job_.cw.EMIN, job_.cw.EMAX, 2, IDX, j0_, IRES);
  COLLAPSE(f.sd, f.ug, f.units.seq(kUnitSc1), f.units.text(kUnitList), false, j0_, ithrc_, 1);
  ITHR = ithrc_;
  owner_ = IDX;
}

void CovCollapse::ensure_response(std::int32_t IDX, std::int32_t& ITHR, ResLimits& IRES) {
  if (owner_ != IDX) form_response(IDX, ITHR, IRES);
}

void CovCollapse::COVCOLL(std::int32_t J, std::int32_t LB, std::int32_t& ITHR, std::int32_t IDX,
                          ResLimits& IRES) {
  FineGroupJob& f = job_.fine;
  SANDDATA& sd = f.sd;
  USERGRP& ug = f.ug;
  if (LB == 8) {
    // The master library's cross section without shielding, collapsed when
    // it was cached (level 0, found by MAT and MT whatever the geometry).
    io::SeqUnit& sc1 = f.units.seq(kUnitSc1);
    sigu0_.fill(0.0f);
    if (FINDDONE(sc1, f.rl, 2, IDX, 0, false) > 0) {
      std::vector<std::uint8_t> fine;
      if (!sc1.read(fine)) sc1.fail("READ: THE FINE-GROUP RECORD OF A CACHE ENTRY IS MISSING");
      std::int32_t ithr0 = 0;
      read_sc1group(sc1, ithr0, sigu0_, ug.NG);
    }
  }
  if (J == 1 || owner_ != IDX) form_response(IDX, ITHR, IRES);
  siguc_ = ug.SIGU;
  if (!limit_.on) {
    std::copy(sd.SIGF.begin(), sd.SIGF.end(), sd.XSF.begin());
    collapse(ithrc_, 0, LB, j0_, j0_, ug.RSUM);
    return;
  }
  // Within a part of the range: the response there gives the shares of the
  // intervals, and the group responses of the whole range (RSUM, untouched
  // by RESPLIM) stay what they are fractions of, so a group half inside the
  // part gets the share of its response that lies inside. The whole range's
  // response is put back for the lists and blocks that follow.
  const float lo = std::max(limit_.lo, job_.cw.EMIN);
  const float hi = std::min(limit_.hi, job_.cw.EMAX);
  if (!(lo < hi)) return;
  const std::array<float, kSandGroups> whole = sd.SIGF;
  std::int32_t jpart = kSandPoints;
  ResLimits scratch{};
  RESPLIM(f, lo, hi, 2, IDX, jpart, scratch);
  std::copy(sd.SIGF.begin(), sd.SIGF.end(), sd.XSF.begin());
  collapse(ithrc_, 0, LB, jpart, jpart, ug.RSUM);
  sd.SIGF = whole;
  std::copy(sd.SIGF.begin(), sd.SIGF.end(), sd.XSF.begin());
}

void CovCollapse::CROSSCOV(std::int32_t IDX1, std::int32_t IDX2, std::int32_t N1, std::int32_t N2) {
  FineGroupJob& f = job_.fine;
  SANDDATA& sd = f.sd;
  USERGRP& ug = f.ug;
  COVWORK& cw = job_.cw;
  const std::int32_t NG = ug.NG;
  ug.GCOV.fill(0.0f);
  const std::int32_t O = N1 + 1;
  cw.NE1 = N1;
  cw.NE2 = N2;

  // The columns' reaction must have its entry already.
  bool fresh = true;
  std::int32_t irec = 0;
  ENTRYFIND(f.units, f.rl, NG, IDX2, fresh, irec);
  if (fresh) return;

  // The rows: the response the request's own section was collapsed with.
  std::int32_t ithr_rows = 0;
  ResLimits scratch{};
  ensure_response(IDX1, ithr_rows, scratch);

  // The columns: the referred request's response and its own group
  // responses, which normalise the column shares; the rows' SIGF, RSUM and
  // SIGU are kept as they were, so that further blocks of the same request
  // see them unchanged.
  const std::array<float, kSandGroups> sigf = sd.SIGF;
  const std::array<double, kMaxGroups> rsum = ug.RSUM;
  const std::array<float, kMaxGroups> sigu = ug.SIGU;
  std::int32_t JC = kSandPoints, ithr_cols = 0;
  RESPLIM(f, cw.EMIN, cw.EMAX, 2, IDX2, JC, scratch);
  COLLAPSE(sd, ug, f.units.seq(kUnitSc1), f.units.text(kUnitList), false, JC, ithr_cols, 1);
  rsumc_ = ug.RSUM;
  std::copy(sd.SIGF.begin(), sd.SIGF.end(), sd.XSF.begin());
  sd.SIGF = sigf;
  ug.RSUM = rsum;
  ug.SIGU = sigu;

  common::xsl::XslFile xsl(f.units.direct(kUnitXsl), NG);
  const common::xsl::BlockHead h2 = xsl.read_blkhead(irec);
  siguc_.fill(0.0f);
  xsl.read_values(irec + 1, h2.ithr, std::span<float>(siguc_.data(), at(NG)));

  const std::int32_t ITHR = std::min(ithrc_, h2.ithr);
  collapse(ITHR, O, 6, j0_, JC, rsumc_);

  const auto i1 = at(IDX1);
  const common::xsl::BlockHead h =
      request_blkhead(f.rl, IDX1, f.rl.val.MAT[i1], f.rl.val.MT[i1], ITHR, 2);
  common::xsl::RefHead ref;
  static_cast<common::xsl::ReactionId&>(ref) = h2;
  ref.mat = h2.mat;
  ref.mt = h2.mt;
  ref.covflag = 1.0f;
  std::vector<float> rows;
  if (ITHR <= NG) {
    rows.reserve(at(NG - ITHR + 1) * at(NG - ITHR + 1));
    for (std::int32_t k1 = ITHR; k1 <= NG; ++k1)
      for (std::int32_t k2 = ITHR; k2 <= NG; ++k2) rows.push_back(ug.GCOV(k1, k2));
  }
  xsl.append_block(h, ref, rows);
}

void CovCollapse::shares(Shares& s, std::int32_t KS, std::int32_t O, std::int32_t NE,
                         std::span<const float> resp, std::int32_t JF) const {
  const SANDDATA& sd = job_.fine.sd;
  const USERGRP& ug = job_.fine.ug;
  const COVWORK& cw = job_.cw;
  NE = std::clamp(NE, 0, std::min(kCworkMax, kEcovMax - 1 - O));
  JF = std::max(JF, 1);
  for (std::int32_t K = std::max(KS, 1); K <= ug.NG; ++K) {
    const std::size_t g = at(K - 1);
    const float glo = ug.EGRP[g];
    const float ghi = ug.EGRP[g + 1];
    std::int32_t n = 0;
    for (std::int32_t k = 1; k <= NE; ++k) {
      const float lo = cw.ECOV[at(O + k - 1)];
      const float hi = cw.ECOV[at(O + k)];
      if (hi <= glo) continue;
      if (lo >= ghi) break;
      const float A = std::max(lo, glo);
      const float B = std::min(hi, ghi);
      double S = 0.0;
      for (std::int32_t J = JF; J <= kSandGroups; ++J) {
        const float e0 = sd.EB[at(J - 1)];
        const float e1 = sd.EB[at(J)];
        if (e1 <= A) continue;
        if (e0 >= B) break;
        const float frac = (std::min(B, e1) - std::max(A, e0)) / (e1 - e0);
        S += static_cast<double>(frac) * static_cast<double>(resp[at(J - 1)]);
      }
      s.interval[g][at(n)] = k;
      s.share[g][at(n)] = S;
      s.width[g][at(n)] = B - A;
      ++n;
    }
    s.count[g] = n;
  }
}

void CovCollapse::collapse(std::int32_t KS, std::int32_t O, std::int32_t LB, std::int32_t JR,
                           std::int32_t JC, std::span<const double> colresp) {
  SANDDATA& sd = job_.fine.sd;
  USERGRP& ug = job_.fine.ug;
  const COVWORK& cw = job_.cw;
  const std::int32_t NG = ug.NG;
  KS = std::max(KS, 1);
  shares(rows_, KS, 0, cw.NE1, sd.SIGF, JR);
  shares(cols_, KS, O, cw.NE2, std::span<const float>(sd.XSF.data(), kSandGroups), JC);

  for (std::int32_t K1 = KS; K1 <= NG; ++K1) {
    job_.progress.TICKER();
    const std::size_t g1 = at(K1 - 1);
    const double r1 = ug.RSUM[g1];
    // A group without response keeps zero covariance.
    if (r1 == 0.0) continue;
    for (std::int32_t K2 = KS; K2 <= NG; ++K2) {
      // LB=8 only adds to the diagonal.
      if (LB == 8 && K2 != K1) continue;
      const std::size_t g2 = at(K2 - 1);
      const double c2 = colresp[g2];
      if (c2 == 0.0) continue;
      float& G = ug.GCOV(K1, K2);
      for (std::int32_t a = 0; a < rows_.count[g1]; ++a) {
        const std::int32_t k = rows_.interval[g1][at(a)];
        const double S1 = rows_.share[g1][at(a)];
        double S2 = 0.0;
        for (std::int32_t b = 0; b < cols_.count[g2]; ++b) {
          const std::int32_t l = cols_.interval[g2][at(b)];
          const double S3 = cols_.share[g2][at(b)];
          if (LB == 8) {
            if (l != k || !(cols_.width[g2][at(b)] > 0.0f)) continue;
            const float dk = cw.ECOV[at(k)] - cw.ECOV[at(k - 1)];
            S2 = S2 + static_cast<double>(cw.CWORK(k, k)) * S3 * static_cast<double>(dk) /
                          static_cast<double>(cols_.width[g2][at(b)]);
          } else {
            S2 = S2 + static_cast<double>(cw.CWORK(k, l)) * S3;
          }
        }
        const double T = S1 * S2 / (r1 * c2);
        if (LB == 8) {
          const float s0 = sigu0_[g1] * sigu0_[g1];
          if (s0 != 0.0f) G = static_cast<float>(static_cast<double>(G) + T / s0);
        } else if (LB == 0) {
          // The list holds absolute covariances (barn squared).
          const float s = ug.SIGU[g1] * siguc_[g2];
          if (s != 0.0f) G = static_cast<float>(static_cast<double>(G) + T / s);
        } else {
          G = static_cast<float>(static_cast<double>(G) + T);
        }
      }
    }
  }
}

}  // namespace kelo
