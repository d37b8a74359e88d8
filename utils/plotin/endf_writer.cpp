// The writing operations of taskname.NDF and the table MATZA.DAT.
#include "utils/plotin/endf_writer.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/dialog_util.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"

namespace plotin {

namespace {

// The weighting spectrum's pseudo-material: its values come per MeV on the
// SAND II grid; the result-file spectra come as group fluxes.
constexpr std::int32_t kWeightingMT = 994;

constexpr std::string_view kMatzaName = "MATZA.DAT";

// The symbol of a material that MATZA.DAT does not know.
// (Written in two pieces: a question mark pair before "-" would read as a trigraph.)
constexpr std::string_view kUnknownSymbol =
    "  ?-?"
    "?-  ? ";

}  // namespace

void TPIDLINE(layout::Sink& ndf, std::string_view LINE) {
  // A66 right-aligns a shorter text: the line is given all its 80 columns.
  layout::write(ndf, "(A66,\"   0 0  0    0\")", common::pad(LINE, kLineWidth));
}

void MENDLINE(layout::Sink& ndf, std::int32_t NS) { layout::write(ndf, "(69X,\"0 0  0\",I5)", NS); }

void TENDLINE(layout::Sink& ndf) { layout::write(ndf, "(68X,\"-1 0  0    0\")"); }

std::int32_t SECTLINES(std::int32_t NP) { return NP / 3 + (NP % 3 != 0 ? 1 : 0) + 3; }

bool fits_32(double v) {
  // Half a unit in the last place above the largest 32-bit real still rounds
  // down to it; from there on the nearest 32-bit value is the infinity.
  static const double kLimit =
      static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
  return std::isfinite(v) && std::fabs(v) < kLimit;
}

std::optional<float> LETHVAL(std::int32_t MT, float Y, float E1, float E2) {
  // Per unit lethargy, in 32 bits as the values are held. The weighting
  // spectrum is per MeV: times the group width (in eV, so the values carry
  // the factor 1.0E6) over the lethargy width. The result-file spectra are
  // group fluxes: over the lethargy width alone.
  const float du = std::log(E2 / E1);
  float v = 0.0f;
  if (MT == kWeightingMT) {
    // The product of two 32-bit reals is exact in 64 bits, and rounded to
    // 32 bits it is their 32-bit product. Beyond the 32-bit range it stays
    // in 64 bits, where the quotient may come back into the range.
    const double p = static_cast<double>(Y) * static_cast<double>(E2 - E1);
    if (fits_32(p)) {
      v = static_cast<float>(p) / du;
    } else {
      const double q = p / static_cast<double>(du);
      if (!fits_32(q)) return std::nullopt;
      v = static_cast<float>(q);
    }
  } else {
    v = Y / du;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

void EndfWriter::read_matza() {
  units_.open_text(unit::kMatza, kMatzaName, io::Status::Old);
  io::TextUnit& f = units_.text(unit::kMatza);
  std::int32_t N = 0;
  const layout::FreeStatus st = layout::read_free(f, N);
  if (st == layout::FreeStatus::End) f.fail("READ OF THE ENTRY COUNT: END OF FILE");
  if (st == layout::FreeStatus::Bad) f.fail("READ OF THE ENTRY COUNT: NOT AN INTEGER");
  if (N > kMaxMatza) {
    // The table does not fit: the run stops with the code of an
    // input/output failure, taskname.NDF as far as written.
    common::stop_with_text(units_.text(unit::kConsole), "MF1 DIMENSION OVERFLOW");
  }
  nmatza_ = 0;
  std::string line;
  for (std::int32_t i = 1; i <= N; ++i) {
    if (!f.next_line(line)) f.fail("READ OF ENTRY " + std::to_string(i) + ": END OF FILE");
    MatzaEntry& e = MATZATAB_[static_cast<std::size_t>(nmatza_)];
    if (!layout::read(line, "(I4,2F11.0,A11)", layout::Blanks::Null, e.MAT, e.ZA, e.AWR,
                      e.ZSYMAM)) {
      f.fail("READ OF ENTRY " + std::to_string(i) + " (I4,2F11.0,A11): NOT A NUMBER");
    }
    e.ZSYMAM = common::pad(e.ZSYMAM, 11);
    ++nmatza_;
  }
  units_.close(unit::kMatza, true);
}

void EndfWriter::MF1HEAD(std::int32_t MAT, std::int32_t MT, std::int32_t NP,
                         std::string_view TASKBASE, std::span<const ReacEntry> REACTAB,
                         std::int32_t K, std::int32_t NBLK, std::int32_t& NS, float& ZA,
                         float& AWR) {
  if (!matza_read_) {
    read_matza();
    matza_read_ = true;
  }

  std::string ZSYMAM;
  if (MAT < 100) {
    // The task's own data: no nuclide behind it.
    ZA = 0.0f;
    AWR = 0.0f;
    ZSYMAM = common::pad(TASKBASE, kBaseWidth) + "   ";
  } else {
    const MatzaEntry* found = nullptr;
    for (const MatzaEntry& e : matzatab()) {
      if (e.MAT == MAT) {
        found = &e;
        break;
      }
    }
    if (found != nullptr) {
      ZA = found->ZA;
      AWR = found->AWR;
      ZSYMAM = found->ZSYMAM;
    } else {
      ZA = static_cast<float>(MAT / 100) * 1000.0f;
      AWR = 0.0f;
      ZSYMAM = std::string(kUnknownSymbol);
    }
  }

  const std::int32_t NC = SECTLINES(NP);
  const std::int32_t zero = 0;
  layout::write(ndf_, "(1P,2E11.4,4I11,I4,\" 1451    1\")", ZA, AWR, zero, zero, zero, zero, MAT);
  layout::write(ndf_, "(1P,2E11.4,3I11,10X,\"6\",I4,\" 1451    2\")", 0.0f, 0.0f, zero, zero, zero,
                MAT);
  layout::write(ndf_, "(1P,2E11.4,2I11,9X,\"10\",I11,I4,\" 1451    3\")", 1.0f, 0.0f, zero, zero,
                std::int32_t{3}, MAT);
  layout::write(ndf_, "(1P,2E11.4,2I11,10X,\"1\",10X,\"2\",I4,\" 1451    4\")", 0.0f, 0.0f, zero,
                zero, MAT);
  layout::write(ndf_, "(A11,11X,\" OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)\",I8,\" 1451    5\")",
                ZSYMAM, MAT);
  layout::write(ndf_, "(32X,\"1\",8X,\"451\",2(10X,\"1\"),I4,\" 1451    6\")", MAT);

  NS = 7;
  constexpr std::string_view kDirectory = "(32X,\"3\",2I11,10X,\"1\",I4,\" 1451\",I5)";
  if (K == 0) {
    layout::write(ndf_, kDirectory, MT, NC, MAT, NS);
    ++NS;
  } else {
    const auto at = [&REACTAB](std::int32_t j) -> const ReacEntry& {
      return REACTAB[static_cast<std::size_t>(j - 1)];
    };
    std::int32_t LAST = K;
    for (std::int32_t j = K + 1; j <= NBLK; ++j) {
      if (at(j).MAT == at(K).MAT) LAST = j;
    }
    for (std::int32_t j = K; j <= LAST; ++j) {
      layout::write(ndf_, kDirectory, at(j).MT, NC, at(j).MAT, NS);
      ++NS;
    }
  }
  layout::write(ndf_, "(66X,I4,\" 1  0\",I5)", MAT, NS);
  ++NS;
  layout::write(ndf_, "(66X,I4,\" 0  0\",I5)", MAT, NS);
  ++NS;
}

void EndfWriter::MF3HEAD(std::int32_t MAT, std::int32_t MT, std::int32_t NP, float ZA, float AWR,
                         std::int32_t& NS) {
  layout::write(ndf_, "(1P,2E11.4,4(10X,\"1\"),I4,\" 3\",I3,I5)", ZA, AWR, MAT, MT, NS);
  ++NS;
  layout::write(ndf_, "(54X,\"1\",I11,I4,\" 3\",I3,I5)", NP, MAT, MT, NS);
  ++NS;
  // NBT = NP, INT = 1: one histogram range over the whole table.
  layout::write(ndf_, "(I11,10X,\"1\",44X,I4,\" 3\",I3,I5)", NP, MAT, MT, NS);
  ++NS;
}

void EndfWriter::table(std::int32_t MAT, std::int32_t MT, std::span<const float> Y, std::int32_t NP,
                       std::span<const float> E, std::int32_t& NS) {
  // The points (E(J), Y(J)), and (E(NP), 0.0) closing the last histogram
  // step at the upper boundary of the last group.
  const auto point = [&](std::int32_t j, float& e, float& y) {
    e = E[static_cast<std::size_t>(j - 1)];
    y = j < NP ? Y[static_cast<std::size_t>(j - 1)] : 0.0f;
  };
  std::int32_t j = 1;
  while (j <= NP) {
    const std::int32_t r = NP - j + 1 < 3 ? NP - j + 1 : 3;
    float v[6] = {};
    for (std::int32_t p = 0; p < r; ++p) point(j + p, v[2 * p], v[2 * p + 1]);
    if (r == 3) {
      layout::write(ndf_, "(1P,6E11.4,I4,\" 3\",I3,I5)", v[0], v[1], v[2], v[3], v[4], v[5], MAT,
                    MT, NS);
    } else if (r == 2) {
      layout::write(ndf_, "(1P,4E11.4,22X,I4,\" 3\",I3,I5)", v[0], v[1], v[2], v[3], MAT, MT, NS);
    } else {
      layout::write(ndf_, "(1P,2E11.4,44X,I4,\" 3\",I3,I5)", v[0], v[1], MAT, MT, NS);
    }
    ++NS;
    j += r;
  }
  layout::write(ndf_, "(66X,I4,\" 3  0\",I5)", MAT, NS);
  ++NS;
  layout::write(ndf_, "(66X,I4,\" 0  0\",I5)", MAT, NS);
  ++NS;
}

void EndfWriter::SPECTAB(std::int32_t MT, std::span<float> Y, std::int32_t N,
                         std::span<const float> E, std::int32_t NP, std::int32_t& NS) {
  for (std::int32_t i = 1; i <= N; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    if (!LETHVAL(MT, Y[ii], E[ii], E[ii + 1])) {
      throw io::IoFailure(std::string(), unit::kNdf,
                          "SECTION MT " + std::to_string(MT) + ", GROUP " + std::to_string(i) +
                              ": THE VALUE PER UNIT LETHARGY IS BEYOND THE RANGE OF A 32-BIT REAL");
    }
  }
  for (std::int32_t i = 1; i <= N; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    Y[ii] = *LETHVAL(MT, Y[ii], E[ii], E[ii + 1]);
  }
  table(MT - 990, MT, Y.first(static_cast<std::size_t>(N)), NP, E, NS);
}

void EndfWriter::XSTAB(std::int32_t MAT, std::int32_t MT, std::span<const float> XS, std::int32_t N,
                       std::span<const float> E, std::int32_t NP, std::int32_t& NS) {
  table(MAT, MT, XS.first(static_cast<std::size_t>(N)), NP, E, NS);
}

}  // namespace plotin
