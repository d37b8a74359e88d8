// The user's library taskname.XSL on fuzzed bytes: the readers' opening
// protocol (the group count from bytes 1 to 3, the file opened again with
// its record length), the head records, and the walk over the blocks as a
// reader steps through them (header, cross sections or referred reaction,
// covariance rows, next header).
//
// Input: the library file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/io/io.h"
#include "common/xsl.h"
#include "fuzz_support.h"

namespace {

namespace xsl = common::xsl;
constexpr int kUnit = 4;
// The most groups of any reader of the library.
constexpr int kMaxGroups = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  ws.put("LIB.XSL", data, size);
  try {
    io::Units units(ws.system());
    xsl::XslFile lib = xsl::XslFile::open_reader(units, kUnit, "LIB.XSL");
    const int ng = lib.ng();
    FUZZ_CHECK(ng >= -99 && ng <= 999);
    FUZZ_CHECK(lib.lrecl() == xsl::LRECL(ng) && lib.lrecl() >= 54);
    FUZZ_CHECK(lib.read_ngtext().size() == static_cast<std::size_t>(std::min(lib.lrecl(), 80)));
    FUZZ_CHECK(lib.read_description().size() == 80);
    // Every reader refuses a group count beyond its limits before it
    // reads the boundaries.
    if (ng < 1 || ng > kMaxGroups) return 0;
    std::array<float, kMaxGroups + 1> elib{};
    lib.read_elib(std::span<float>(elib.data(), static_cast<std::size_t>(ng + 1)));
    const xsl::Head4 h4 = lib.read_head4();
    const std::int64_t records = lib.unit().records();
    std::array<float, kMaxGroups> x{};
    const std::span<float> row(x.data(), static_cast<std::size_t>(ng));
    int rec = xsl::kFirstBlock;
    // A reader steps over NBLK blocks; the file's end bounds the walk too.
    for (std::int64_t b = 1; b <= h4.nblk && b <= records && rec <= records; ++b) {
      const xsl::BlockHead h = lib.read_blkhead(rec);
      FUZZ_CHECK(h.name.size() == 8 && h.covnam.size() == 2);
      if (h.icov < 2) {
        lib.read_values(rec + 1, h.ithr, row);
      } else {
        FUZZ_CHECK(lib.read_refhead(rec + 1).name.size() == 8);
      }
      if (h.icov != 0) {
        const int rows = ng - std::clamp(h.ithr, 1, ng + 1) + 1;
        for (int k = 0; k < rows; ++k) lib.read_values(rec + 2 + k, h.ithr, row);
      }
      // A header that reads leads to a block further on, so that a walk
      // over a damaged library meets its end instead of going round.
      const int next = xsl::next_block(rec, h, ng);
      FUZZ_CHECK(next > rec);
      rec = next;
    }
  } catch (const io::IoFailure&) {
    // A damaged library ends the run with its one line.
  }
  return 0;
}
