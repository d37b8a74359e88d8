// JOBDIALOG: the task name, the job's files, the output device, the scratch
// directory, the library's group count and the two options of the
// adjustment. Opens every unit of the job.
#include "adjust/dialog.h"

#include <string>
#include <string_view>

#include "common/dialog_util.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "common/xsl.h"

namespace fluxad {

namespace {

constexpr std::size_t kTextLen = 72;

class Dialog {
 public:
  Dialog(io::Units& units)
      : units_(units), con_(units.text(unit::kConsole)), kbd_(units.text(unit::kKeyboard)) {}

  common::ErrorLevel run(JobOptions& opt);

 private:
  // An answer of (A) into a 72-character text, and a one-character answer.
  std::string read_text() { return common::read_answer(kbd_, kTextLen); }
  char read_char() { return common::read_answer_char(kbd_); }
  // A name of the job: the task name's LTASK characters and the extension,
  // cut to 72 characters.
  std::string built(std::string_view ext) const {
    std::string n = task_.substr(0, static_cast<std::size_t>(ltask_));
    n += ext;
    return common::pad(n, kTextLen);
  }
  // The name as the messages show it: its LNAME characters.
  std::string shown(const std::string& name) const {
    return name.substr(0, std::min<std::size_t>(static_cast<std::size_t>(ltask_ + 4), name.size()));
  }

  bool missing_file(std::string& name);
  bool existing_file(std::string& name);
  void open_output(int unit, const std::string& name);

  io::Units& units_;
  io::TextUnit& con_;
  io::TextUnit& kbd_;
  std::string task_;
  int ltask_ = 0;
};

// Missing-file dialogue for the deck and the library. On success name is the
// file name as typed.
bool Dialog::missing_file(std::string& name) {
  std::string spec;
  do {
    layout::write(con_, "(/1X,A/\" IS NOT IN THE CURRENT DIRECTORY.\")", shown(name));
    layout::write(con_, "(\" TYPE THE FILE-SPEC\",\" ([DRIVE:][PATH]FILENAME.EXTENSION):\"/)");
    spec = read_text();
  } while (common::LENTRIM(spec) == 0);
  if (units_.exists(spec)) {
    name = spec;
    return true;
  }
  layout::write(con_, "(/\" ??? 51 ???\"/1X,A/\" DOES NOT EXIST.\"//1X,\"SORRY.\"//)",
                common::trimmed(spec));
  return false;
}

// Existing-file dialogue for the result file and the report file. On success
// name is the file to open: the old one the user agreed to overwrite, or a
// new name.
bool Dialog::existing_file(std::string& name) {
  while (true) {
    layout::write(con_, "(/1X,A/\" EXISTS IN THE CURRENT DIRECTORY.\")", shown(name));
    while (true) {
      layout::write(con_, "(\" DO YOU WANT TO SCRATCH THE OLD VERSION {Y|N} ? \"/)");
      const char c = read_char();
      if (common::is_letter(c, 'Y')) return true;
      if (common::is_letter(c, 'N')) break;
    }
    layout::write(con_, "(\" TYPE THE FILE-SPEC\",\" ([DRIVE:][PATH]FILENAME.EXTENSION):\"/)");
    const std::string spec = read_text();
    if (common::LENTRIM(spec) == 0) continue;
    if (units_.exists(spec)) {
      layout::write(con_, "(/\" ??? 52 ???\"/1X,A/\" ALREADY EXISTS.\"//1X,\"SORRY.\"//)",
                    common::trimmed(spec));
      return false;
    }
    name = spec;
    return true;
  }
}

// A new file, or the old one the user agreed to overwrite, is written beside
// its name and takes it when the run closes it: until then an old file stays
// byte for byte as it was, whatever ends the run (the end of the answers, a
// refused answer, an input/output failure, a kill).
void Dialog::open_output(int unit, const std::string& name) {
  units_.open_text(unit, name, io::Status::Replace);
}

common::ErrorLevel Dialog::run(JobOptions& opt) {
  opt.lprint = false;

  // Task name.
  task_ = common::ask_task(con_, kbd_, "(/\" NAME OF THE TASK: \")", kTextLen, ltask_);

  // Deck and library: must exist, under the task's name or a typed one.
  std::string deck = built(".DAT");
  if (!units_.exists(deck) && !missing_file(deck)) return common::ErrorLevel(51);
  std::string lib = built(".XSL");
  if (!units_.exists(lib) && !missing_file(lib)) return common::ErrorLevel(51);

  // Result file.
  std::string out = built(".OUT");
  if (units_.exists(out) && !existing_file(out)) return common::ErrorLevel(52);
  open_output(unit::kResult, out);

  // Output device.
  while (true) {
    layout::write(con_,
                  "(/\" SELECT THE STANDARD OUTPUT {S|P|D}:\"/"
                  "\" ENTER \",A,\" FOR THE SCREEN\"/"
                  "\" ENTER \",A,\" FOR THE PRINTER\"/"
                  "\" ENTER \",A,\" FOR THE DISK FILE \",A/)",
                  "\"S\"", "\"P\"", "\"D\"", shown(built(".LPT")));
    const char c = read_char();
    bool logging = false;
    if (common::is_letter(c, 'P')) {
      units_.open_printer(unit::kReport);
      layout::write(con_, "(1X,A,A,A/1X,A)", "PUT WIDE PAPER INTO PRINTER OR SET ", "\"CONDENSED\"",
                    " MODE", "HIT ENTER WHEN READY");
      std::string ignored;
      kbd_.next_line(ignored);
      logging = true;
    } else if (common::is_letter(c, 'D')) {
      std::string lpt = built(".LPT");
      if (units_.exists(lpt) && !existing_file(lpt)) {
        units_.close(unit::kResult, false);
        return common::ErrorLevel(52);
      }
      opt.lprint = true;
      open_output(unit::kReport, lpt);
      logging = true;
    } else if (common::is_letter(c, 'S')) {
      opt.ilog = unit::kNull;
      opt.iout = unit::kConsole;
      // The report unit writes to the console when no device was chosen.
      units_.connect_screen(unit::kReport);
    } else {
      continue;
    }
    if (logging) {
      while (true) {
        layout::write(
            con_, "(\" DO YOU WANT LOGGING THE USER'S INPUT \",\"ON THE PRINTED LIST {Y|N} ? \")");
        const char a = read_char();
        if (common::is_letter(a, 'Y')) {
          opt.ilog = unit::kReport;
          break;
        }
        if (common::is_letter(a, 'N')) {
          opt.ilog = unit::kNull;
          break;
        }
      }
      opt.iout = unit::kReport;
    }
    break;
  }

  // Scratch directory.
  layout::write(con_, "(/\" TYPE [DRIVE:][PATH\\] FOR THE SCRATCH FILES:\"/)");
  const std::string base = common::trimmed(read_text()) + "FLUXAD";

  units_.open_seq(unit::kFcov, base + "01.SCR", io::Status::Unknown);
  units_.open_seq(unit::kFcovAdj, base + "02.SCR", io::Status::Unknown);
  units_.open_seq(unit::kFcovIn, base + "03.SCR", io::Status::Unknown);

  // The library's group count from its first three bytes; reopened with its
  // record length.
  opt.nglib = common::xsl::XslFile::open_reader(units_, unit::kLibrary, lib).ng();

  units_.open_text(unit::kDeck, deck, io::Status::Old);
  units_.open_seq(unit::kXsCov, base + "09.SCR", io::Status::Unknown);
  units_.open_seq(unit::kXs, base + "10.SCR", io::Status::Unknown);
  units_.open_text(unit::kDeckCopy, base + "11.SCR", io::Status::Unknown);
  units_.open_null(unit::kNull);

  // Relative importance of the normalisation factor.
  layout::write(con_, "(1X,A,A)", "TYPE YOUR VALUE FOR THE RELATIVE IMPORTANCE OF THE",
                " NORMALIZATION FACTOR");
  while (true) {
    layout::write(con_, "(1X,A)", "RINF = { 0 (NONE) | 1 (FULL) }");
    double rinf = -1.0;
    if (layout::read_free(kbd_, rinf) == layout::FreeStatus::Ok && (rinf == 0.0 || rinf == 1.0)) {
      opt.rinf = rinf;
      break;
    }
  }

  // Rigorous consistency check.
  layout::write(con_, "(1X,A)", "DO YOU WANT TO PERFORM RIGOROUS CONSISTENCY CHECK?");
  while (true) {
    layout::write(con_, "(1X,A)", "{Y/N} ? ");
    const char c = read_char();
    if (common::is_letter(c, 'Y')) {
      opt.lcons = true;
      break;
    }
    if (common::is_letter(c, 'N')) {
      opt.lcons = false;
      break;
    }
  }
  return common::ErrorLevel();
}

}  // namespace

common::ErrorLevel JOBDIALOG(io::Units& units, JobOptions& opt) {
  Dialog d(units);
  return d.run(opt);
}

}  // namespace fluxad
