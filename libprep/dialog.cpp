// The job dialog of KELO: the master library, the task and its files, the
// listing, the scratch files, the deck's head, the user's library and the
// master library's directory; and the weighting-spectrum file dialog.
#include "libprep/dialog.h"

#include <cctype>
#include <string>
#include <string_view>

#include "common/deck_scanner.h"
#include "common/dialog_util.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "common/xsl.h"
#include "libprep/directory.h"

namespace kelo {

namespace {

constexpr std::string_view kTypeFileSpec =
    "(\" TYPE THE FILE-SPEC ([DRIVE:][PATH]FILENAME.EXTENSION):\"/)";
constexpr std::string_view kNotInDirectory = "(/1X,A/\" IS NOT IN THE CURRENT DIRECTORY.\")";
constexpr std::string_view kExistsInDirectory = "(/1X,A/\" EXISTS IN THE CURRENT DIRECTORY.\")";
constexpr std::string_view kDoesNotExist = "(/1X,A/\" DOES NOT EXIST.\"//\" ??? 41 ??? SORRY.\"//)";
constexpr std::string_view kAlreadyExists =
    "(/1X,A/\" ALREADY EXISTS.\"//\" ??? 42 ??? SORRY.\"//)";
constexpr std::string_view kLibraryOpen =
    "(\" ??? 44 ???   FATAL DOS ERROR PROCESSING THE FILE: \",A)";
constexpr std::string_view kDeckRead = "(\" ??? 45 ??? DOS ERROR READING THE USER'S INPUT\")";
constexpr std::string_view kGroupCount =
    "(\" ??? 43 ???\",\"  INCOMPATIBLE LIBRARY: REQUESTED GROUP STRUCTURE:\",I4/"
    "\"  THE SELECTED LIBRARY HAS BEEN GENERATED USING:\",I6,\"  GROUP STRUCTURE (FATAL ERROR)\")";
constexpr std::string_view kSpectrumRead = "(\" ??? 44 ???\"/1X,A/1X,\"READ ERROR\"//\" SORRY\")";

constexpr std::string_view kMasterPrompt =
    "(/\" NAME OF THE MASTER CROSS SECTION LIBRARY (ENDF-6):\"/\" ([D:] [PATH] FILENAME)\"/)";
constexpr std::string_view kTaskPrompt = "(/\" NAME OF THE TASK: \"/)";
constexpr std::string_view kLibraryQuestion =
    "(/\" HOW TO CONTINUE ? {D|U|N}\"/"
    "'    ENTER \"D\" FOR DELETING THE OLD VERSION'/"
    "'    ENTER \"U\" FOR UPDATING THE OLD VERSION'/"
    "'    ENTER \"N\" FOR SELECTING A NEW NAME '/)";
constexpr std::string_view kListingQuestion =
    "(/\" SELECT THE STANDARD OUTPUT {S|P|D}:\"/"
    "'    ENTER \"S\" FOR THE SCREEN'/"
    "'    ENTER \"P\" FOR THE PRINTER'/"
    "'    ENTER \"D\" FOR THE DISK FILE TASK_NAME.PRN'/)";
constexpr std::string_view kDebugQuestion =
    "(/\" DO YOU WANT TO GET DEBUGGING INFORMATION {Y|N} ? \"/)";
constexpr std::string_view kListingFileQuestion =
    "(/\" HOW TO CONTINUE ? {D|N}\"/"
    "'    ENTER \"D\" FOR DELETING THE OLD VERSION'/"
    "'    ENTER \"N\" FOR SELECTING A NEW NAME '/)";
constexpr std::string_view kPaperNotice =
    "(' PUT WIDE PAPER INTO PRINTER OR SET \"CONDENSED\" MODE'/\" HIT ENTER WHEN READY\")";
constexpr std::string_view kScratchPrompt = "(/\" TYPE [DRIVE:][PATH\\] FOR THE SCRATCH FILES:\"/)";
constexpr std::string_view kSpectrumPrompt =
    "(/\" TYPE [D:] [PATH] FILENAME.EXTENSION FOR THE\",\" 640 GROUP WEIGHTING SPECTRUM:\"/)";

// Records 2 to 114 of a .BUO file come before its values.
constexpr int kBuoSkip = 113;

io::TextUnit& screen(io::Units& u) { return u.text(kUnitScreen); }

io::TextUnit& keyboard(io::Units& u) { return u.text(kUnitKeyboard); }

// One typed line as an 80-character answer.
std::string answer(io::Units& u) { return common::read_answer(keyboard(u), kAnswerLen); }

// A one-character answer: the first character of the line, in upper case
// (a blank for an empty line, which no question offers).
char choice(io::Units& u) {
  return static_cast<char>(
      std::toupper(static_cast<unsigned char>(common::read_answer_char(keyboard(u)))));
}

bool blank(std::string_view s) { return common::LENTRIM(s) == 0; }

// A name and its extension: the name up to its last non-blank character,
// the extension, blanks up to 84 characters.
std::string with_ext(std::string_view name, std::string_view ext) {
  std::string s = common::trimmed(name);
  s += ext;
  return common::pad(s, kFileNameLen);
}

bool file_exists(io::Units& u, std::string_view name) { return u.exists(name); }

// The name the user types for a file that is not there, asked again while
// the answer is blank.
std::string other_name(io::Units& u, std::string_view name) {
  std::string typed;
  do {
    layout::write(screen(u), kNotInDirectory, name);
    layout::write(screen(u), kTypeFileSpec);
    typed = answer(u);
  } while (blank(typed));
  return typed;
}

// The file named, or when it is not there the missing-file dialogue: the
// user types another name (a blank answer asks again), which replaces name.
// When the typed file is not there either, the failure 41 is written,
// counted and its level returned.
common::ErrorLevel find_file(io::Units& u, common::ErrorLog& log, std::string& name) {
  if (file_exists(u, name)) return {};
  const std::string typed = other_name(u, name);
  name = typed;
  if (file_exists(u, name)) return {};
  return log.raise(kErrMissingFile, screen(u), kDoesNotExist, common::trimmed(typed));
}

// A direct-access open that the dialog reports as its own failure 44.
bool open_library(io::Units& u, std::string_view name, int lrecl, io::Status status) {
  return common::succeeds([&] { u.open_direct(kUnitXsl, name, lrecl, status); });
}

}  // namespace

JobDialog::JobDialog(io::Units& units, common::ErrorLog& log) : units_(units), log_(log) {}

common::ErrorLevel JobDialog::JOBDIALOG(DialogResults& res, std::int32_t& NG) {
  res.LDISK = false;
  res.IDBG = kUnitNull;
  std::string base;
  common::ErrorLevel ier = open_master(base);
  if (ier.at_least(1)) return ier;
  ier = find_deck();
  if (ier.at_least(1)) return ier;
  ier = choose_library();
  if (ier.at_least(1)) return ier;
  res.LUPD = lupd_;
  ier = choose_listing(res);
  if (ier.at_least(1)) return ier;
  open_scratch_files();
  ier = read_deck_head(res, NG);
  if (ier.at_least(1)) return ier;
  if (lupd_) {
    ier = check_update_groups(NG);
    if (ier.at_least(1)) return ier;
  }
  ier = open_library_for_writing(res);
  if (ier.at_least(1)) return ier;
  open_directory(base, res);
  return ier;
}

// The master library: its base name (typed, trimmed) into base, the tape
// opened on unit 3.
common::ErrorLevel JobDialog::open_master(std::string& base) {
  io::Units& u = units_;
  int lbase = 0;
  base =
      common::trimmed(common::ask_task(screen(u), keyboard(u), kMasterPrompt, kAnswerLen, lbase));
  master_name_ = with_ext(base, ".DAT");
  const common::ErrorLevel ier = find_file(u, log_, master_name_);
  if (ier.at_least(1)) return ier;
  u.open_tape(kUnitMaster, master_name_);
  return {};
}

// The task and its deck.
common::ErrorLevel JobDialog::find_deck() {
  io::Units& u = units_;
  task_ = common::ask_task(screen(u), keyboard(u), kTaskPrompt, kAnswerLen, ltask_);
  deck_name_ = with_ext(task_, ".DAT");
  return find_file(u, log_, deck_name_);
}

// The user's library: when taskname.XSL is there, whether it is replaced
// (D), updated (U) or kept while a new one takes a typed name (N).
common::ErrorLevel JobDialog::choose_library() {
  io::Units& u = units_;
  xsl_name_ = with_ext(task_, ".XSL");
  lupd_ = false;
  if (file_exists(u, xsl_name_)) {
    if (!open_library(u, xsl_name_, 1, io::Status::Old)) {
      return log_.raise(kErrFileOpen, screen(u), kLibraryOpen, xsl_name_);
    }
    layout::write(screen(u), kExistsInDirectory, xsl_name_);
    bool settled = false;
    while (!settled) {
      layout::write(screen(u), kLibraryQuestion);
      switch (choice(u)) {
        case 'D':
          // The old library goes only when the new one takes its name, at
          // the end of a run that wrote it (Status::Replace). Whether the
          // new one can be made beside it is known at once: a folder that
          // refuses it is the failure 44 now, not at the first write.
          u.close(kUnitXsl, true);
          if (!open_library(u, xsl_name_, 1, io::Status::Replace)) {
            return log_.raise(kErrFileOpen, screen(u), kLibraryOpen, xsl_name_);
          }
          settled = true;
          break;
        case 'U':
          lupd_ = true;  // unit 4 stays open with records of one byte
          settled = true;
          break;
        case 'N': {
          std::string typed;
          do {
            layout::write(screen(u), kTypeFileSpec);
            typed = answer(u);
          } while (blank(typed));
          if (file_exists(u, typed)) {
            return log_.raise(kErrNameExists, screen(u), kAlreadyExists, common::trimmed(typed));
          }
          u.close(kUnitXsl, true);  // the old library stays as it is
          xsl_name_ = typed;
          settled = true;
          break;
        }
        default:
          break;
      }
    }
  }
  return {};
}

// The listing: on paper (P), in a disk file (D) or on the screen (S), and
// for P and D whether the debugging output is wanted.
common::ErrorLevel JobDialog::choose_listing(DialogResults& res) {
  io::Units& u = units_;
  bool listed = false;
  while (!listed) {
    layout::write(screen(u), kListingQuestion);
    const char c = choice(u);
    if (c == 'P' || c == 'D') {
      res.LPRT = true;
      while (true) {
        layout::write(screen(u), kDebugQuestion);
        const char y = choice(u);
        if (y == 'Y') {
          res.IDBG = kUnitList;
          break;
        }
        if (y == 'N') {
          res.IDBG = kUnitNull;
          break;
        }
      }
      if (c == 'P') {
        u.open_printer(kUnitList);
        layout::write(screen(u), kPaperNotice);
        std::string line;
        keyboard(u).next_line(line);
      } else {
        const std::string prn = with_ext(task_, ".PRN");
        if (!file_exists(u, prn)) {
          u.open_text(kUnitList, prn, io::Status::Replace);
        } else {
          bool opened = false;
          while (!opened) {
            layout::write(screen(u), kExistsInDirectory, prn);
            bool again = false;
            while (!opened && !again) {
              layout::write(screen(u), kListingFileQuestion);
              const char d = choice(u);
              if (d == 'D') {
                // The old listing stays until the new one replaces it.
                u.open_text(kUnitList, prn, io::Status::Replace);
                opened = true;
              } else if (d == 'N') {
                layout::write(screen(u), kTypeFileSpec);
                const std::string typed = answer(u);
                if (blank(typed)) {
                  again = true;
                } else if (file_exists(u, typed)) {
                  return log_.raise(kErrNameExists, screen(u), kAlreadyExists,
                                    common::trimmed(typed));
                } else {
                  u.open_text(kUnitList, typed, io::Status::Replace);
                  opened = true;
                }
              }
            }
          }
        }
        res.LDISK = true;
      }
      listed = true;
    } else if (c == 'S') {
      res.LPRT = false;
      // The listing goes to the console: unit 6 writes on the screen.
      u.connect_screen(kUnitList);
      listed = true;
    }
  }
  return {};
}

// The scratch files, the null device and the deck.
void JobDialog::open_scratch_files() {
  io::Units& u = units_;
  layout::write(screen(u), kScratchPrompt);
  scratch_base_ = common::trimmed(answer(u)) + "KELO";
  u.open_seq(kUnitSc1, scratch_base_ + ".SC1", io::Status::New);
  u.open_seq(kUnitSc2, scratch_base_ + ".SC2", io::Status::New);
  u.open_text(kUnitSc3, scratch_base_ + ".SC3", io::Status::New);
  u.open_seq(kUnitSc4, scratch_base_ + ".SC4", io::Status::New);
  u.open_null(kUnitNull);
  u.open_text(kUnitDeck, deck_name_, io::Status::Old);
}

// The deck's title and size record.
common::ErrorLevel JobDialog::read_deck_head(DialogResults& res, std::int32_t& NG) {
  io::Units& u = units_;
  common::DECKUNIT(u, false, kUnitDeck, iuse_);
  std::string line;
  if (!u.text(iuse_).next_line(line)) {
    return log_.raise(kErrDeckRead, screen(u), kDeckRead);
  }
  res.TITLE = common::pad(line, 80);
  if (layout::read_free(u.text(iuse_), res.ND, NG) != layout::FreeStatus::Ok) {
    return log_.raise(kErrDeckRead, screen(u), kDeckRead);
  }
  res.LRECL = common::xsl::LRECL(NG);
  return {};
}

// An updated library must have the deck's group count.
common::ErrorLevel JobDialog::check_update_groups(std::int32_t NG) {
  io::Units& u = units_;
  io::DirectUnit& lib = u.direct(kUnitXsl);
  std::string head;
  for (int r = 1; r <= 3; ++r) {
    std::uint8_t b = 0;
    lib.read(r, std::span<std::uint8_t>(&b, 1));
    head += static_cast<char>(b);
  }
  std::int32_t NGOLD = 0;
  if (!layout::read(head, "(I3)", layout::Blanks::Null, NGOLD)) {
    lib.fail("READ OF RECORDS 1 TO 3: NO GROUP COUNT (I3)");
  }
  u.close(kUnitXsl, true);
  if (NG != NGOLD) {
    return log_.raise(kErrGroupCount, screen(u), kGroupCount, NG, NGOLD);
  }
  return {};
}

// An updated library is written in place, a block at a time. A new one
// (no file, answer D or a new name) is written beside its name and takes
// it at the end of the run, if the run wrote it: until then an old library
// stays as it was, and a run that ends before its first write leaves no
// file behind.
common::ErrorLevel JobDialog::open_library_for_writing(const DialogResults& res) {
  io::Units& u = units_;
  if (!open_library(u, xsl_name_, res.LRECL, lupd_ ? io::Status::Old : io::Status::Replace)) {
    return log_.raise(kErrFileOpen, screen(u), kLibraryOpen, xsl_name_);
  }
  return {};
}

// The master library's directory, and its copy in KELO.SC2.
void JobDialog::open_directory(const std::string& base, DialogResults& res) {
  io::Units& u = units_;
  const std::string fcd = base + ".FCD";
  const std::string dir = base + ".DIR";
  if (file_exists(u, fcd)) {
    dir_name_ = fcd;
    ldir_ = true;
  } else if (file_exists(u, dir)) {
    dir_name_ = dir;
    ldir_ = true;
  } else {
    dir_name_ = dir;
    ldir_ = false;
  }
  if (ldir_) {
    u.open_text(kUnitDir, dir_name_, io::Status::Old);
  } else {
    build_directory(u, dir_name_);
  }
  res.LDIR = ldir_;
  COPYDIR(u.text(kUnitDir), u.seq(kUnitSc2));
}

common::ErrorLevel JobDialog::WSPDLG(std::string& WSPTTL, std::array<float, kSandGroups>& WSP,
                                     bool& LBUO) {
  io::Units& u = units_;
  common::ErrorLevel ier;
  LBUO = false;
  std::string file = with_ext(task_, ".WSP");
  if (!file_exists(u, file)) {
    const std::string buo = with_ext(task_, ".BUO");
    if (file_exists(u, buo)) {
      file = buo;
      LBUO = true;
    } else {
      int len = 0;
      file = common::ask_task(screen(u), keyboard(u), kSpectrumPrompt, kAnswerLen, len);
      if (!file_exists(u, file)) {
        const std::string typed = other_name(u, file);
        if (!file_exists(u, typed)) {
          if (ldir_) u.close(kUnitDir, true);
          u.close(kUnitMaster, true);
          u.close(kUnitDeck, true);
          u.close(kUnitSc1, false);
          // A library this run made goes; an updated one stays.
          u.close(kUnitXsl, lupd_);
          return ier |=
                 log_.raise(kErrMissingFile, screen(u), kDoesNotExist, common::trimmed(typed));
        }
        file = typed;
      }
    }
  }

  u.open_text(kUnitWsp, file, io::Status::Old);
  int iuse = kUnitWsp;
  common::DECKUNIT(u, LBUO, kUnitWsp, iuse);
  io::TextUnit& in = u.text(iuse);
  std::string line;
  bool ok = in.next_line(line);
  if (ok) WSPTTL = common::pad(line, 80);
  for (int i = 0; ok && LBUO && i < kBuoSkip; ++i) ok = in.next_line(line);
  if (ok) ok = layout::read_free(in, WSP) == layout::FreeStatus::Ok;
  if (!ok) return ier |= log_.raise(kErrFileOpen, screen(u), kSpectrumRead, file);
  u.close(iuse, true);
  return ier;
}

}  // namespace kelo
