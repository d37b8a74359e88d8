// The lines of taskname.NDF: ENDF-6 line layout, record types and MF/MT
// numbering, with the values the plotting programs of the ENDF
// pre-processing codes expect.
//
// Every line has 80 columns: six 11-column data fields, MAT (I4), MF (I2),
// MT (I3) and the sequence number NS (I5). A material is its MF=1 MT=451
// section with the directory of its MF=3 sections, then each MF=3 section
// (head, control line, interpolation line, the data lines, SEND, FEND), then
// MEND. NS runs within a material: the six MT=451 lines carry 1 to 6, every
// later line of the material the next number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/plotin/plotin_dims.h"

namespace io {
class Units;
}
namespace layout {
class Sink;
}

namespace plotin {

// One entry of REACTAB, the table of library blocks.
struct ReacEntry {
  std::int32_t MAT = 0;  // -2 for a cross-covariance block
  std::int32_t MT = 0;
  std::int32_t IREC = 0;  // the block's first record
  std::array<float, 2> DETSIZ{};
  std::array<float, 2> COVTHC{};
  std::string COVNAM = std::string(2, ' ');
};

// One entry of MATZATAB.
struct MatzaEntry {
  std::int32_t MAT = 0;
  float ZA = 0.0f;
  float AWR = 0.0f;
  std::string ZSYMAM = std::string(11, ' ');
};

// The file-level lines that frame the materials.
void TPIDLINE(layout::Sink& ndf, std::string_view LINE);  // columns 1-66 of LINE
void MENDLINE(layout::Sink& ndf, std::int32_t NS);
void TENDLINE(layout::Sink& ndf);

// NC: the line count of one MF=3 section without its SEND line.
std::int32_t SECTLINES(std::int32_t NP);

// v is finite and a 32-bit real can hold it (rounded to the nearest).
bool fits_32(double v);

// The value per unit lethargy that SPECTAB writes for the value Y of the
// group from E1 to E2 (eV) of section MT: Y x (E2 - E1) / ln(E2 / E1) for
// the weighting spectrum (MT 994, values per MeV), Y / ln(E2 / E1) for the
// group fluxes of the result file. Empty when no 32-bit real holds it (a
// value beyond the range, or a quotient without meaning such as that of an
// empty group), so that a reader can refuse such a value where it enters.
std::optional<float> LETHVAL(std::int32_t MT, float Y, float E1, float E2);

// The writing operations. The table MATZATAB is read from MATZA.DAT at the
// first MF1HEAD of the run and kept for the rest of it.
class EndfWriter {
 public:
  EndfWriter(io::Units& units, layout::Sink& ndf) : units_(units), ndf_(ndf) {}

  // The MF=1 MT=451 section of a material whose first section is (MAT, MT)
  // with NP points, its directory and SEND/FEND. A spectrum passes K = 0 and
  // NBLK = 0; a library material its first entry K (from 1) of the sorted
  // REACTAB and the table's length, and the directory lists entries K to the
  // last one of the same MAT. NS is left at the number of the next line; ZA
  // and AWR are set for the MF3HEAD lines. MATZA.DAT missing or unreadable
  // ends the run as an input/output failure; more than kMaxMatza entries
  // announced in it end the run with its dimension text.
  void MF1HEAD(std::int32_t MAT, std::int32_t MT, std::int32_t NP, std::string_view TASKBASE,
               std::span<const ReacEntry> REACTAB, std::int32_t K, std::int32_t NBLK,
               std::int32_t& NS, float& ZA, float& AWR);
  // The head, control and interpolation lines of an MF=3 section.
  void MF3HEAD(std::int32_t MAT, std::int32_t MT, std::int32_t NP, float ZA, float AWR,
               std::int32_t& NS);
  // A spectrum's data lines, SEND and FEND; Y(1..N) is converted in place
  // (LETHVAL) and the section's MAT is MT - 990. The readers refuse values
  // that LETHVAL cannot convert; one that comes here all the same ends the
  // run as an input/output failure before any line of the section.
  void SPECTAB(std::int32_t MT, std::span<float> Y, std::int32_t N, std::span<const float> E,
               std::int32_t NP, std::int32_t& NS);
  // A cross section's data lines, SEND and FEND, the values as they are.
  void XSTAB(std::int32_t MAT, std::int32_t MT, std::span<const float> XS, std::int32_t N,
             std::span<const float> E, std::int32_t NP, std::int32_t& NS);

  // MATZATAB as read (empty before the first MF1HEAD).
  std::span<const MatzaEntry> matzatab() const {
    return std::span<const MatzaEntry>(MATZATAB_).first(static_cast<std::size_t>(nmatza_));
  }

 private:
  void read_matza();
  void table(std::int32_t MAT, std::int32_t MT, std::span<const float> Y, std::int32_t NP,
             std::span<const float> E, std::int32_t& NS);

  io::Units& units_;
  layout::Sink& ndf_;
  bool matza_read_ = false;
  std::array<MatzaEntry, kMaxMatza> MATZATAB_{};
  int nmatza_ = 0;
};

}  // namespace plotin
