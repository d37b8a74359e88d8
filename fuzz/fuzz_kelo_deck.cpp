// KELO's deck reader (READDECK, with READDET, the name resolution against a
// small master library and the tests of the adjustment blocks) on a fuzzed
// deck: the title and size record read first, as the job dialog does, the
// spectrum dialog replaced by one that gives a fixed spectrum. The size
// record's limits and the group boundaries kept are checked.
//
// Input: one control byte (bit 0: the input log on the listing or on the
// null device), then the deck from its title record on.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/scratch_records.h"
#include "fuzz_support.h"
#include "libprep/deck_reader.h"
#include "libprep/directory.h"
#include "libprep/tests/kelodeck_support.h"

namespace {

struct Stores {
  kelo::RequestList rl;
  kelo::DeckData d;
  std::array<float, kelo::kMaxGroups + 1> egrp{};
  std::array<float, kelo::kSandGroups> wsp{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  static const std::vector<kelo::SC2SECT> index = [&] {
    const kelodeck_test::Master m = kelodeck_test::standard_master();
    std::ofstream f(ws.dir() / "MASTER.DAT", std::ios::binary | std::ios::trunc);
    for (const auto& l : m.lines) f << l << "\r\n";
    std::vector<kelo::SC2SECT> idx = m.index;
    std::sort(idx.begin(), idx.end(), [](const kelo::SC2SECT& a, const kelo::SC2SECT& b) {
      return std::tie(a.MAT, a.MF, a.MT) < std::tie(b.MAT, b.MF, b.MT);
    });
    return idx;
  }();
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  ws.put("TEST.DAT", in.data(), in.size());
  try {
    io::Units units(ws.system());
    common::ErrorLog log(common::KELO_ERRTABLE);
    units.open_null(kelo::kUnitList);
    units.open_null(kelo::kUnitNull);
    units.open_tape(kelo::kUnitMaster, "MASTER.DAT");
    units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::Scratch);
    io::SeqUnit& sc2 = units.seq(kelo::kUnitSc2);
    for (const auto& s : index) sc2.write(common::scratch::encode(s));
    sc2.endfile();
    sc2.rewind();
    units.open_text(kelo::kUnitDeck, "TEST.DAT", io::Status::Old);
    units.open_text(kelo::kUnitSc3, "KELO.SC3", io::Status::Scratch);
    io::TextUnit& deck = units.text(kelo::kUnitDeck);
    std::string title;
    if (!deck.next_line(title)) return 0;
    std::int32_t nd = 0, ng = 0;
    if (layout::read_free(deck, nd, ng) != layout::FreeStatus::Ok) return 0;

    auto st = std::make_unique<Stores>();
    st->egrp.fill(-5.0f);
    kelo::DeckJob job{units, log, st->rl};
    std::string wspttl;
    bool lbuo = false;
    int calls = 0;
    kelo::WspDialog dlg = [&calls](std::string& ttl, std::array<float, kelo::kSandGroups>& w,
                                   bool& buo) {
      ++calls;
      ttl = "FROM FILE";
      w.fill(2.0f);
      buo = true;
      return common::ErrorLevel(0);
    };
    const std::int32_t ilog = (c & 1) ? kelo::kUnitList : kelo::kUnitNull;
    const common::ErrorLevel level = kelo::READDECK(job, ilog, nd, ng, ng + 1, st->d, st->egrp,
                                                    wspttl, st->wsp, lbuo, kelo::kUnitDeck, dlg);
    FUZZ_CHECK(calls <= 1);
    if (nd < 0 || nd > 50 || ng < 1 || ng > 100) {
      // Refused before anything is read.
      FUZZ_CHECK(level.value() == 23);
      FUZZ_CHECK(calls == 0);
    }
  } catch (const io::IoFailure&) {
    // A deck that cannot be read ends the run.
  } catch (const io::RunEnd&) {
  }
  return 0;
}
