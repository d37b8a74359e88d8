// LIBBLOCK and RESPONSE: one library block with its absolute cross-section
// covariance, and its response in one spectrum.
#include <cmath>
#include <limits>
#include <string>

#include "common/io/io.h"
#include "common/xsl.h"
#include "utils/resptab/resptab.h"

namespace resptab {

namespace {

// A record read with no values must still be there.
void require_record(const common::xsl::XslFile& lib, std::int32_t rec) {
  if (rec > lib.unit().records()) {
    lib.unit().fail("READ OF RECORD " + std::to_string(rec) + " BEYOND THE END OF THE FILE");
  }
}

// The relative size of what rounding leaves of a variance that cancels out:
// the correlations of the result file carry six decimals.
constexpr double kCancellation = 1.0e-6;

}  // namespace

bool fits_32(double v) {
  // Half a unit in the last place above the largest 32-bit real still rounds
  // down to it; from there on the nearest 32-bit value is the infinity.
  static const double kLimit =
      static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
  return std::isfinite(v) && std::fabs(v) < kLimit;
}

void LIBBLOCK(common::xsl::XslFile& lib, std::int32_t NG, std::int32_t& NREC, LibraryBlock& blk) {
  std::int32_t irec = NREC;
  blk.head = lib.read_blkhead(irec);
  const std::int32_t ithr = blk.head.ithr;
  // The row count of the block follows from ITHR: one outside 1 .. NG + 1
  // cannot belong to a block laid out as the library's blocks are.
  if (ithr < 1 || ithr > NG + 1) {
    lib.unit().fail("BLOCK AT RECORD " + std::to_string(irec) + ": THRESHOLD GROUP " +
                    std::to_string(ithr) + " OUTSIDE 1 TO " + std::to_string(NG + 1));
  }
  ++irec;
  const auto ng = static_cast<std::size_t>(NG > 0 ? NG : 0);
  blk.XS.fill(0.0f);
  const std::span<float> xs = std::span<float>(blk.XS).first(ng);

  if (blk.head.icov < 2) {
    require_record(lib, irec);
    lib.read_values(irec, ithr, xs);
  } else {
    // The referred reaction of a cross-covariance block; the caller skips it.
    lib.read_refhead(irec);
  }
  ++irec;

  if (blk.head.icov != 0) {
    for (std::int32_t i = 1; i <= ithr; ++i) {
      for (std::int32_t j = i; j <= NG; ++j) {
        blk.COVXS(i, j) = 0.0f;
        blk.COVXS(j, i) = 0.0f;
      }
    }
    std::array<float, kMaxGroups> relcov{};
    const std::span<float> row = std::span<float>(relcov).first(ng);
    // In 64 bits and rounded once as stored; a covariance that a 32-bit real
    // cannot hold (cross sections beyond about 1.0E19 barn) is refused with
    // the block, as a library that cannot be read into these arrays.
    for (std::int32_t i = ithr; i <= NG; ++i) {
      lib.read_values(irec, ithr, row);
      const double xi = blk.XS[static_cast<std::size_t>(i - 1)];
      for (std::int32_t j = ithr; j <= NG; ++j) {
        const auto jj = static_cast<std::size_t>(j - 1);
        const double c = xi * blk.XS[jj] * relcov[jj];
        if (!fits_32(c)) {
          lib.unit().fail("BLOCK AT RECORD " + std::to_string(NREC) +
                          ": THE COVARIANCE OF GROUPS " + std::to_string(i) + " AND " +
                          std::to_string(j) + " IS BEYOND THE RANGE OF A 32-BIT REAL");
        }
        blk.COVXS(i, j) = static_cast<float>(c);
      }
      ++irec;
    }
  }
  NREC = irec;
}

ResponseStatus RESPONSE(std::int32_t NG, const LibraryBlock& blk, const Spectrum& s, float& R,
                        float& DR) {
  R = 0.0f;
  DR = 0.0f;
  const std::int32_t icov = blk.head.icov;
  // Products and sums in 64 bits: a product of three 32-bit factors (a flux
  // of 1.0E30 squared) is beyond the 32-bit range long before the 64-bit one.
  double sum = 0.0;
  for (std::int32_t i = 1; i <= NG; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    sum += static_cast<double>(blk.XS[ii]) * s.PHI[ii];
  }
  double var = 0.0;
  for (std::int32_t i = 1; i <= NG; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    for (std::int32_t j = 1; j <= NG; ++j) {
      const auto jj = static_cast<std::size_t>(j - 1);
      var += static_cast<double>(blk.XS[ii]) * blk.XS[jj] * s.B(i, j);
      if (icov > 0) var += static_cast<double>(s.PHI[ii]) * s.PHI[jj] * blk.COVXS(i, j);
    }
  }
  if (!fits_32(sum)) return ResponseStatus::ResponseRange;

  // A variance below 0 is either what rounding leaves of one that cancels
  // out, measured against the variance the same deviations give when fully
  // correlated, or a matrix that is no covariance.
  if (var < 0.0) {
    double full_spectrum = 0.0, full_xs = 0.0;
    for (std::int32_t i = 1; i <= NG; ++i) {
      const auto ii = static_cast<std::size_t>(i - 1);
      full_spectrum += std::fabs(static_cast<double>(blk.XS[ii])) *
                       std::sqrt(std::fmax(static_cast<double>(s.B(i, i)), 0.0));
      if (icov > 0) {
        full_xs += std::fabs(static_cast<double>(s.PHI[ii])) *
                   std::sqrt(std::fmax(static_cast<double>(blk.COVXS(i, i)), 0.0));
      }
    }
    const double full = full_spectrum * full_spectrum + full_xs * full_xs;
    if (-var > kCancellation * full) return ResponseStatus::NegativeVariance;
    var = 0.0;
  }

  // A block without response in this spectrum has no relative deviation to
  // show; 0.0 stands for it rather than a division by zero.
  if (sum == 0.0) return ResponseStatus::Ok;
  const double dr = static_cast<double>(2 * icov - 1) * 100.0 * std::sqrt(var) / sum;
  if (!fits_32(dr)) return ResponseStatus::DeviationRange;
  R = static_cast<float>(sum);
  DR = static_cast<float>(dr);
  return ResponseStatus::Ok;
}

}  // namespace resptab
