// The directory of the ENDF-6 master library: base.DIR / base.FCD, its
// scratch copy KELO.SC2 and the section lookup FINDSECT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/scratch_records.h"
#include "libprep/kelodims.h"

namespace io {
class Units;
class TapeUnit;
class TextUnit;
class SeqUnit;
}  // namespace io

namespace kelo {

// Layout of a DIRLINE of base.DIR / base.FCD: first record of the section,
// MAT, MF, MT.
inline constexpr std::string_view kDirLineLayout = "(I6,I5,I3,I4)";

// SC2SECT: one record of KELO.SC2 per DIRLINE, in the same order (coded with
// the other scratch records).
using common::scratch::SC2SECT;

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
