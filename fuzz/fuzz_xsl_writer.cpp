// The user's library taskname.XSL on fuzzed bytes, as KELO's update takes
// it: record 4 checked against the file's size, then one block appended.
// A record 4 that the check refuses leaves the file byte for byte as it
// was; one that it takes makes the append go through, growing the file by
// the block's records at most, with record 4 counting the new block.
//
// Input: the library file.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "common/io/io.h"
#include "common/xsl.h"
#include "fuzz_support.h"

namespace {

namespace xsl = common::xsl;
constexpr int kUnit = 4;
// The most groups KELO writes.
constexpr int kMaxGroups = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  ws.put("LIB.XSL", data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  bool checked = false;
  try {
    io::Units units(ws.system());
    xsl::XslFile lib = xsl::XslFile::open_reader(units, kUnit, "LIB.XSL");
    const int ng = lib.ng();
    if (ng < 1 || ng > kMaxGroups) return 0;
    const std::int64_t records = lib.unit().records();
    const xsl::Head4 h4 = lib.read_head4_checked();
    checked = true;
    FUZZ_CHECK(xsl::head4_damage(h4, records).empty());
    FUZZ_CHECK(h4.nblk >= 0 && h4.nxtrec >= xsl::kFirstBlock && h4.nxtrec <= records + 1);
    xsl::BlockHead h;
    h.ithr = ng + 1;  // a block without values: a header and an empty record
    h.icov = 0;
    FUZZ_CHECK(lib.append_block(h, std::span<const float>()) == h4.nxtrec);
    const xsl::Head4 after = lib.read_head4_checked();
    FUZZ_CHECK(after.nblk == h4.nblk + 1 && after.nxtrec == h4.nxtrec + 2);
    FUZZ_CHECK(lib.unit().records() <= std::max<std::int64_t>(records, h4.nxtrec + 1));
  } catch (const io::IoFailure&) {
    // Refused before anything was written, or a head that does not read at
    // all: the file is as it was. A record 4 that was taken never fails the
    // append.
    FUZZ_CHECK(!checked);
    FUZZ_CHECK(ws.slurp("LIB.XSL") == before);
  }
  return 0;
}
