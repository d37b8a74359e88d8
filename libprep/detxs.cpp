// The fine-group cross sections of a request, level by level, with the
// scratch cache that keeps each level once.
#include "libprep/detxs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "libprep/positions.h"

namespace kelo {
namespace {

using common::kPageBreak;

// The identification block that opens every refusal of an MF=3 section.
void write_request_ident(layout::Sink& out, const RequestList& rl, std::int32_t idx) {
  const auto i = static_cast<std::size_t>(idx);
  layout::write(out,
                "(A//\" USER'S REQUEST LIST ITEM NO.:\",I3/\" NAME: \",A/\" GEOMETRY:\",1P,"
                "2E11.3/\" COVER NAME: \",A/\" GEOMETRY:\",1P,2E11.3/\" ANISOTROPY:\",0P,F6.2)",
                kPageBreak, idx, rl.nam.NAME[i].view(), rl.val.DETSIZ[i], rl.nam.COVNAM[i].view(),
                rl.val.COVTHC[i], rl.val.ANISOT[i]);
}

// Reads master record r with a layout; false when it is beyond the last line
// or not laid out so.
template <class... A>
bool read_master(io::TapeUnit& tape, std::int64_t r, std::string_view fmt, A&... args) {
  if (r < 1 || !tape.has_line(r)) return false;
  return layout::read(tape.line(r), fmt, layout::Blanks::Zero, args...);
}

// The head of the cache entry of a level.
SC1HEAD entry_head(const RequestList& rl, std::int32_t ipass, std::int32_t ireq,
                   std::int32_t level) {
  const auto i = static_cast<std::size_t>(ireq);
  SC1HEAD h;
  if (ipass == 1) {
    h.COVNAM = rl.nam.COVNAM[i];
    if (level >= 1) {
      h.COVTHC = rl.val.COVTHC[i];
      h.ANISOT = rl.val.ANISOT[i];
    }
    return h;
  }
  h.NAME = rl.nam.NAME[i];
  h.MAT = rl.val.MAT[i];
  h.MT = rl.val.MT[i];
  if (level >= 1) {
    h.DETSIZ = rl.val.DETSIZ[i];
    h.ANISOT = rl.val.ANISOT[i];
  }
  if (level >= 2) {
    h.COVNAM = rl.nam.COVNAM[i];
    h.COVTHC = rl.val.COVTHC[i];
  }
  return h;
}

// Appends an entry for XSF(jf..640) and its collapse to the end of the cache,
// leaving the file ended after it.
void append_entry(FineGroupJob& job, SC1HEAD head, std::int32_t jf) {
  io::SeqUnit& sc1 = job.units.seq(kUnitSc1);
  std::vector<std::uint8_t> buf;
  while (sc1.read(buf)) {
  }
  sc1.backspace();  // over the end mark
  head.JFIRST = jf;
  sc1.write(common::scratch::encode(head));
  write_sc1fine(sc1, job.sd.XSF, jf);
  std::int32_t ithr = 0;
  COLLAPSE(job.sd, job.ug, sc1, job.units.text(kUnitList), false, jf, ithr, 0);
  write_sc1group(sc1, ithr, job.ug.SIGU, job.ug.NG);
  sc1.endfile();
  sc1.backspace();
}

// The level-2 refusal when the cover's transmission (or the request's
// self-shielded entry) is not in the cache.
void write_missing_shield(FineGroupJob& job, std::int32_t ireq) {
  const auto i = static_cast<std::size_t>(ireq);
  layout::write(job.units.text(kUnitList),
                "(A/\" USER'S REQUEST LIST ITEM No =\",I3//\" NAME:\",T20,A/\" DETSIZ:\",T20,1P,"
                "2E11.3/\" COVNAM:\",T20,A/\" COVTHC:\",T20,1P,2E11.3/\" ANISOT:\",T20,1P,E11.3//"
                "\" THE SELF-SHIELDED CROSS SECTION CANNOT BE FOUND\"//\" ??? 31 ???   "
                "PROCESSING SKIPPED\")",
                kPageBreak, ireq, job.rl.nam.NAME[i].view(), job.rl.val.DETSIZ[i],
                job.rl.nam.COVNAM[i].view(), job.rl.val.COVTHC[i], job.rl.val.ANISOT[i]);
}

// Finds the entry of a level and reads its values into v; 0 when absent.
std::int32_t fetch(FineGroupJob& job, std::int32_t mode, std::int32_t ireq, std::int32_t level,
                   std::span<float> v) {
  io::SeqUnit& sc1 = job.units.seq(kUnitSc1);
  const std::int32_t jf = FINDDONE(sc1, job.rl, mode, ireq, level, true);
  if (jf > 0) read_sc1fine(sc1, v, jf);
  return jf;
}

// The mass number from the ZA of the MF=3 head at record r (0 when it cannot
// be read: it only labels the print-out).
std::int32_t mass_number(io::TapeUnit& tape, std::int32_t r) {
  float za = 0.0f;
  if (!read_master(tape, r, "(F11.0)", za)) return 0;
  return static_cast<std::int32_t>(std::lround(std::fmod(za, 1000.0f)));
}

}  // namespace

common::ErrorLevel READXS3(FineGroupJob& job, std::int32_t MODE, std::int32_t IDX, std::int32_t& IZ,
                           std::int32_t& IA, std::int32_t& JFIRST) {
  const auto i = static_cast<std::size_t>(IDX);
  const RequestList& rl = job.rl;
  std::int32_t matx, mtx, r;
  if (MODE == 1) {
    matx = 100 * ZOFSYMB(rl.nam.COVNAM[i].view());
    mtx = 1;
    r = rl.val.IPOS[i][2];
  } else {
    matx = rl.val.MAT[i];
    mtx = rl.val.MT[i];
    r = rl.val.IPOS[i][0];
  }
  layout::Sink& out = job.units.text(kUnitList);
  // Every refusal: the request's identification, the coded line, code 31.
  auto refuse = [&](std::string_view what, auto... extra) {
    write_request_ident(out, rl, IDX);
    layout::write(out, what, matx, mtx, extra...);
    job.log.ERRREC(31);
    return common::ErrorLevel(31);
  };
  if (r < 1) {  // no record: the section is not in the master library
    return refuse("(/\" ??? 31 ??? FILE MF=3 IS LACKING, MAT =\",I5,\" MT =\",I3)");
  }
  IZ = matx / 100;
  io::TapeUnit& tape = job.units.tape(kUnitMaster);
  auto unreadable = [&](std::int64_t rec) {
    return refuse(
        "(/\" ??? 31 ??? FILE MF=3 CANNOT BE READ, MAT =\",I5,\" MT =\",I3,\" RECORD\",I8)", rec);
  };
  IA = 0;
  if (MODE != 1) {
    float za = 0.0f;
    if (!read_master(tape, r, "(F11.0)", za)) return unreadable(r);
    IA = static_cast<std::int32_t>(std::lround(std::fmod(za, 1000.0f)));
  }
  std::int32_t np = 0;
  if (!read_master(tape, r + 1, "(55X,I11)", np)) return unreadable(r + 1);
  if (np > kSandPoints) {
    return refuse(
        "(/\" ??? 31 ??? FILE MF=3 HAS MORE POINTS THAN THE SAND II GRID, MAT =\",I5,"
        "\" MT =\",I3,\" NP =\",I6)",
        np);
  }
  if (np < 0) return unreadable(r + 1);
  const std::int32_t jfirst = kSandPoints + 1 - np;
  std::int64_t rec = r + 3;
  for (std::int32_t k = jfirst; k <= kSandPoints; k += 3, ++rec) {
    const std::int32_t n = std::min(k + 2, kSandPoints) - k + 1;
    std::array<float, 6> f{};
    bool ok;
    if (n == 3)
      ok = read_master(tape, rec, "(6F11.0)", f[0], f[1], f[2], f[3], f[4], f[5]);
    else if (n == 2)
      ok = read_master(tape, rec, "(6F11.0)", f[0], f[1], f[2], f[3]);
    else
      ok = read_master(tape, rec, "(6F11.0)", f[0], f[1]);
    if (!ok) return unreadable(rec);
    for (std::int32_t m = 0; m < n; ++m)
      job.sd.XSF[from1(k + m)] = f[static_cast<std::size_t>(2 * m + 1)];
  }
  for (std::int32_t j = 1; j < std::min(jfirst, kSandPoints + 1); ++j) job.sd.XSF[from1(j)] = 0.0f;
  JFIRST = jfirst;
  return {};
}

bool STEPRESP(FineGroupJob& job, std::int32_t IDX, std::int32_t& JFIRST) {
  char sign = ' ';
  float e = 0.0f;
  if (!PSEUDOEN(job.rl.nam.NAME[static_cast<std::size_t>(IDX)], sign, e)) return false;
  const auto& eb = job.sd.EB;
  std::int32_t lo = 1, hi = kSandPoints;
  float f = 1.0f;
  for (;;) {
    const std::int32_t mid = (lo + hi) / 2;
    if (std::fabs(eb[from1(mid)] / e - 1.0f) <= 0.001f) {
      lo = mid;
      hi = mid + 1;
      f = 1.0f;
      break;
    }
    if (eb[from1(mid)] > e)
      hi = mid;
    else
      lo = mid;
    if (hi - lo <= 1) {
      f = (eb[from1(hi)] - e) / (eb[from1(hi)] - eb[from1(lo)]);
      break;
    }
  }
  auto& x = job.sd.XSF;
  const bool below = sign == '<';
  for (std::int32_t j = 1; j <= kSandGroups; ++j) {
    if (j < lo)
      x[from1(j)] = below ? 1.0f : 0.0f;
    else if (j == lo)
      x[from1(j)] = below ? 1.0f - f : f;
    else
      x[from1(j)] = below ? 0.0f : 1.0f;
  }
  x[from1(kSandPoints)] = 0.0f;
  JFIRST = below ? 1 : lo;
  return true;
}

common::ErrorLevel DETXS(FineGroupJob& job, std::int32_t IPASS, std::int32_t IREQ) {
  const RequestList& rl = job.rl;
  const auto i = static_cast<std::size_t>(IREQ);
  SANDDATA& sd = job.sd;
  io::SeqUnit& sc1 = job.units.seq(kUnitSc1);
  const std::int32_t last = IPASS / 2 + 1;
  // What the print-outs show of the request's material.
  std::int32_t matno, mtno, iz, ia;
  bool have_ia = false;
  if (IPASS == 1) {
    iz = ZOFSYMB(rl.nam.COVNAM[i].view());
    matno = 100 * iz;
    mtno = 1;
    ia = 0;
    have_ia = true;
  } else {
    matno = rl.val.MAT[i];
    mtno = rl.val.MT[i];
    iz = matno / 100;
    ia = 0;
  }
  for (std::int32_t level = 0; level <= last; ++level) {
    if (FINDDONE(sc1, rl, IPASS, IREQ, level, true) > 0) continue;
    std::int32_t jf = 1;
    if (level == 0) {
      common::ErrorLevel ier;
      std::int32_t z = 0, a = 0;
      if (IPASS == 1 || rl.val.MAT[i] >= 0) {
        ier = READXS3(job, IPASS, IREQ, z, a, jf);
        if (ier == common::ErrorLevel() && IPASS != 1) {
          ia = a;
          have_ia = true;
        }
      } else if (!STEPRESP(job, IREQ, jf)) {
        // A pseudo-detector whose energy cannot be read has no response.
        ier = READXS3(job, IPASS, IREQ, z, a, jf);
        if (ier == common::ErrorLevel()) ier = common::ErrorLevel(31);
      }
      if (ier.at_least(31)) {
        return common::ErrorLevel(31);
      }
    } else if (level == 1 && IPASS == 1) {
      jf = fetch(job, 1, IREQ, 0, sd.XSF);
      if (jf == 0) {
        write_missing_shield(job, IREQ);
        return common::ErrorLevel(31);
      }
      const float s = std::fabs(rl.val.COVTHC[i][0]);
      const float cut = 88.7f / s;
      for (std::int32_t j = jf; j <= kSandGroups; ++j) {
        float& x = sd.XSF[from1(j)];
        x = x > cut ? 0.0f : std::exp(-x * s);
      }
      while (jf <= kSandGroups && sd.XSF[from1(jf)] == 0.0f) ++jf;
    } else if (level == 1) {
      jf = fetch(job, IPASS, IREQ, 0, sd.XSF);
      if (jf == 0) {
        write_missing_shield(job, IREQ);
        return common::ErrorLevel(31);
      }
      const double s = std::fabs(rl.val.DETSIZ[i][0]);
      for (std::int32_t j = jf; j <= kSandGroups; ++j) {
        float& v = sd.XSF[from1(j)];
        const double x = static_cast<double>(v) * s;
        const double f = x == 0.0 ? 1.0 : (1.0 - std::exp(-x)) / x;
        const double p = static_cast<double>(v) * f;
        if (p > 1.0e-38) {
          v = static_cast<float>(p);
        } else {
          v = 0.0f;
          if (j == jf) ++jf;
        }
      }
    } else {
      // Level 2: the cover's transmission times the self-shielded values. A
      // cover of zero thickness transmits fully; its pass-1 level-1 search
      // finds the bare cross section, which must not be taken for a
      // transmission.
      std::int32_t jfc = 1;
      if (rl.nam.COVNAM[i].blank() || rl.val.COVTHC[i][0] == 0.0f) {
        std::fill(sd.XSF.begin(), sd.XSF.end(), 1.0f);
      } else {
        jfc = fetch(job, 1, IREQ, 1, sd.XSF);
      }
      const std::int32_t jfs = jfc == 0 ? 0 : fetch(job, IPASS, IREQ, 1, sd.SIGF);
      if (jfc == 0 || jfs == 0) {
        write_missing_shield(job, IREQ);
        return common::ErrorLevel(31);
      }
      jf = std::max(jfc, jfs);
      for (std::int32_t j = jf; j <= kSandGroups; ++j) {
        const double p =
            static_cast<double>(sd.XSF[from1(j)]) * static_cast<double>(sd.SIGF[from1(j)]);
        if (p < 1.0e-38) {
          sd.XSF[from1(j)] = 0.0f;
          if (j == jf) ++jf;
        } else {
          sd.XSF[from1(j)] = static_cast<float>(p);
        }
      }
    }
    // The response of the request, weighting spectrum times its last level,
    // is held in 32 bits wherever it is formed: a request whose response
    // leaves that range (a spectrum near the top of the range on a large
    // cross section) cannot be prepared. The bare cross section is checked
    // too, since it stands for the last level of a request without geometry
    // and cover, and it is never below the shielded one; a level that fails
    // is not cached, so that no near-twin takes it up.
    if (IPASS >= 2 && (level == 0 || level == last)) {
      for (std::int32_t j = jf; j <= kSandGroups; ++j) {
        if (std::isfinite(sd.WSP[from1(j)] * sd.XSF[from1(j)])) continue;
        write_request_ident(job.units.text(kUnitList), rl, IREQ);
        layout::write(
            job.units.text(kUnitList),
            "(/\" ??? 31 ??? THE WEIGHTED CROSS SECTION EXCEEDS THE REAL RANGE, MAT =\",I5,"
            "\" MT =\",I3,\" FINE GROUP\",I4)",
            matno, mtno, j);
        job.log.ERRREC(31);
        return common::ErrorLevel(31);
      }
    }
    const SC1HEAD head = entry_head(rl, IPASS, IREQ, level);
    sd.JFIRST = jf;
    append_entry(job, head, jf);
    if (matno > 0) {
      if (!have_ia) {
        ia = mass_number(job.units.tape(kUnitMaster), rl.val.IPOS[i][0]);
        have_ia = true;
      }
      PRSAND(job.units.text(kUnitList), sd, sd.XSF, jf, kSandGroups, matno, mtno, iz, ia, level,
             head.NAME, head.DETSIZ, head.COVNAM, head.COVTHC);
    }
  }
  return {};
}

void RESPLIM(FineGroupJob& job, float ELO, float EHI, std::int32_t MODE, std::int32_t IDX,
             std::int32_t& J0, std::array<std::int32_t, kResLimits>& IRES) {
  SANDDATA& sd = job.sd;
  std::int32_t jlo = 1, jhi = 1, flag = 0;
  GRIDHUNT(sd, job.hunt, ELO, jlo, flag);
  GRIDHUNT(sd, job.hunt, EHI, jhi, flag);
  std::array<float, kSandGroups> x{};
  io::SeqUnit& sc1 = job.units.seq(kUnitSc1);
  J0 = FINDDONE(sc1, job.rl, MODE, IDX, 2, true);
  if (J0 == 0) {
    // No response to read: nothing in any group.
    J0 = kSandPoints;
    sd.SIGF.fill(0.0f);
    IRES.fill(jlo);
    return;
  }
  read_sc1fine(sc1, x, J0);
  for (std::int32_t j = 1; j < J0 && j <= kSandGroups; ++j) sd.SIGF[from1(j)] = 0.0f;
  float total = 0.0f;
  for (std::int32_t j = J0; j <= kSandGroups; ++j) {
    float& s = sd.SIGF[from1(j)];
    const float w = sd.WSP[from1(j)];
    const float width = sd.EB[from1(j + 1)] - sd.EB[from1(j)];
    if (j < jlo || j > jhi) {
      s = 0.0f;
      continue;
    }
    if (j == jlo && j == jhi)
      s = w;
    else if (j == jlo)
      s = (sd.EB[from1(j + 1)] - ELO) / width * w;
    else if (j == jhi)
      s = (EHI - sd.EB[from1(j)]) / width * w;
    else
      s = w;
    s = x[from1(j)] * s;
    total = total + s;
  }
  if (total == 0.0f) {
    // No level can be crossed: every limit is the range's first group.
    IRES.fill(jlo);
    return;
  }
  // The total and the running sum are 32-bit; a response whose total passes
  // the 32-bit range (a weighting spectrum near its top) has them formed in
  // 64 bits instead, since a level of infinity is never crossed.
  auto limits = [&](auto zero) {
    using Acc = decltype(zero);
    Acc tot = zero;
    for (std::int32_t j = J0; j <= kSandGroups; ++j)
      tot = tot + static_cast<Acc>(sd.SIGF[from1(j)]);
    constexpr std::array<float, 5> frac = {0.01f, 0.05f, 0.5f, 0.95f, 0.99f};
    std::array<Acc, 5> lev{};
    for (std::size_t k = 0; k < 5; ++k) lev[k] = tot * static_cast<Acc>(frac[k]);
    Acc sum = zero;
    for (std::int32_t j = J0; j <= kSandGroups; ++j) {
      const Acc s = static_cast<Acc>(sd.SIGF[from1(j)]);
      for (std::size_t k = 0; k < 5; ++k) {
        // The crossing is judged on the exact sum.
        if (sum <= lev[k] &&
            static_cast<double>(sum) + static_cast<double>(s) > static_cast<double>(lev[k])) {
          IRES[k] = j;
          if (k == 4) return;
        }
      }
      sum = sum + s;
    }
    IRES[4] = kSandGroups;
  };
  if (std::isfinite(total)) {
    limits(0.0f);
  } else {
    limits(0.0);
  }
}

void PRLIMIT(const SANDDATA& sd, layout::Sink& listing,
             const std::array<std::int32_t, kResLimits>& IRES) {
  constexpr std::array<std::int32_t, 5> PCTLEV = {1, 5, 50, 95, 99};
  layout::write(listing, "(//)");
  for (std::size_t k = 0; k < 5; ++k) {
    const std::int32_t j = std::clamp(IRES[k], 1, kSandGroups);
    layout::write(listing,
                  "(\" THE\",I3,\" % RESPONSE LIMIT LIES BETWEEN THE ENERGIES\",1P,E10.3,\" AND\","
                  "1P,E10.3,\" eV\")",
                  PCTLEV[k], sd.EB[from1(j)], sd.EB[from1(j + 1)]);
  }
}

namespace {

// The banner after a page break, then the material heading.
void write_heading(layout::Sink& out, std::string_view banner, std::int32_t mat, std::int32_t mt,
                   std::int32_t iz, std::int32_t ia) {
  layout::write(out, banner, kPageBreak);
  Cov2 sym;
  std::int32_t z = iz;
  ELSYMB(2, sym, z);
  layout::write(out, "(\" MAT:\",I59/\" Z:\",I61,4X,A/\" A:\",I61,4X,A/\" MT:\",I60,4X,\"(N,\",A)",
                mat, iz, sym.view(), ia, common::ITOCH3(ia), mt, MTLABEL(mt));
}

}  // namespace

void PRSAND(layout::Sink& listing, const SANDDATA& sd, std::span<const float> V,
            std::int32_t JFIRST, std::int32_t N, std::int32_t MAT, std::int32_t MT, std::int32_t IZ,
            std::int32_t IA, std::int32_t LEVEL, const Name8& NAME,
            const std::array<float, 2>& DETSIZ, const Cov2& COVNAM,
            const std::array<float, 2>& COVTHC) {
  write_heading(listing,
                LEVEL == 0 ? "(A//1X,57(\"=\"),\" LIBRARY DATA \",56(\"=\"))"
                           : "(A//1X,55(\"=\"),\" CALCULATED DATA \",55(\"=\"))",
                MAT, MT, IZ, IA);
  layout::write(listing, "(1X,127(\"-\"))");
  if (LEVEL == 0) {
    layout::write(listing, "(\" CROSS SECTIONS IN THE SAND II STRUCTURE: \",A/1X,127(\"=\"))",
                  NAME.blank() ? COVNAM.view() : NAME.view());
  } else if (LEVEL == 1 && NAME.blank()) {
    layout::write(listing,
                  "(\" COVER ATTENUATION FACTORS IN THE SAND II STRUCTURE: \",A,1P,2E10.3/1X,"
                  "127(\"=\"))",
                  COVNAM.view(), COVTHC);
  } else if (LEVEL == 1) {
    layout::write(listing,
                  "(\" SELF-SHIELDED XSEC-S IN THE SAND II STRUCTURE:   \",A,2X,A,1P,2E10.3/1X,"
                  "127(\"=\"))",
                  NAME.view(), "=", std::fabs(DETSIZ[0]), DETSIZ[1]);
  } else {
    layout::write(listing,
                  "(\" SELF- AND COVER-SHIELDED XSEC-S IN THE SAND II\",\" STRUCTURE:\",3X,A,2X,"
                  "A,1P,2E10.3,2X,A,1P,2E10.3/1X,127(\"=\"))",
                  NAME.view(), "=", std::fabs(DETSIZ[0]), DETSIZ[1], COVNAM.view(), COVTHC);
  }
  if (JFIRST != 1)
    layout::write(listing, "(\" THRESHOLD ENERGY:\",1P,E10.3,\" eV\")",
                  sd.EB[from1(std::clamp(JFIRST, 1, kSandPoints))]);
  for (std::int32_t i = std::max(JFIRST, 1); i <= N; i += 12) {
    const std::int32_t last = std::min(i + 11, N);
    layout::write(listing, "(I5,\":  \",1P,12E10.3)", i,
                  V.subspan(from1(i), static_cast<std::size_t>(last - i + 1)));
  }
}

void PRCOVHDR(layout::Sink& listing, std::int32_t MAT, std::int32_t MT, std::int32_t IZ,
              std::int32_t IA) {
  write_heading(
      listing, "(A//1X,38(\"=\"),\" PROCESSING OF THE COVARIANCE FILE OF THE LIBRARY \",39(\"=\"))",
      MAT, MT, IZ, IA);
  layout::write(listing, "(1X,127(\"=\"))");
}

}  // namespace kelo
