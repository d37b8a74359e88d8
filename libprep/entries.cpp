// The library entries of KELO: ENTRYFIND, XSENTRY, LIBLIST.
#include "libprep/entries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "libprep/group_collapse.h"
#include "libprep/kelodims.h"
#include "libprep/sc1_cache.h"

namespace kelo {

namespace {

using common::xsl::BlockHead;
using common::xsl::XslFile;

// The detector size as the listings show it: "=" and the value, or "@" and
// the magnitude of a negative one.
char size_sign(float v) { return v >= 0.0f ? '=' : '@'; }

XslFile library(io::Units& units, std::int32_t NG) { return XslFile(units.direct(kUnitXsl), NG); }

// The record of the first block of the library that `found` takes (given the
// library, the block's head and its record), 0 when none does.
std::int32_t first_block(io::Units& units, std::int32_t NG,
                         const std::function<bool(XslFile&, const BlockHead&, int)>& found) {
  XslFile xsl = library(units, NG);
  const common::xsl::Head4 h4 = xsl.read_head4_checked();
  int r = common::xsl::kFirstBlock;
  for (std::int32_t b = 1; b <= h4.nblk; ++b) {
    const BlockHead h = xsl.read_blkhead(r);
    if (found(xsl, h, r)) return r;
    r = common::xsl::next_block(r, h, NG);
  }
  return 0;
}

}  // namespace

bool block_matches(const BlockHead& h, const RequestList& rl, std::int32_t IREQ) {
  const auto i = static_cast<std::size_t>(IREQ);
  if (h.mat < 0 && h.mt < 0) {
    if (h.name != rl.nam.NAME[i].view()) return false;
  } else if (h.mat != rl.val.MAT[i] || h.mt != rl.val.MT[i]) {
    return false;
  }
  return h.detsiz[0] == rl.val.DETSIZ[i][0] && h.detsiz[1] == rl.val.DETSIZ[i][1] &&
         h.covnam == rl.nam.COVNAM[i].view() && h.covthc[0] == rl.val.COVTHC[i][0] &&
         h.covthc[1] == rl.val.COVTHC[i][1] && h.anisot == rl.val.ANISOT[i];
}

void ENTRYFIND(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t IREQ,
               bool& NEW, std::int32_t& IREC) {
  IREC = first_block(units, NG,
                     [&](XslFile&, const BlockHead& h, int) { return block_matches(h, rl, IREQ); });
  NEW = IREC == 0;
}

bool CROSSFIND(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t IROW,
               const BlockHead& col) {
  return first_block(units, NG, [&](XslFile& xsl, const BlockHead& h, int r) {
           if (h.icov != 2 || !block_matches(h, rl, IROW)) return false;
           const common::xsl::RefHead ref = xsl.read_refhead(r + 1);
           const common::xsl::ReactionId& referred = ref;
           return referred == col && ref.mat == col.mat && ref.mt == col.mt;
         }) != 0;
}

void cross_covariance_refs(io::TapeUnit& tape, std::int32_t IREC,
                           const std::function<void(std::int32_t, std::int32_t)>& emit) {
  std::int32_t R = IREC;
  // One record read with a layout, blanks as zeros; false past the tape's
  // end or when the record does not fit the layout.
  auto get = [&tape, &R](std::string_view fmt, auto&... v) {
    if (R < 1 || !tape.has_line(R)) return false;
    return layout::read(tape.line(R++), fmt, layout::Blanks::Zero, v...);
  };
  // Lines of a list of n numbers, six to a line.
  auto lines = [](std::int64_t n) { return n > 0 ? (n + 5) / 6 : 0; };
  auto skip = [&R](std::int64_t n) {
    const std::int64_t to = std::int64_t{R} + n;
    if (to > std::numeric_limits<std::int32_t>::max()) return false;
    R = static_cast<std::int32_t>(to);
    return true;
  };
  std::int32_t NL = 0, MAT = 0, MT = 0;
  if (!get("(55X,I11,I4,2X,I3)", NL, MAT, MT)) return;
  for (std::int32_t I = 1; I <= NL; ++I) {
    float XMF1 = 0.0f, XLFS1 = 0.0f;
    std::int32_t MAT1 = 0, MT1 = 0, NC = 0, NI = 0;
    if (!get("(2F11.0,4I11)", XMF1, XLFS1, MAT1, MT1, NC, NI)) return;
    const auto MF1 = static_cast<std::int32_t>(std::lround(XMF1));
    if (MAT1 == 0) MAT1 = MAT;
    if (MT1 == 0) MT1 = MT;
    for (std::int32_t j = 1; j <= NC; ++j) {
      std::int32_t LTY = 0;
      if (!get("(33X,I11)", LTY)) return;
      std::int32_t a = 0, b = 0, n = 0;
      if (LTY == 0) {
        // NCI pairs of a coefficient and an MT.
        if (!get("(55X,I11)", n) || !skip(lines(2 * std::int64_t{n}))) return;
      } else {
        // The standard's energies: 2 NEI + 2 numbers.
        if (!get("(22X,2I11,11X,I11)", a, b, n) || !skip(lines(2 * std::int64_t{n} + 2))) return;
      }
    }
    for (std::int32_t j = 1; j <= NI; ++j) {
      std::int32_t LT = 0, LB = 0, NT = 0, NP = 0;
      if (!get("(22X,4I11)", LT, LB, NT, NP)) return;
      const std::int32_t NEC = NP > 0 ? (NT - 1) / NP : 0;
      if ((MF1 == 0 || MF1 == 3) && LB == 6 && (MAT1 != MAT || MT1 != MT) && NP >= 2 && NEC >= 2) {
        emit(MAT1, MT1);
      }
      if (!skip(lines(NT))) return;
    }
  }
}

BlockHead request_blkhead(const RequestList& rl, std::int32_t IREQ, std::int32_t MAT,
                          std::int32_t MT, std::int32_t ITHR, std::int32_t ICOV) {
  const auto i = static_cast<std::size_t>(IREQ);
  BlockHead h;
  static_cast<common::xsl::ReactionId&>(h) = reaction(rl, IREQ);
  h.anisot = rl.val.ANISOT[i];
  h.mat = MAT;
  h.mt = MT;
  h.ithr = ITHR;
  h.icov = ICOV;
  return h;
}

void write_entry_heading(layout::Sink& out, const RequestList& rl, std::int32_t IREQ) {
  const auto i = static_cast<std::size_t>(IREQ);
  const float d1 = rl.val.DETSIZ[i][0];
  layout::write(out,
                "(////1X,127(\"=\")/\" EVALUATED CROSS SECTION OF THE DETECTOR:  \",A8,2X,A1,"
                "1P,2E11.3,2X,A2,1P,2E11.3,0P,F7.1/1X,127(\"=\"))",
                rl.nam.NAME[i].view(), size_sign(d1), std::fabs(d1), rl.val.DETSIZ[i][1],
                rl.nam.COVNAM[i].view(), rl.val.COVTHC[i][0], rl.val.COVTHC[i][1],
                rl.val.ANISOT[i]);
}

void XSENTRY(FineGroupJob& job, float EMIN, float EMAX, std::int32_t IREQ, std::int32_t& J0,
             std::int32_t& ITHR) {
  io::TextUnit& out = job.units.text(kUnitList);
  USERGRP& ug = job.ug;
  const std::int32_t NG = ug.NG;

  // The response by name: the request's self- and cover-shielded values.
  // Pass 2 shares levels by MAT and MT: a request whose values a near-equal
  // request of another name made (a MAT.MT number before the name, foils
  // within the cache's tolerance) has them under that name only, so a
  // request of a material is then sought by MAT and MT.
  const auto i = static_cast<std::size_t>(IREQ);
  io::SeqUnit& sc1 = job.units.seq(kUnitSc1);
  const bool by_name = FINDDONE(sc1, job.rl, 3, IREQ, 2, true) > 0;
  const std::int32_t mode =
      !by_name && job.rl.val.MAT[i] > 0 && FINDDONE(sc1, job.rl, 2, IREQ, 2, true) > 0 ? 2 : 3;
  std::array<std::int32_t, kResLimits> IRES{};
  RESPLIM(job, EMIN, EMAX, mode, IREQ, J0, IRES);

  layout::write(out, "(\" \")");
  write_entry_heading(out, job.rl, IREQ);
  PRLIMIT(job.sd, out, IRES);

  // The weighted values are in SIGF already.
  std::int32_t ithr_response = 1;
  COLLAPSE(job.sd, ug, job.units.seq(kUnitSc1), out, true, J0, ithr_response, 1);

  // The first group with a non-zero cross section (a group with a response
  // but no weighting flux has none).
  ITHR = NG + 1;
  for (std::int32_t k = 1; k <= NG; ++k) {
    if (ug.SIGU[static_cast<std::size_t>(k - 1)] > 0.0f) {
      ITHR = k;
      break;
    }
  }

  const BlockHead h = request_blkhead(job.rl, IREQ, job.rl.val.MAT[i], job.rl.val.MT[i], ITHR, 0);
  const std::size_t first = static_cast<std::size_t>(std::min(ITHR, NG + 1) - 1);
  const std::span<const float> xs(ug.SIGU.data() + first, static_cast<std::size_t>(NG) - first);
  library(job.units, NG).append_block(h, xs);
}

void LIBLIST(io::Units& units, std::int32_t NG) {
  io::TextUnit& out = units.text(kUnitList);
  XslFile xsl = library(units, NG);
  const int lrecl = common::xsl::LRECL(NG);

  const std::string description = xsl.read_description();
  layout::write(out,
                "(\" \"//1X,127(\"=\")/\" THE CONTENTS OF THE USER'S CROSS\",\" SECTION LIBRARY "
                "IN\",I3,\" GROUPS\"/1X,127(\"=\")///\" DESCRIPTION: \",'\"',A,'\"'///\" ENERGY "
                "GRID (UNIT = MeV):\"/)",
                NG, description);

  std::array<float, kMaxBounds> elib{};
  const auto nb = static_cast<std::size_t>(NG + 1);
  xsl.read_elib(std::span<float>(elib.data(), nb));
  for (std::size_t i = 1; i <= nb; i += 12) {
    const std::size_t n = std::min<std::size_t>(12, nb - i + 1);
    layout::write(out, "(I4,\":  \",1P,12E10.3)", static_cast<int>(i),
                  std::span<const float>(elib.data() + i - 1, n));
  }

  const common::xsl::Head4 h4 = xsl.read_head4_checked();
  layout::write(out,
                "(//\" NUMBER OF CROSS SECTION DATA BLOCKS:\",I7/\" NUMBER OF DATA RECORDS IN THE "
                "LIBRARY:\",I5/\" RECORD LENGTH (BYTES):\",I21///1X,127(\"=\")/\"  BLOCK \","
                "15(\"-\"),\" DETECTOR \",15(\"-\"),1X,8(\"-\"),\" COVER \",9(\"-\"),\" ANISO- "
                "FIRST COV. DATA\"/\"   No   NAME      MAT  MT  ----- GEOMETRY ------ NAME \","
                "\"----- GEOMETRY ---- TROPY  GROUP AVAILABLE\"/1X,127(\"=\")/)",
                h4.nblk, h4.nxtrec - 1, lrecl);

  int r = common::xsl::kFirstBlock;
  for (std::int32_t b = 1; b <= h4.nblk; ++b) {
    const BlockHead h = xsl.read_blkhead(r);
    r += 1;
    layout::write(out, "(I5,3X,A8,I5,I4,2X,A1,1P,2E10.3,2X,A2,1X,1P,2E10.3,0P,F8.2,I5,I7)", b,
                  h.name, h.mat, h.mt, size_sign(h.detsiz[0]), std::fabs(h.detsiz[0]), h.detsiz[1],
                  h.covnam, h.covthc[0], h.covthc[1], h.anisot, h.ithr, h.icov);
    const int rows = NG - h.ithr + 1;
    if (h.icov == 0) {
      r += 1;
    } else if (h.icov == 1) {
      r += 1 + rows;
    } else {
      const common::xsl::RefHead ref = xsl.read_refhead(r);
      r += 1;
      if (ref.covflag == 1.0f) r += rows;
      layout::write(out,
                    "(8X,A8,I5,I4,2X,A1,1P,2E10.3,2X,A2,1X,1P,2E10.3,22X,\"(REFERRED "
                    "DETECTOR)\")",
                    ref.name, ref.mat, ref.mt, size_sign(ref.detsiz[0]), std::fabs(ref.detsiz[0]),
                    ref.detsiz[1], ref.covnam, ref.covthc[0], ref.covthc[1]);
    }
  }
  layout::write(out, "(/1X,127(\"=\")/)");
}

}  // namespace kelo
