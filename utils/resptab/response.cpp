// LIBBLOCK and RESPONSE: one library block with its absolute cross-section
// covariance, and its response in one spectrum.
#include <cmath>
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

}  // namespace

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
    for (std::int32_t i = ithr; i <= NG; ++i) {
      lib.read_values(irec, ithr, row);
      const float xi = blk.XS[static_cast<std::size_t>(i - 1)];
      for (std::int32_t j = ithr; j <= NG; ++j) {
        const auto jj = static_cast<std::size_t>(j - 1);
        blk.COVXS(i, j) = xi * blk.XS[jj] * relcov[jj];
      }
      ++irec;
    }
  }
  NREC = irec;
}

void RESPONSE(std::int32_t NG, const LibraryBlock& blk, const Spectrum& s, float& R, float& DR) {
  const std::int32_t icov = blk.head.icov;
  // Sums in 64 bits of the 32-bit products.
  double sum = 0.0;
  for (std::int32_t i = 1; i <= NG; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    sum += static_cast<double>(blk.XS[ii] * s.PHI[ii]);
  }
  double var = 0.0;
  for (std::int32_t i = 1; i <= NG; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    for (std::int32_t j = 1; j <= NG; ++j) {
      const auto jj = static_cast<std::size_t>(j - 1);
      var += static_cast<double>(blk.XS[ii] * blk.XS[jj] * s.B(i, j));
      if (icov > 0) var += static_cast<double>(s.PHI[ii] * s.PHI[jj] * blk.COVXS(i, j));
    }
  }
  R = static_cast<float>(sum);
  // A block without response in this spectrum has no relative deviation to
  // show; 0.0 stands for it rather than a division by zero.
  if (sum == 0.0) {
    DR = 0.0f;
    return;
  }
  DR = static_cast<float>(static_cast<double>(2 * icov - 1) * 100.0 * std::sqrt(var) / sum);
}

}  // namespace resptab
