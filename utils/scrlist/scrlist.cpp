// SCRLIST: lists KELO.SC1 to KELO.SC4 into KELOSCR.LOG. Each listing goes on
// as far as its file can be read in the expected layout and then ends
// quietly; the next file follows.
#include "utils/scrlist/scrlist.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/dialog_util.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/scratch_records.h"
#include "common/text.h"
#include "utils/scrlist/scrlist_dims.h"

namespace scrlist {

namespace {

namespace scratch = common::scratch;

using common::kFormFeed;
constexpr char DQ = '"';

constexpr std::string_view kFineLayout =
    "(\"Cross sections/cover shielding factors\",\" in the SAND II structure:\"/(5(I4,1P,E11.4)))";
constexpr std::string_view kGroupLayout =
    "(\"Cross sections/cover shielding factors\",\" in the user's structure:\"/(5(I4,1P,E11.4)))";

// The platform layer reports a scratch file it cannot open, or a record
// whose framing is broken, as an input/output failure. For this program
// both are expected states of a debugging leftover, not the end of the run:
// the file is skipped, or its listing ends there like at a short record.
bool open_scratch(io::Units& units, int unit, std::string_view name, bool text) {
  if (!units.system().exists(name)) return false;
  return common::succeeds([&] {
    if (text) {
      units.open_text(unit, name, io::Status::Old);
    } else {
      units.open_seq(unit, name, io::Status::Old);
    }
  });
}

bool next_record(io::SeqUnit& f, std::vector<std::uint8_t>& rec) {
  return common::without_io_failure([&] { return f.read(rec); });
}

bool next_line(io::TextUnit& f, std::string& line) {
  return common::without_io_failure([&] { return f.next_line(line); });
}

// Pairs (J, V(J)) for J = first .. last, five a line.
void write_pairs(io::TextUnit& log, std::string_view lay, std::span<const float> V, int first,
                 int last) {
  layout::ItemList items;
  for (int j = first; j <= last; ++j) {
    items.add(j);
    items.add(V[static_cast<std::size_t>(j - 1)]);
  }
  layout::write_items(log, lay, items.view());
}

void list_sc1(io::Units& units, io::TextUnit& log, std::int32_t NG) {
  layout::write(log, "(A/\"KELO.SC1\"//\"Number of user's energy groups =\",I4)", kFormFeed, NG);
  if (!open_scratch(units, unit::kSc1, "KELO.SC1", false)) return;
  io::SeqUnit& sc1 = units.seq(unit::kSc1);
  std::vector<std::uint8_t> rec;
  std::array<float, kMaxValues> V{};
  while (true) {
    scratch::SC1HEAD h;
    if (!next_record(sc1, rec) || !scratch::decode(rec, h)) break;
    layout::write(log,
                  "(\"Detector name = \",A,A,A/\"MAT, MT = \",2I5/\"Detector size = \",1P,2E10.3/"
                  "\"Cover = \",A,A,A/\"Cover size = \",1P,2E10.3/\"Anisotropy = \",0P,F8.2)",
                  DQ, h.NAME, DQ, h.MAT, h.MT, h.DETSIZ, DQ, h.COVNAM, DQ, h.COVTHC, h.ANISOT);

    // SC1FINE: V(JFIRST..640). A first group below 1 would put values in
    // front of V; such a record cannot be read into the buffer.
    if (h.JFIRST < 1) break;
    const int jfirst = std::min(h.JFIRST, scratch::kSandGroups + 1);
    const auto nfine = static_cast<std::size_t>(scratch::kSandGroups + 1 - jfirst);
    if (!next_record(sc1, rec) ||
        !scratch::decode_reals(
            rec, std::span<float>(V).subspan(static_cast<std::size_t>(jfirst - 1), nfine))) {
      break;
    }
    write_pairs(log, kFineLayout, V, h.JFIRST, scratch::kSandGroups);

    // SC1GROUP: IG1 and V(1..NG) of the typed NG. A typed NG beyond the
    // buffer cannot be read into it.
    if (NG > kMaxValues) break;
    std::int32_t IG1 = 0;
    const auto ng = static_cast<std::size_t>(std::max(NG, 0));
    if (!next_record(sc1, rec) ||
        !scratch::decode_sc1group(rec, IG1, std::span<float>(V).first(ng))) {
      break;
    }
    // Groups below 1 hold nothing to show.
    write_pairs(log, kGroupLayout, V, std::max(IG1, 1), NG);
  }
  units.close(unit::kSc1, true);
}

void list_sc2(io::Units& units, io::TextUnit& log) {
  if (!open_scratch(units, unit::kSc2, "KELO.SC2", false)) return;
  layout::write(log, "(A/\"KELO.SC2\"//\"NR      MAT MF  MT\"//)", kFormFeed);
  io::SeqUnit& sc2 = units.seq(unit::kSc2);
  std::vector<std::uint8_t> rec;
  scratch::SC2SECT s;
  while (next_record(sc2, rec) && scratch::decode(rec, s)) {
    layout::write(log, "(I6,I5,I3,I4)", s.IREC, s.MAT, s.MF, s.MT);
  }
  units.close(unit::kSc2, true);
}

void list_sc3(io::Units& units, io::TextUnit& log) {
  if (!open_scratch(units, unit::kSc3, "KELO.SC3", true)) return;
  layout::write(log, "(A/\"KELO.SC3\"//\"User's input without card numbers\"//)", kFormFeed);
  io::TextUnit& sc3 = units.text(unit::kSc3);
  std::string line;
  while (next_line(sc3, line)) {
    layout::write(log, "(A)", common::pad(line, kSc3Width));
  }
  units.close(unit::kSc3, true);
}

// The first block of KELO.SC4 only: its two requests, its grid and its rows.
void list_sc4_block(io::SeqUnit& sc4, io::TextUnit& log) {
  std::vector<std::uint8_t> rec;
  for (int k = 0; k < 2; ++k) {
    scratch::SC4REQ r;
    if (!next_record(sc4, rec) || !scratch::decode(rec, r)) return;
    layout::write(log,
                  "(\"User's request No:\",I4/\"Detector name = \",A,A,A/"
                  "\"Detector size = \",1P,2E10.3/\"Cover = \",A,A,A/\"Cover size = \",1P,2E10.3/"
                  "\"Anisotropy = \",0P,F8.2)",
                  r.IREQ, DQ, r.NAME, DQ, r.DETSIZ, DQ, r.COVNAM, DQ, r.COVTHC, r.ANISOT);
  }

  scratch::SC4SIZE size;
  if (!next_record(sc4, rec) || !scratch::decode(rec, size)) return;
  // N + NCOL + 2 energies into V, NCOL values a row into ROW: a block beyond
  // the buffers cannot be read into them.
  const std::int64_t ngrid =
      std::max<std::int64_t>(0, std::int64_t{size.N} + std::int64_t{size.NCOL} + 2);
  if (ngrid > kMaxValues || size.NCOL > kMaxRow) return;
  std::array<float, kMaxValues> V{};
  const auto grid = std::span<float>(V).first(static_cast<std::size_t>(ngrid));
  if (!next_record(sc4, rec) || !scratch::decode_reals(rec, grid)) return;
  layout::write(log, "(/\"The size of the table:\",I4,\" *\",I4/\"Energy grid:\"/(1P,8E10.3))",
                size.N, size.NCOL, grid);
  layout::write(log, "(/\"Covariance data:\")");

  std::array<float, kMaxRow> ROW{};
  const auto row = std::span<float>(ROW).first(static_cast<std::size_t>(std::max(size.NCOL, 0)));
  for (std::int32_t i = 1; i <= size.N; ++i) {
    if (!next_record(sc4, rec) || !scratch::decode_reals(rec, row)) return;
    layout::write(log, "(I5/(1P,8E10.3))", i, row);
  }
}

void list_sc4(io::Units& units, io::TextUnit& log) {
  if (!open_scratch(units, unit::kSc4, "KELO.SC4", false)) return;
  layout::write(log, "(A/\"KELO.SC4\"//\"Cross section covariance data (master library)\"/)",
                kFormFeed);
  list_sc4_block(units.seq(unit::kSc4), log);
  units.close(unit::kSc4, true);
}

int job(io::Units& units) {
  io::TextUnit& con = units.text(unit::kConsole);
  io::TextUnit& kbd = units.text(unit::kKeyboard);

  units.open_text(unit::kLog, "KELOSCR.LOG", io::Status::New);
  io::TextUnit& log = units.text(unit::kLog);

  layout::write(con, "(\" NUMBER OF THE ENERGY GROUPS IN THE USER'S STRUCTURE ? \")");
  std::int32_t NG = 0;
  if (layout::read_free(kbd, NG) != layout::FreeStatus::Ok) {
    kbd.fail("READ OF THE NUMBER OF GROUPS: NOT AN INTEGER");
  }

  list_sc1(units, log, NG);
  list_sc2(units, log);
  list_sc3(units, log);
  list_sc4(units, log);

  units.close(unit::kLog, true);
  layout::write(con, "(\" Stop - Program terminated.\")");
  return 0;
}

}  // namespace

int run(const io::System& sys) {
  return common::run_console_job(sys, unit::kConsole, unit::kKeyboard, job);
}

}  // namespace scrlist
