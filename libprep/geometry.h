// Detector and cover geometry: the deck gives one number for a detector (its
// "=" or "@" token) and one for its cover; the self-shielding and attenuation
// formulas need the areal number density ("size", atom/barn) and the
// thickness in cm. A given number up to 999.999 is a thickness in cm, a
// larger one an areal density in atoms per cm2. The conversion takes the
// element's density, the isotope's natural abundance and the atomic weight
// from the built-in element tables below.
#pragma once

#include <array>
#include <cstdint>

#include "common/error_level.h"
#include "libprep/kelodims.h"
#include "libprep/requests.h"

namespace io {
class Units;
}
namespace common {
class ErrorLog;
}

namespace kelo {

// Element tables, Z = 1 .. 92 at index Z - 1 (SYMTAB order).
// RHOTAB: density in g/cm3 (gases at 0 degrees C and one atmosphere); -1.0
// for an element without a stable isotope (TC, PM, PO, AT, RN, FR, RA, AC, PA).
extern const std::array<float, kTabElements> RHOTAB;
// AWTAB: standard atomic weight in g/mol; 0.0 for the nine elements above.
extern const std::array<float, kTabElements> AWTAB;
// ISOTAB: [0] the number n of consecutive mass numbers listed, [1] the index
// (from 1) in ABUNTAB of the first of them (0 when n < 2: no entries),
// [2] the lowest mass number A0. n is 0 for the nine elements above and 1
// for an element with a single stable isotope.
extern const std::array<std::array<std::int32_t, 3>, kTabElements> ISOTAB;
// ABUNTAB(K) at index K - 1: natural abundances in atom percent, for each
// element with n >= 2 the n values of A0, A0 + 1, .. A0 + n - 1 in order, 0.0
// for a mass number without a stable isotope inside that range.
extern const std::array<float, kAbunEntries> ABUNTAB;

// The density of element Z, -1.0 outside 1 .. 92.
float DENSITY(std::int32_t Z);

// The atomic weight AWT of element Z and the natural abundance AB (atom
// percent) of its mass number A; both 0 outside 1 .. 92.
void ABUNDANCE(std::int32_t Z, std::int32_t A, float& AWT, float& AB);

// The conversion constants.
inline constexpr float kAvoBarn = 0.6023f;  // Avogadro's number x 1.0E-24 cm2/barn
inline constexpr float kAvogadro = 6.023E23f;
inline constexpr float kBarn = 1.0E-24f;  // cm2 per barn

// The pair (size in atom/barn, thickness in cm) of a given number S >= 0 for
// a material of density D (g/cm3) holding the fraction F of the isotope
// (abundance / 100; 1 for a cover's natural element) with atomic weight AW.
// A thickness S <= 999.999 gives size = D x F / AW x S x 0.6023. An areal
// density S gives size = S x 1.0E-24 and thickness = S / (D x F / AW x
// 6.023E23); with F = 0 there are no atoms to make up a thickness, and the
// thickness is 0.
struct GeomPair {
  float size = 0.0f;
  float thk = 0.0f;
};
GeomPair geom_pair(float S, float D, float F, float AW);

// The outcome of a conversion that could not be made, 0 when it was.
inline constexpr std::int32_t kGeomOk = 0;
inline constexpr std::int32_t kGeomDetUnstable = 14;
inline constexpr std::int32_t kGeomCovUnstable = 15;
inline constexpr std::int32_t kGeomLacking = 31;

// CONVGEOM: converts value 1 of DETSIZ and COVTHC of a request (MAT, MT,
// COVNAM) into SIZED, THKD, SIZEC, THKC. The detector's mass number comes
// from the ZA of its MF=3 head, the cover's atomic weight from the AWR of its
// natural element's MF=3 MT=1 head (master library on unit 3, sections found
// with FINDSECT on KELO.SC2). The messages go to the listing (unit 6).
//
// IFAIL (output) is kGeomOk, or the code of the case that stopped the
// conversion: 31 (a lacking MF=3 section, message only, no code counted), 14
// (detector element without a density) or 15 (cover element without a
// density), both counted. After a failure the four results are the given
// pairs unchanged (DETSIZ, then COVTHC), so that nothing meaningless passes
// on; the caller takes the request out of the work. Returns the level raised
// (0, 14 or 15).
common::ErrorLevel CONVGEOM(io::Units& units, common::ErrorLog& log, std::int32_t MAT,
                            std::int32_t MT, const std::array<float, 2>& DETSIZ, const Cov2& COVNAM,
                            const std::array<float, 2>& COVTHC, float& SIZED, float& THKD,
                            float& SIZEC, float& THKC, std::int32_t& IFAIL);

}  // namespace kelo
