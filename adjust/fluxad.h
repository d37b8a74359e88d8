// FLUXAD, the spectrum adjustment program: its main routine, page headers,
// deck reader and library lookup (the job dialog has a header of its own,
// for the main routine).
#pragma once

#include <string>
#include <string_view>

#include "adjust/job.h"
#include "common/error_level.h"

namespace io {
class System;
class Units;
}  // namespace io
namespace common {
class ErrorLog;
}

namespace fluxad {

// The whole job, from the banner to the error summary; returns the process's
// return code.
int run(const io::System& sys);

// Page header on unit iunit. Mode 0: the banner alone; 1: also record 1 of
// the result file (unit 7), the title and "TOP OF THE LOG"; 2: the title,
// the mode text and the note on the uncertainties; 3: the title, "END OF
// JOB" and the condition code icode.
void BANNER(io::Units& units, std::string_view title, int mode, int iunit, int icode);

// The deck reader, from the record after the size record to the END record:
// fills the deck's arrays of job (and, through the lookup, ELIB and the
// scratch units 9 and 10), writes the flux covariance to units 1 and 3, and
// returns the highest code raised.
common::ErrorLevel READDECK(io::Units& units, common::ErrorLog& log, Job& job);

// The library lookup for the detectors of job.det: ELIB from record 3, and
// per detector its group cross sections to unit 10 and its covariance rows
// to unit 9. Returns 39 when a detector has no block.
common::ErrorLevel LIBFIND(io::Units& units, common::ErrorLog& log, Job& job);

// The 8-character name of a reaction given as MAT.MT: (I4,".",I3) with every
// blank made a 0 (9237, 102 give 9237.102; 125, 1 give 0125.001).
std::string MATMTNAME(int mat, int mt);

}  // namespace fluxad
