// The job dialog of KELO. The unit numbers it opens stand in kelodims.h, the
// master library's directory it builds or copies in directory.h.
//
// The dialog asks on the console (unit 0) and reads the answers from the
// keyboard (unit 5); the caller connects both before JOBDIALOG. When it
// returns without failure, units 2, 3, 4, 6 (unless the listing is on the
// screen), 8 to 13 are open, the deck stands after its size record on the
// unit in use (IUSE: 8, or 11 when the title carried card numbers), and
// KELO.SC2 holds the whole directory, rewound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/error_level.h"
#include "libprep/kelodims.h"
#include "libprep/sanddata.h"

namespace io {
class Units;
}  // namespace io

namespace common {
class ErrorLog;
}  // namespace common

namespace kelo {

// Length of a typed answer, and of a name built from it with an extension.
inline constexpr std::size_t kAnswerLen = 80;
inline constexpr std::size_t kFileNameLen = 84;

// Failure codes of the dialog.
inline constexpr int kErrMissingFile = 41;  // a file and its typed replacement missing
inline constexpr int kErrNameExists = 42;   // a typed new name already exists
inline constexpr int kErrGroupCount = 43;   // update mode with another group count
inline constexpr int kErrFileOpen = 44;     // the library cannot be opened / spectrum read error
inline constexpr int kErrDeckRead = 45;     // title or size record unreadable

// ---------------------------------------------------------------------------
// Results of JOBDIALOG (NG goes to USERGRP, so it is passed on its own)

struct DialogResults {
  bool LPRT = false;              // the listing goes to the printer or a disk file (P or D)
  bool LDISK = false;             // the listing goes to a disk file (D)
  std::int32_t IDBG = kUnitNull;  // debugging output: 6 when wanted, else 13 (always 13 for S)
  std::string TITLE = std::string(80, ' ');  // record 1 of the deck, 80 characters
  std::int32_t ND = 0;                       // the deck's size record: detectors ...
  bool LDIR = false;                         // a directory file (.FCD or .DIR) existed
  bool LUPD = false;                         // update mode: append to the existing library
  std::int32_t LRECL = 0;                    // record length of taskname.XSL: max(4 x (NG + 1), 54)
};

// The dialog module: JOBDIALOG, then (from the deck reader, when the deck has
// no WSP section) WSPDLG, which relies on what JOBDIALOG kept.
class JobDialog {
 public:
  JobDialog(io::Units& units, common::ErrorLog& log);

  // Runs the whole dialog. NG receives the deck's group count. On failure
  // (41 to 45) the message is on the console, the code counted, and the
  // level returned; the main program then ends the run.
  common::ErrorLevel JOBDIALOG(DialogResults& res, std::int32_t& NG);

  // Reads the 640-group weighting spectrum from taskname.WSP, taskname.BUO
  // or a typed file. WSPTTL receives its title (80 characters), WSP its
  // values (per MeV, or group fluxes when LBUO). Failure 41 or 44.
  common::ErrorLevel WSPDLG(std::string& WSPTTL, std::array<float, kSandGroups>& WSP, bool& LBUO);

  // The deck unit in use after the dialog (8, or 11 for the 72-column copy),
  // handed on to the deck reader.
  int IUSE() const { return iuse_; }
  // The task name as typed (80 characters) and its length up to the last
  // non-blank character.
  const std::string& TASK() const { return task_; }
  int LTASK() const { return ltask_; }
  // Names the dialog settled on (84 characters where built from a name and
  // an extension, 80 when typed; blank-padded).
  const std::string& master_name() const { return master_name_; }
  const std::string& deck_name() const { return deck_name_; }
  const std::string& library_name() const { return xsl_name_; }
  const std::string& directory_name() const { return dir_name_; }
  // The scratch directory as typed up to its last non-blank character,
  // followed by KELO (the scratch files are this + ".SC1" ... ".SC4").
  const std::string& scratch_base() const { return scratch_base_; }

 private:
  // The steps of JOBDIALOG, in the order it takes them. A step that fails
  // returns the failure's level, the message written and the code counted.
  common::ErrorLevel open_master(std::string& base);
  common::ErrorLevel find_deck();
  common::ErrorLevel choose_library();
  common::ErrorLevel choose_listing(DialogResults& res);
  void open_scratch_files();
  common::ErrorLevel read_deck_head(DialogResults& res, std::int32_t& NG);
  common::ErrorLevel check_update_groups(std::int32_t NG);
  common::ErrorLevel open_library_for_writing(const DialogResults& res);
  void open_directory(const std::string& base, DialogResults& res);

  io::Units& units_;
  common::ErrorLog& log_;
  std::string task_ = std::string(kAnswerLen, ' ');
  int ltask_ = 0;
  bool ldir_ = false;
  bool lupd_ = false;
  int iuse_ = kUnitDeck;
  std::string master_name_;
  std::string deck_name_;
  std::string xsl_name_;
  std::string dir_name_;
  std::string scratch_base_ = "KELO";
};

}  // namespace kelo
