// FLUXAD's deck reader (READDECK, with READDET and the library lookup it
// calls) on a fuzzed deck, against a library of the deck's group count: the
// title and the size record read and checked as the main routine does
// (which refuses a library of another group count), then the deck up to its
// END record, the scratch units written.
//
// Input: the deck, from its title record on.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "adjust/fluxad.h"
#include "adjust/job.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/xsl.h"
#include "fuzz_support.h"
#include "testsupport/xsl_text.h"

namespace {

// A library of ng groups with the reactions of the tests' decks: a
// dosimetry reaction with covariance rows and a cover, a MAT.MT block
// without rows, and a threshold reaction in the last group.
std::string library_text(int ng) {
  std::string t = "NG " + std::to_string(ng) + "\nTITLE FUZZ LIBRARY\nELIB";
  for (int i = 0; i <= ng; ++i) t += " " + std::to_string(1.0e-6 * std::pow(2.0e7, double(i) / ng));
  auto values = [](int n, const char* v) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(" ") + v;
    return s + "\n";
  };
  auto rows = [](int n) {
    std::string s = "ROWS";
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) s += i == j ? " 0.01" : " 0.001";
    return s + "\n";
  };
  t += "\nBLOCK AU197G KIND 1 ITHR 1 DETSIZ 0 0.0025 COVNAM CD COVTHC 0 0.1 MAT 7925 MT 102\nXS";
  t += values(ng, "10") + rows(ng);
  const int ithr = ng > 1 ? 2 : 1;
  t += "BLOCK 9237.102 KIND 0 ITHR " + std::to_string(ithr) + "\nXS" + values(ng - ithr + 1, "5");
  t += "BLOCK NI58P KIND 1 ITHR " + std::to_string(ng) + "\nXS 0.5\nROWS 0.0025\n";
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  // One library per group count, made when a deck first asks for it.
  static std::array<bool, fluxad::MAXG + 1> built{};
  ws.put("T.DAT", data, size);
  try {
    io::Units units(ws.system());
    namespace unit = fluxad::unit;
    units.open_null(unit::kReport);
    units.open_null(unit::kNull);
    units.open_seq(unit::kFcov, "FLUXAD01.SCR", io::Status::Scratch);
    units.open_seq(unit::kFcovAdj, "FLUXAD02.SCR", io::Status::Scratch);
    units.open_seq(unit::kFcovIn, "FLUXAD03.SCR", io::Status::Scratch);
    units.open_seq(unit::kXsCov, "FLUXAD09.SCR", io::Status::Scratch);
    units.open_seq(unit::kXs, "FLUXAD10.SCR", io::Status::Scratch);
    units.open_text(unit::kDeckCopy, "FLUXAD11.SCR", io::Status::Scratch);
    units.open_text(unit::kDeck, "T.DAT", io::Status::Old);
    // The main routine's reading and checks of the title and size records,
    // the library being the one of the deck's group count.
    io::TextUnit& deck = units.text(unit::kDeck);
    std::string title;
    if (!deck.next_line(title)) return 0;
    std::int32_t nd = 0, ng = 0;
    if (layout::read_free(deck, nd, ng) != layout::FreeStatus::Ok) return 0;
    if (ng > fluxad::MAXG || nd > fluxad::MAXD || ng < 1) return 0;
    const std::string lib = "T" + std::to_string(ng) + ".XSL";
    if (!built[static_cast<std::size_t>(ng)]) {
      testsupport::build_xsl(library_text(ng), ws.dir() / lib);
      built[static_cast<std::size_t>(ng)] = true;
    }
    auto job = std::make_unique<fluxad::Job>();
    job->opt.nglib = common::xsl::XslFile::open_reader(units, unit::kLibrary, lib).ng();
    FUZZ_CHECK(job->opt.nglib == ng);
    job->opt.ilog = unit::kReport;
    job->set_sizes(nd, ng);
    common::ErrorLog log(common::FLUXAD_ERRTABLE);
    (void)fluxad::READDECK(units, log, *job);
  } catch (const io::IoFailure&) {
    // A deck that cannot be read ends the run with its one line.
  } catch (const io::RunEnd&) {
  }
  return 0;
}
