// JOBDIALOG: the task name, the library and the result file (under the
// task's name or a file name typed), the report device, and the opening
// of the two input files.
#include <string>

#include "common/dialog_util.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "common/xsl.h"
#include "utils/resptab/resptab.h"

namespace resptab {

namespace {

constexpr std::size_t kTextLen = 72;
constexpr char DQ = '"';

class Dialog {
 public:
  explicit Dialog(io::Units& units)
      : units_(units), con_(units.text(unit::kConsole)), kbd_(units.text(unit::kKeyboard)) {}

  int run(std::int32_t& NG);

 private:
  // The messages show a name of the job by its first LFN characters.
  std::string shown(const std::string& name) const { return name.substr(0, lfn_); }

  bool find_input(std::string& name);
  bool choose_report();
  bool open_disk_report();

  io::Units& units_;
  io::TextUnit& con_;
  io::TextUnit& kbd_;
  std::string task_;
  std::size_t lfn_ = 0;
};

// An input file of the job: the name built from the task, or a typed
// file name when that file is missing. False when the typed one is
// missing too (the message is shown).
bool Dialog::find_input(std::string& name) {
  while (!units_.exists(name)) {
    layout::write(con_, "(/1X,A/\" IS NOT IN THE CURRENT DIRECTORY.\")", shown(name));
    layout::write(con_, "(\" TYPE THE FILE-SPEC\",\" ([DRIVE:][PATH]FILENAME.EXTENSION):\"/)");
    const std::string spec = common::read_answer(kbd_, kTextLen);
    if (common::LENTRIM(spec) == 0) continue;
    if (!units_.exists(spec)) {
      layout::write(con_, "(/1X,A/\" DOES NOT EXIST.\"//\" SORRY.\"//)", common::trimmed(spec));
      return false;
    }
    name = spec;
  }
  return true;
}

// taskname.RSP as unit 6: created when missing; an existing one replaced
// only when the user agrees, else another name that must be new. The table
// is written beside its name and takes it when the run closes it, so that an
// old file stays as it was until the new table is complete, and a run that
// writes nothing leaves it alone.
bool Dialog::open_disk_report() {
  const std::string rspname = task_.substr(0, lfn_ - 4) + ".RSP";
  if (!units_.exists(rspname)) {
    units_.open_text(unit::kReport, rspname, io::Status::Replace);
    return true;
  }
  while (true) {
    layout::write(con_, "(/1X,A/\" EXISTS IN THE CURRENT DIRECTORY.\")", shown(rspname));
    char c = ' ';
    do {
      layout::write(con_, "(\" DO YOU WANT TO DELETE IT? {Y|N}\")");
      c = common::read_answer_char(kbd_);
    } while (!common::is_letter(c, 'Y') && !common::is_letter(c, 'N'));
    if (common::is_letter(c, 'Y')) {
      units_.open_text(unit::kReport, rspname, io::Status::Replace);
      return true;
    }
    layout::write(con_, "(\" TYPE THE FILE-SPEC\",\" ([DRIVE:][PATH]FILENAME.EXTENSION):\"/)");
    const std::string spec = common::read_answer(kbd_, kTextLen);
    if (common::LENTRIM(spec) == 0) continue;
    if (units_.exists(spec)) {
      layout::write(con_, "(/1X,A/\" ALREADY EXISTS.\"//\" SORRY.\"//)", common::trimmed(spec));
      return false;
    }
    units_.open_text(unit::kReport, spec, io::Status::Replace);
    return true;
  }
}

// The report device. False when the disk-file dialogue gave up.
bool Dialog::choose_report() {
  while (true) {
    layout::write(con_,
                  "(/\" SELECT THE STANDARD OUTPUT {S|P|D}:\"/"
                  "\" ENTER \",A,\"S\",A,\" FOR THE SCREEN\"/"
                  "\" ENTER \",A,\"P\",A,\" FOR THE PRINTER\"/"
                  "\" ENTER \",A,\"D\",A,\" FOR THE DISK FILE taskname.RSP\"/)",
                  DQ, DQ, DQ, DQ, DQ, DQ);
    const char c = common::read_answer_char(kbd_);
    if (common::is_letter(c, 'S')) {
      units_.connect_screen(unit::kReport);
      return true;
    }
    if (common::is_letter(c, 'P')) {
      units_.open_printer(unit::kReport);
      layout::write(con_, "(1X,A,A,A,A,A/1X,A)", "PUT WIDE PAPER INTO PRINTER OR SET ", DQ,
                    "CONDENSED", DQ, " MODE", "HIT ENTER WHEN READY");
      std::string ignored;
      kbd_.next_line(ignored);
      return true;
    }
    if (common::is_letter(c, 'D')) return open_disk_report();
  }
}

int Dialog::run(std::int32_t& NG) {
  int l = 0;
  task_ = common::ask_task(con_, kbd_, "(/\" NAME OF THE TASK: \")", kTextLen, l);
  lfn_ = static_cast<std::size_t>(l) + 4;

  std::string xslname = task_.substr(0, static_cast<std::size_t>(l)) + ".XSL";
  if (!find_input(xslname)) return 5;
  std::string outname = task_.substr(0, static_cast<std::size_t>(l)) + ".OUT";
  if (!find_input(outname)) return 5;
  if (!choose_report()) return 5;

  NG = common::xsl::XslFile::open_reader(units_, unit::kLibrary, xslname).ng();
  units_.open_text(unit::kResult, outname, io::Status::Old);
  return 0;
}

}  // namespace

int JOBDIALOG(io::Units& units, std::int32_t& NG) {
  Dialog d(units);
  return d.run(NG);
}

}  // namespace resptab
