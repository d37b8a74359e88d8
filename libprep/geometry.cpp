// Detector and cover geometry conversion (CONVGEOM) and the element-table
// lookups it uses.
#include "libprep/geometry.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "libprep/directory.h"

namespace kelo {

namespace {

using common::kPageBreak;

bool in_table(std::int32_t Z) { return Z >= 1 && Z <= kTabElements; }

// ZA and AWR from the head record of a section, (2F11.0) with blanks as
// zeros. A head that does not read as numbers gives zeros.
void read_head(io::Units& units, std::int32_t rec, float& za, float& awr) {
  za = 0.0f;
  awr = 0.0f;
  std::string_view line = units.tape(kUnitMaster).line(rec);
  if (!layout::read(line, "(2F11.0)", layout::Blanks::Zero, za, awr)) {
    za = 0.0f;
    awr = 0.0f;
  }
}

// Nearest integer of a 32-bit value, halves away from zero.
std::int32_t nint(float x) { return static_cast<std::int32_t>(std::lround(x)); }

}  // namespace

float DENSITY(std::int32_t Z) {
  return in_table(Z) ? RHOTAB[static_cast<std::size_t>(Z - 1)] : -1.0f;
}

void ABUNDANCE(std::int32_t Z, std::int32_t A, float& AWT, float& AB) {
  if (!in_table(Z)) {
    AWT = 0.0f;
    AB = 0.0f;
    return;
  }
  const auto z = static_cast<std::size_t>(Z - 1);
  AWT = AWTAB[z];
  const std::int32_t n = ISOTAB[z][0];
  const std::int32_t first = ISOTAB[z][1];
  const std::int32_t a0 = ISOTAB[z][2];
  if (n == 1 && A == a0) {
    AB = 100.0f;
  } else if (n <= 1 || A < a0 || A > a0 + n - 1) {
    AB = 0.0f;
  } else {
    AB = ABUNTAB[static_cast<std::size_t>(first + A - a0 - 1)];
  }
}

GeomPair geom_pair(float S, float D, float F, float AW) {
  GeomPair p;
  if (S <= kMaxThickness) {
    p.thk = S;
    p.size = D * F / AW * p.thk * kAvoBarn;
  } else {
    const float n = D * F / AW * kAvogadro;
    // No atoms of the isotope (abundance 0): the areal density still gives
    // the size, but no thickness can hold it.
    p.thk = n != 0.0f ? S / n : 0.0f;
    p.size = S * kBarn;
  }
  return p;
}

common::ErrorLevel CONVGEOM(io::Units& units, common::ErrorLog& log, std::int32_t MAT,
                            std::int32_t MT, const std::array<float, 2>& DETSIZ, const Cov2& COVNAM,
                            const std::array<float, 2>& COVTHC, float& SIZED, float& THKD,
                            float& SIZEC, float& THKC, std::int32_t& IFAIL) {
  common::ErrorLevel ier;
  IFAIL = kGeomOk;
  layout::Sink& out = units.text(kUnitList);

  // After a failure nothing converted passes on: the deck's values stay.
  auto fail = [&](std::int32_t code) {
    IFAIL = code;
    SIZED = DETSIZ[0];
    THKD = DETSIZ[1];
    SIZEC = COVTHC[0];
    THKC = COVTHC[1];
  };

  // Detector.
  float s = std::fabs(DETSIZ[0]);
  if (s == 0.0f) {
    SIZED = 0.0f;
    THKD = 0.0f;
  } else {
    const std::int32_t r = FINDSECT(units, MAT, 3, MT);
    if (r < 0) {
      layout::write(out, "(A//\" ??? 31 ??? THE FILE MF=3 IS LACKING, MAT =\",I5,\" MT =\",I3)",
                    kPageBreak, MAT, MT);
      fail(kGeomLacking);
      return ier;
    }
    float za = 0.0f, awr = 0.0f;
    read_head(units, r, za, awr);
    const std::int32_t z = MAT / 100;
    const std::int32_t a = nint(std::fmod(za, 1000.0f));
    float awt = 0.0f, ab = 0.0f;
    ABUNDANCE(z, a, awt, ab);
    const float d = DENSITY(z);
    if (d < 0.0f) {
      layout::write(out, "(A//\" ??? 14 ??? THE DETECTOR: Z=\",I3,\" MAT =\",I5,\" MT =\",I3)",
                    kPageBreak, z, MAT, MT);
      ier |= log.raise(14, out,
                       "(\" IS NOT STABLE. COMPLETE GEOMETRY DESCRIPTION NEEDED.\"/"
                       "\" (REQUEST IGNORED.)\")");
      fail(kGeomDetUnstable);
      return ier;
    }
    const GeomPair p = geom_pair(s, d, ab / 100.0f, awt);
    SIZED = p.size;
    THKD = p.thk;
  }

  // Cover: the natural element of its symbol.
  s = std::fabs(COVTHC[0]);
  if (s == 0.0f) {
    SIZEC = 0.0f;
    THKC = 0.0f;
    return ier;
  }
  const std::int32_t z = ZOFSYMB(COVNAM.view());
  const std::int32_t matc = 100 * z;
  // The element's MF=3 MT=1 section is lacking, or of no use.
  auto lacking = [&] {
    layout::write(out,
                  "(A//\" ??? 31 ??? FOR THE COVER MATERIAL: \",A,"
                  "\" THE FILE MF=3 IS LACKING, MAT =\",I5,\" MT =  1\")",
                  kPageBreak, COVNAM.view(), matc);
    fail(kGeomLacking);
    return ier;
  };
  const std::int32_t r = FINDSECT(units, matc, 3, 1);
  if (r < 0) {
    return lacking();
  }
  float za = 0.0f, awr = 0.0f;
  read_head(units, r, za, awr);
  const float d = DENSITY(z);
  if (d < 0.0f) {
    layout::write(out, "(A//\" ??? 15 ??? THE COVER MATERIAL: \",A,\" MAT =\",I5)", kPageBreak,
                  COVNAM.view(), matc);
    ier |= log.raise(15, out,
                     "(\" IS NOT STABLE. COMPLETE GEOMETRY DESCRIPTION NEEDED.\"/"
                     "\" (REQUEST IGNORED.)\")");
    fail(kGeomCovUnstable);
    return ier;
  }
  // A thickness needs the atomic weight to count the cover's atoms: a head
  // that gives none (unreadable, or AWR of zero or less) would make the size
  // infinite and the transmission not a number. For a thickness such a
  // section is of no use, as if it were lacking.
  if (s <= kMaxThickness && !(awr > 0.0f)) {
    return lacking();
  }
  const GeomPair p = geom_pair(s, d, 1.0f, awr);
  SIZEC = p.size;
  THKC = p.thk;
  return ier;
}

}  // namespace kelo
