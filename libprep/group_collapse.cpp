// The collapse of a fine-group response into the user's groups.
#include "libprep/group_collapse.h"

#include <cstddef>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "libprep/sc1_cache.h"

namespace kelo {

// Each user group gets a flux-weighted mean: weighted fine values times their overlap fractions
// are summed, then divided by the group flux, so GRPFLUX must have filled PHIU first.
void COLLAPSE(SANDDATA& sd, USERGRP& ug, io::SeqUnit& sc1, layout::Sink& listing, bool LPRINT,
              std::int32_t JTHR, std::int32_t& ITHR, std::int32_t INMEM) {
  // JTHR - 1 becomes an unsigned index below, so a threshold of 0 would wrap to a huge subscript.
  if (JTHR < 1) JTHR = 1;
  if (INMEM == 0) {
    // The caller has just written or read the entry's fine-group record.
    sc1.backspace();
    read_sc1fine(sc1, sd.SIGF, JTHR);
    for (std::int32_t j = JTHR; j <= kSandGroups; ++j) {
      const auto i = static_cast<std::size_t>(j - 1);
      sd.SIGF[i] = sd.WSP[i] * sd.SIGF[i];
    }
  }
  ITHR = 1;
  bool leading = true;
  for (int k = 1; k <= ug.NG; ++k) {
    const auto kk = static_cast<std::size_t>(k - 1);
    double rsum = 0.0;
    const float glo = ug.EGRP[kk];
    const float ghi = ug.EGRP[kk + 1];
    // Every group scans from the first fine group again.
    for (std::int32_t j = JTHR; j <= kSandGroups; ++j) {
      const auto i = static_cast<std::size_t>(j - 1);
      // The boundaries ascend, so no later fine group can reach this user group. For a user group
      // from 2 to 5, fine group 1-2 only touches it and is skipped, 2-3 counts, and 5-6 ends the
      // scan.
      if (sd.EB[i] >= ghi) break;
      if (sd.EB[i + 1] > glo)
        rsum += static_cast<double>(OVERLAP(sd, ug, j, k)) * static_cast<double>(sd.SIGF[i]);
    }
    ug.RSUM[kk] = rsum;
    const double phi = ug.PHIU[kk];
    // A group without flux gets 0 instead of a division by zero; RSUM keeps the undivided sum.
    ug.SIGU[kk] = phi == 0.0 ? 0.0f : static_cast<float>(rsum / phi);
    // Only zeros before the first nonzero sum move the threshold: sums 0, 0, 3, 0 give ITHR = 3,
    // and all zeros give NG + 1.
    if (leading) {
      if (rsum == 0.0)
        ITHR = k + 1;
      else
        leading = false;
    }
  }
  if (!LPRINT) return;
  if (ITHR <= ug.NG) {
    layout::write(listing,
                  "(/\" CROSS SECTIONS IN THE USER'S ENERGY GRID\"//\" GROUP  E-LOW   XSECTION\"/"
                  "\"  NO.   (eV)     (barn)\"//)");
    for (int k = ITHR; k <= ug.NG; ++k) {
      const auto kk = static_cast<std::size_t>(k - 1);
      layout::write(listing, "(I4,1P,2E10.3)", k, ug.EGRP[kk], ug.SIGU[kk]);
    }
  } else {
    // ITHR is NG + 1 here; the NG groups have NG + 1 boundaries, so index NG is the top one.
    layout::write(listing,
                  "(/\" THE THRESHOLD OF THIS REACTION IS HIGHER THAN \",\"THE HIGHEST ENERGY IN "
                  "THE USER'S GRID (\",1P,E9.3,\" eV)\")",
                  ug.EGRP[static_cast<std::size_t>(ug.NG)]);
  }
}

}  // namespace kelo
