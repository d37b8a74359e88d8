// The job dialog of KELO, the unit table of the program, and the directory
// of the ENDF-6 master library (base.DIR / base.FCD, the scratch copy
// KELO.SC2 and the section lookup FINDSECT).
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
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/error_level.h"
#include "libprep/sanddata.h"

namespace io {
class Units;
class TapeUnit;
class TextUnit;
class SeqUnit;
}  // namespace io

namespace common {
class ErrorLog;
}  // namespace common

namespace kelo {

// ---------------------------------------------------------------------------
// Unit table of KELO

inline constexpr int kUnitScreen = 0;    // console screen: prompts, progress screen
inline constexpr int kUnitDir = 2;       // base.FCD or base.DIR (text)
inline constexpr int kUnitMaster = 3;    // MASTERLIB, the ENDF-6 tape (direct access by line)
inline constexpr int kUnitXsl = 4;       // taskname.XSL (direct access, LRECL bytes)
inline constexpr int kUnitKeyboard = 5;  // keyboard: the answers
inline constexpr int kUnitList = 6;      // the listing: PRN, taskname.PRN or typed; screen for S
inline constexpr int kUnitWsp = 7;       // taskname.WSP, taskname.BUO or typed (WSPDLG)
inline constexpr int kUnitDeck = 8;      // taskname.DAT or typed
inline constexpr int kUnitSc1 = 9;       // scratch KELO.SC1 (sequential records)
inline constexpr int kUnitSc2 = 10;      // scratch KELO.SC2: the directory (SC2SECT)
inline constexpr int kUnitSc3 = 11;      // scratch KELO.SC3: DECKCOPY (text)
inline constexpr int kUnitSc4 = 12;      // scratch KELO.SC4 (sequential records)
inline constexpr int kUnitNull = 13;     // null device NUL: debugging output not wanted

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

// ---------------------------------------------------------------------------
// The master-library directory

// Layout of a DIRLINE of base.DIR / base.FCD: first record of the section,
// MAT, MF, MT.
inline constexpr std::string_view kDirLineLayout = "(I6,I5,I3,I4)";

// SC2SECT: one record of KELO.SC2 per DIRLINE, in the same order: four
// 32-bit little-endian integers (16 bytes).
struct SC2SECT {
  std::int32_t IREC = 0;  // record number of the section's first line in MASTERLIB
  std::int32_t MAT = 0;
  std::int32_t MF = 0;
  std::int32_t MT = 0;
  friend bool operator==(const SC2SECT&, const SC2SECT&) = default;
};
inline constexpr std::size_t kSc2Bytes = 16;

std::array<std::uint8_t, kSc2Bytes> encode_sc2(const SC2SECT& s);
// False when the record is not 16 bytes long.
bool decode_sc2(std::span<const std::uint8_t> bytes, SC2SECT& s);
// Reads the next SC2SECT record of KELO.SC2 (the request-list routines scan
// the file with it); false at the end of the file. A record of another size
// raises io::IoFailure.
bool read_sc2sect(io::SeqUnit& sc2, SC2SECT& s);

// MAT, MF, MT of a master-library line, columns 67-70, 71-72 and 73-75,
// blanks read as zeros. False when a field is not an integer.
struct SectKey {
  std::int32_t MAT = 0;
  std::int32_t MF = 0;
  std::int32_t MT = 0;
  friend bool operator==(const SectKey&, const SectKey&) = default;
};
bool section_key(std::string_view line, SectKey& key);

// Scans records 2, 3, ... of the tape up to the first record with a negative
// MAT or the end of the file and calls emit(SC2SECT) for the first record of
// every section (MT not 0): a record starts a section when its triple differs
// from the record before it (record 1, the tape identification, is not
// read). Returns the number of sections. A record whose MAT/MF/MT columns do
// not read as integers raises io::IoFailure.
std::int32_t scan_sections(io::TapeUnit& tape, const std::function<void(const SC2SECT&)>& emit);

// The directory build: scans the tape on unit 3 and writes one DIRLINE per
// section to the text unit 2 (a new file), then ends and rewinds unit 2.
// Returns the number of lines.
std::int32_t BUILDDIR(io::TapeUnit& tape, io::TextUnit& dir);

// The directory build of a job: builds the directory file `name` from the
// tape on unit 3 and leaves unit 2 open on it, at its start. The lines are
// written to a temporary file in the same folder, which takes the name only
// when it is complete; a build that fails (an unreadable record, a write
// that fails) deletes it and passes the failure on, so that no directory
// file is left that a later run would take for complete.
void build_directory(io::Units& units, const std::string& name);

// Reads every DIRLINE of the directory unit to its end and writes each as an
// SC2SECT record to KELO.SC2, then ends KELO.SC2 after its last record and
// rewinds it. Returns the number of records.
std::int32_t COPYDIR(io::TextUnit& dir, io::SeqUnit& sc2);

// The record in MASTERLIB of the first line of section (MAT, MF, MT), or -1.
// Rewinds KELO.SC2 (unit 10) and reads it in order, stopping as soon as the
// sought key is smaller than the record's (the directory is ascending).
std::int32_t FINDSECT(io::Units& units, std::int32_t MAT, std::int32_t MF, std::int32_t MT);

}  // namespace kelo
