// PLOTIN: taskname.NDF, the ENDF-6 formatted input of the plotting programs
// of the ENDF pre-processing codes, from the data of one job: the three
// group spectra of the result file taskname.OUT (input, scaled and
// normalised input, adjusted) as pseudo-materials 1 to 3, the weighting
// spectrum of the deck taskname.DAT or of taskname.WSP as pseudo-material 4,
// and the group cross sections of the library taskname.XSL under their own
// MAT and MT. Each input is optional; the first one present creates the file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "utils/plotin/endf_writer.h"

namespace io {
class System;
}

namespace plotin {

// The whole run; returns the process's return code.
int run(const io::System& sys);

// TASKBASE: the part of TASK(1..L) after its last directory or drive
// separator, its first kBaseWidth characters blank-filled.
std::string BASENAME(std::string_view TASK, int L);

// Sorts REACTAB by MAT and then MT (signed) with the exchange sort that
// decides the order of entries with equal keys, and so which one the
// duplicate warning calls the first.
void REACSORT(std::span<ReacEntry> REACTAB);

}  // namespace plotin
