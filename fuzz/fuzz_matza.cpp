// PLOTIN's reader of MATZA.DAT (EndfWriter's table MATZATAB, read at the
// first MF1HEAD) on a fuzzed file: the MF=1 head of a spectrum of the task,
// then of a library material for each MAT the table holds (the first five)
// and for one it does not. The table is no longer than its limit, each head
// takes ZA and AWR from the first entry of its MAT, and every line written
// has 80 columns.
//
// Input: MATZA.DAT.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "fuzz_support.h"
#include "utils/plotin/endf_writer.h"
#include "utils/plotin/plotin_dims.h"

namespace {

bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  ws.put("MATZA.DAT", data, size);
  try {
    io::Units units(ws.system());
    units.connect_screen(plotin::unit::kConsole);
    layout::StringSink ndf;
    plotin::EndfWriter w(units, ndf);
    std::int32_t NS = 1;
    float ZA = -1.0f, AWR = -1.0f;
    w.MF1HEAD(1, 991, 4, "JOB", {}, 0, 0, NS, ZA, AWR);
    FUZZ_CHECK(ZA == 0.0f && AWR == 0.0f);
    const std::span<const plotin::MatzaEntry> tab = w.matzatab();
    FUZZ_CHECK(tab.size() <= static_cast<std::size_t>(plotin::kMaxMatza));

    std::vector<std::int32_t> mats;
    for (std::size_t i = 0; i < tab.size() && mats.size() < 5; ++i) mats.push_back(tab[i].MAT);
    mats.push_back(99999);
    for (const std::int32_t mat : mats) {
      std::array<plotin::ReacEntry, 2> table{};
      table[0].MAT = mat;
      table[0].MT = 102;
      table[0].IREC = 5;
      table[1].MAT = mat;
      table[1].MT = 103;
      table[1].IREC = 9;
      NS = 1;
      w.MF1HEAD(mat, 102, 4, "JOB", table, 1, 2, NS, ZA, AWR);
      if (mat < 100) continue;
      const plotin::MatzaEntry* first = nullptr;
      for (const auto& e : tab) {
        if (e.MAT == mat) {
          first = &e;
          break;
        }
      }
      if (first != nullptr)
        FUZZ_CHECK(same(ZA, first->ZA) && same(AWR, first->AWR));
      else
        FUZZ_CHECK(AWR == 0.0f);
    }
    for (const auto& r : ndf.records) FUZZ_CHECK(r.size() == 80);
  } catch (const io::IoFailure&) {
    // A table that cannot be read ends the run with its one line.
  } catch (const io::RunEnd&) {
    // So does one that announces more entries than the table holds.
  }
  return 0;
}
