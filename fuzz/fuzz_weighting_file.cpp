// KELO's weighting-spectrum dialog (JobDialog::WSPDLG) on a fuzzed spectrum
// file: the job dialog run first on a small master library and a deck, with
// the listing on the screen, then the spectrum read from taskname.WSP,
// taskname.BUO (its title, the records skipped, the values) or a typed file,
// through the deck-unit choice that copies a card-numbered file.
//
// Input: one control byte (its value modulo 3: the file is TASK.WSP,
// TASK.BUO, or SPEC.TXT typed at the prompt), then the file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "common/error_log.h"
#include "common/io/io.h"
#include "fuzz_support.h"
#include "libprep/dialog.h"
#include "libprep/directory.h"
#include "libprep/tests/kelo_support.h"

namespace {

namespace fs = std::filesystem;

// A master library of one material with an MF=3 and an MF=33 section.
std::string small_tape() {
  using kelo_test::endf_line;
  std::string t;
  for (const std::string& l :
       {std::string(66, ' ').replace(1, 9, "FUZZ TAPE") + "   1 0  0    0",
        endf_line(" 1.000000+5 9.900000+1", 100, 1, 451, 1), endf_line("", 100, 1, 0, 99999),
        endf_line("", 100, 0, 0, 0), endf_line(" 1.000000+5", 100, 3, 1, 1),
        endf_line("", 100, 3, 0, 99999), endf_line("", 100, 0, 0, 0),
        endf_line(" 1.000000+5", 100, 33, 1, 1), endf_line("", 100, 33, 0, 99999),
        endf_line("", 100, 0, 0, 0), endf_line("", 0, 0, 0, 0), endf_line("", -1, 0, 0, 0)}) {
    t += l + "\n";
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const unsigned kind = in.byte() % 3u;
  // What the last run left (directory file, library, copies) goes, so that
  // every run asks the same questions.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ws.dir(), ec)) fs::remove_all(e.path(), ec);
  ws.put("LIB.DAT", small_tape());
  ws.put("TASK.DAT", "FUZZ DECK\n 2 12\nEND\n");
  static const char* const kFile[] = {"TASK.WSP", "TASK.BUO", "SPEC.TXT"};
  ws.put(kFile[kind], in.data(), in.size());

  std::istringstream keyboard(kind == 2 ? "LIB\nTASK\nS\n\n\nSPEC.TXT\n" : "LIB\nTASK\nS\n\n");
  std::ostringstream screen;
  const io::System sys(
      keyboard, screen, [] { return io::DateTime{1995, 6, 15, 12, 30, 45}; }, ws.dir());
  try {
    io::Units units(sys);
    units.connect_screen(kelo::kUnitScreen);
    units.connect_keyboard(kelo::kUnitKeyboard);
    common::ErrorLog log(common::KELO_ERRTABLE);
    kelo::JobDialog dlg(units, log);
    kelo::DialogResults res;
    std::int32_t ng = 0;
    // The dialog's own files are fixed: it must get through.
    FUZZ_CHECK(dlg.JOBDIALOG(res, ng).value() == 0);
    std::string title;
    auto wsp = std::make_unique<std::array<float, kelo::kSandGroups>>();
    bool lbuo = false;
    const int level = dlg.WSPDLG(title, *wsp, lbuo).value();
    FUZZ_CHECK(level == 0 || level == 41 || level == 44);
    if (level == 0) {
      FUZZ_CHECK(title.size() == 80);
      FUZZ_CHECK(lbuo == (kind == 1));
    }
  } catch (const io::IoFailure&) {
    // A file that cannot be read ends the run.
  } catch (const io::RunEnd&) {
  }
  return 0;
}
