// LIBFIND and LIBBLOCK: each detector's group cross sections and relative
// covariance matrix from the user's library, staged on the scratch units for
// the later steps.
//
// Scratch records written here:
//   unit 10  XSROW     NG group cross sections (32-bit), one per detector found
//   unit 9   XSCODE    one 32-bit real per reaction pair (I, J), J = I .. NDET:
//                      1.0 for (I, I), followed by NG XSCOVROW records
//                      (column K of the detector's covariance matrix), and
//                      0.0 with nothing after it for J > I.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>

#include "adjust/fluxad.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/xsl.h"

namespace fluxad {

namespace {

namespace xsl = common::xsl;

// One library block as LIBBLOCK returns it.
struct BlockRead {
  xsl::BlockHead head;
  xsl::RefHead ref;  // kind 2 only
};

// Reads the block whose header is record irec; irec becomes the next
// block's header. XS(1..NG) receives the cross sections of kinds 0 and 1
// (kind 2 leaves it as it was), COV(1..NG, 1..NG) the relative covariances,
// zero outside the groups ITHR .. NG.
BlockRead LIBBLOCK(xsl::XslFile& lib, int ng, int& irec, std::span<float> xs,
                   ColMatrix<float, MAXG, MAXG>& cov) {
  BlockRead b;
  const int head = irec;
  b.head = lib.read_blkhead(head);
  irec += 1;
  const int ithr = b.head.ithr;
  // Stored values begin at group ITHR, 1 .. NG + 1 (NG + 1: none stored).
  // Any other value is a damaged header that no record layout fits, and
  // reading on would index outside the group arrays.
  if (ithr < 1 || ithr > ng + 1) {
    lib.unit().fail("BLOCK AT RECORD " + std::to_string(head) + ": THRESHOLD GROUP " +
                    std::to_string(ithr) + " OUTSIDE 1 TO " + std::to_string(ng + 1));
  }
  std::array<float, MAXG> x{};
  const std::span<float> row(x.data(), static_cast<std::size_t>(ng));
  if (b.head.icov < 2) {
    lib.read_values(irec, ithr, row);
    irec += 1;
    std::copy(row.begin(), row.end(), xs.begin());
  } else {
    b.ref = lib.read_refhead(irec);
    irec += 1;
  }
  if (b.head.icov == 0) {
    for (int j = 1; j <= ng; ++j) {
      for (int i = 1; i <= ng; ++i) cov(i, j) = 0.0f;
    }
  } else {
    for (int i = 1; i <= std::min(ithr, ng); ++i) {
      for (int j = i; j <= ng; ++j) {
        cov(i, j) = 0.0f;
        cov(j, i) = 0.0f;
      }
    }
    for (int i = ithr; i <= ng; ++i) {
      lib.read_values(irec, ithr, row);
      for (int j = ithr; j <= ng; ++j) cov(i, j) = x[static_cast<std::size_t>(j - 1)];
      irec += 1;
    }
  }
  return b;
}

void put_floats(io::SeqUnit& u, std::span<const float> v) {
  std::array<std::uint8_t, 4 * MAXG> bytes{};
  for (std::size_t k = 0; k < v.size(); ++k) {
    const std::uint32_t w = std::bit_cast<std::uint32_t>(v[k]);
    for (int b = 0; b < 4; ++b)
      bytes[4 * k + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(w >> (8 * b));
  }
  u.write(std::span<const std::uint8_t>(bytes.data(), 4 * v.size()));
}

}  // namespace

common::ErrorLevel LIBFIND(io::Units& units, common::ErrorLog& log, Job& job) {
  common::ErrorLevel ier;
  // NG equals the library's count here (the main routine sees to it); a
  // count below zero, which nothing bounds, holds no groups.
  const int ng = std::max(job.ng, 0);
  xsl::XslFile lib(units.direct(unit::kLibrary), ng);
  lib.read_elib(std::span<float>(job.elib.data(), static_cast<std::size_t>(ng + 1)));
  const int nblk = lib.read_head4().nblk;

  io::SeqUnit& xsu = units.seq(unit::kXs);
  io::SeqUnit& covu = units.seq(unit::kXsCov);
  xsu.rewind();
  covu.rewind();

  const int ndet = std::min(job.det.ndet, MAXD);
  const std::span<float> xs(job.xs.data(), static_cast<std::size_t>(ng));
  std::array<float, MAXG> col{};
  for (int i = 1; i <= ndet; ++i) {
    const std::size_t d = static_cast<std::size_t>(i - 1);
    bool found = false;
    int irec = xsl::kFirstBlock;
    for (int b = 1; b <= nblk && !found; ++b) {
      const BlockRead blk = LIBBLOCK(lib, ng, irec, xs, job.cov);
      found = blk.head.name == job.det.name[d] && blk.head.detsiz[1] == job.det.p[d][0] &&
              blk.head.covnam == job.det.cover[d] && blk.head.covthc[1] == job.det.q[d][0];
    }
    if (!found) {
      ier |= log.raise(39, units.text(unit::kReport),
                       "(\" ??? 39 ??? THE CROSS SECTION OF THE\",I4,\"-THE REACTION\","
                       "\" CANNOT BE FOUND IN THE LIBRARY\")",
                       i);
      continue;
    }
    put_floats(xsu, xs);
    const float one = 1.0f, zero = 0.0f;
    put_floats(covu, std::span<const float>(&one, 1));
    for (int k = 1; k <= ng; ++k) {
      for (int l = 1; l <= ng; ++l) col[static_cast<std::size_t>(l - 1)] = job.cov(l, k);
      put_floats(covu, std::span<const float>(col.data(), static_cast<std::size_t>(ng)));
    }
    for (int l = i + 1; l <= ndet; ++l) put_floats(covu, std::span<const float>(&zero, 1));
  }
  return ier;
}

}  // namespace fluxad
