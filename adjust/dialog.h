// The job dialog of FLUXAD, for the main routine: it opens every unit of the
// job (the unit table of fluxdims.h) and fills the job's options.
#pragma once

#include "adjust/job.h"
#include "common/error_level.h"

namespace io {
class Units;
}

namespace fluxad {

// Opens every unit of the job and fills opt. Returns 0, or 51 (missing deck
// or library) or 52 (the typed name of another existing output file); its
// message is already on the console.
common::ErrorLevel JOBDIALOG(io::Units& units, JobOptions& opt);

}  // namespace fluxad
