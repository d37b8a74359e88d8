// The library preparation program's reader of the input deck: from the
// record after the size record to the END record. It hands the detector
// section to READDET, tests the adjustment data that this program does not
// use (activities and their uncertainties, the flux block and its
// uncertainties) so that the user sees their errors before the long library
// run, keeps the group boundaries and takes the weighting spectrum from the
// deck's WSP section or, without one, from WSPDLG.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/error_level.h"
#include "libprep/kelodims.h"
#include "libprep/request_list.h"
#include "libprep/requests.h"
#include "libprep/sanddata.h"

namespace kelo {

// The main program's stores of the adjustment data the deck holds. Tested and
// then left as read; no later step reads them. Matrices are column-major with
// the leading dimension ND (ACOR) or NG (FCOR): element (J, I), row J of
// column I, at (I - 1) x N + (J - 1).
struct DeckData {
  std::array<Name8, kRnameStore> RNAME{};  // names of the counted reactions
  std::array<float, kActStore> AMEAS{};    // their measured activities
  std::array<float, kActStore> ASTD{};     // relative standard deviations, %
  std::array<float, kAcorStore> ACOR{};    // activity correlation matrix
  std::array<float, kFluxStore> PHI{};     // group fluxes after the conversion
  std::array<float, kFluxStore> FSTD{};    // relative standard deviations, %
  std::array<float, kFcorStore> FCOR{};    // flux correlation matrix
};

// The spectrum dialog used when the deck has no WSP section (JobDialog::WSPDLG
// in the program): fills the title and the 640 values and sets LBUO.
using WspDialog = std::function<common::ErrorLevel(
    std::string& WSPTTL, std::array<float, kSandGroups>& WSP, bool& LBUO)>;

// READDECK: ILOG the input-log unit (6 or 13), ND and NG from the size
// record, NG1 = NG + 1, IUSE the deck unit the job dialog left in use (8, or
// 11 for the deck copy). Fills the request list (job.rl), d, EGRP (MeV, as
// the deck gives them), WSPTTL (80 characters) and WSP; LBUO is set only by
// the spectrum dialog. Returns the level raised during the call (READDET's
// and the dialog's codes included); code 45 (a read error) makes it 45.
// A size record outside the program's limits (ND outside 0 .. 50, NG outside
// 1 .. 100) is refused with code 23 before anything is read.
common::ErrorLevel READDECK(DeckJob& job, std::int32_t ILOG, std::int32_t ND, std::int32_t NG,
                            std::int32_t NG1, DeckData& d, std::array<float, kMaxGroups + 1>& EGRP,
                            std::string& WSPTTL, std::array<float, kSandGroups>& WSP, bool& LBUO,
                            std::int32_t IUSE, const WspDialog& WSPDLG);

}  // namespace kelo
