// KELO, the library preparation program: one job from the banner and the
// dialog to the error summary. The deck, the head of the user's library, the
// weighting spectrum in group form, then three passes over the request list
// (1 covers, 2 detector reactions with their covariances, 3 the remaining
// responses), the listing of the library, the closing of the job's files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "libprep/covariance_steps.h"
#include "libprep/requests.h"

namespace io {
class System;
class Units;
}  // namespace io

namespace kelo {

// What request IREQ needs in pass IPASS: its fine-group cross sections
// (NEEDXS) and its library entry (NEEDCOV: in pass 2 the covariance entry or
// the plain one, in pass 3 the plain one). Reads the scratch cache KELO.SC1
// (unit 9) and the library (unit 4, NG groups).
//
//  - Pass 1, covers: a request whose cover symbol is not blank and whose
//    cover thickness is not 0, unless an earlier request with the same cover
//    (symbol, both geometry values, anisotropy) has its cover made in this
//    pass. A cover of thickness 0 transmits fully and is never made.
//  - Pass 2: a request with 0 <= MT <= 200, unless an earlier request is its
//    twin (NAME, DETSIZ, COVNAM, COVTHC, ANISOT all equal).
//  - Pass 3: every other request (pseudo-detectors, MT above 200 or below
//    0), unless an earlier request is its twin; so of two twins the first is
//    prepared. Requests with 0 <= MT <= 200 are pass 2's alone: one that
//    failed there would only fail again here and count its code twice.
//  - Then NEEDXS becomes false when KELO.SC1 already holds the request's
//    last level, and NEEDCOV is true only when the library holds no block
//    equal to the request.
//  - A request taken out of the work by its geometry conversion (IGNCOD not
//    0) keeps the scheduling rule's NEEDXS (so that the pass that would have
//    made it can report it) with NEEDCOV false; in pass 1 it is never
//    scheduled and does not count as an earlier cover.
//  - redo marks requests (by slot) that an update does again although the
//    library holds their entry (to complete their cross-covariance
//    entries): they count as lacking their entry.
void PASSPLAN(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t IPASS,
              std::int32_t IREQ, bool& NEEDXS, bool& NEEDCOV, std::span<const bool> redo = {});

// Runs one job on the system and returns the process's return code.
int run(const io::System& sys);

// The same job with the covariance module that make returns (the program
// uses make_covariance_steps). A factory that returns no module makes a job
// without covariance processing: every request gets its plain entry.
using CovarianceFactory = std::function<std::unique_ptr<CovarianceSteps>(CovarianceJob&)>;
int run(const io::System& sys, const CovarianceFactory& make);

}  // namespace kelo
