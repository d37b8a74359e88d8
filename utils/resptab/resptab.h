// RESPTAB: the response table of one job. For every library block with group
// cross sections, the response R = sum of cross section times group flux and
// its relative standard deviation in the three spectra of taskname.OUT
// (INPUT, NORM-D, OUTPUT), one line per block, on the screen, the printer or
// taskname.RSP.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/layout/layout.h"
#include "common/xsl.h"
#include "utils/resptab/resptab_dims.h"

namespace io {
class System;
class Units;
class TextUnit;
}  // namespace io

namespace resptab {

// A kMaxGroups x kMaxGroups matrix of 32-bit reals stored column by column:
// element (i, j) (from 1) at (i - 1) + (j - 1) x kMaxGroups.
struct Matrix {
  std::array<float, static_cast<std::size_t>(kMaxGroups) * kMaxGroups> a{};
  float& operator()(int i, int j) { return a[index(i, j)]; }
  float operator()(int i, int j) const { return a[index(i, j)]; }
  // Rows 1 .. n of column j, contiguous.
  std::span<float> column(int j, int n) {
    return std::span<float>(a).subspan(index(1, j), static_cast<std::size_t>(n));
  }
  static std::size_t index(int i, int j) {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * kMaxGroups;
  }
};

// One spectrum of the result file: group fluxes and their absolute
// covariance matrix (both triangles filled).
struct Spectrum {
  std::array<float, kMaxGroups> PHI{};
  Matrix B;
};

// One library block: its header, the group cross sections (0.0 below ITHR)
// and, for ICOV = 1, their absolute covariance in barn squared.
struct LibraryBlock {
  common::xsl::BlockHead head;
  std::array<float, kMaxGroups> XS{};
  Matrix COVXS;
};

// The result file read record by record; the record count names the place
// of a failure.
class ResultReader : public layout::LineSource {
 public:
  explicit ResultReader(io::TextUnit& unit) : unit_(unit) {}
  bool next_line(std::string& line) override;
  // The next record; the end of the file is an input/output failure.
  std::string record(std::string_view what);
  // n values read free-form from the next record on.
  void values(std::span<float> v, std::string_view what);
  void integer(std::int32_t& v, std::string_view what);
  [[noreturn]] void fail(const std::string& operation) const;

 private:
  io::TextUnit& unit_;
  int nrec_ = 0;
};

// v is finite and a 32-bit real can hold it (rounded to the nearest).
bool fits_32(double v);

// The whole run; returns the process's return code.
int run(const io::System& sys);

// The dialog: task name, the two input files, the report unit 6; opens the
// library (unit 4) by the readers' protocol and the result file (unit 7).
// Returns 0, or 5 when it gave up (its message is on the console). NG is the
// library's group count.
int JOBDIALOG(io::Units& units, std::int32_t& NG);

// Reads the three spectra from the start of the result file. Returns 0, or
// |NGOUT - NG| when the file's group count differs from the library's (then
// nothing more is read).
int READOUT(ResultReader& out, std::int32_t NG, std::string& TITLE2, Spectrum& INPUT,
            Spectrum& NORMD, Spectrum& OUTPUT);

// One spectrum block's values from the current position: SPE and the fluxes,
// STD and the relative deviations in %, KOR and the scaled correlation rows.
void READSPEC(ResultReader& out, Spectrum& s, std::int32_t N);

// The block whose header is record NREC; NREC becomes the next block's.
void LIBBLOCK(common::xsl::XslFile& lib, std::int32_t NG, std::int32_t& NREC, LibraryBlock& blk);

// What RESPONSE found.
enum class ResponseStatus {
  Ok,
  ResponseRange,     // R beyond the range of a 32-bit real
  DeviationRange,    // DR beyond it (a response near 0 with a large variance)
  NegativeVariance,  // the variance below 0 by more than rounding
};

// The response R and its relative standard deviation DR in %: positive when
// the block has covariance data (ICOV = 1) and includes it, negative when it
// has none and holds the spectrum's share alone. DR is 0.0 when R is 0.
// Products and sums are formed in 64 bits; R and DR are stored in 32 bits
// only when they fit (Ok), else both are 0.0 and the status says why.
ResponseStatus RESPONSE(std::int32_t NG, const LibraryBlock& blk, const Spectrum& s, float& R,
                        float& DR);

}  // namespace resptab
