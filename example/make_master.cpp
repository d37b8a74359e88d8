// MAKEMASTER: writes the example's ENDF-6 master library, a small tape on the
// SAND II grid for the library preparation program KELO.
//
//   MAKEMASTER [FILE]        (default EXMASTER.DAT)
//
// The cross sections are smooth model shapes, not evaluations: radiative
// capture as 1/v with one resonance, fission as 1/v over a fast plateau,
// threshold reactions rising from their threshold, and the total cross
// sections of the two cover elements (cadmium with its 0.178 eV resonance,
// aluminium nearly flat). Each MF=3 section holds the group averages of its
// shape on the 640 SAND II groups as a histogram TAB1 on the last NP grid
// points (the last pair, at 20 MeV, repeats the value of group 640), starting
// at the first group with a non-zero value. The detector reactions carry a
// small MF=33 section (one LB=5 list, symmetric upper triangle). Materials
// come in ascending MAT with their MF=1 MT=451 heads and a correct
// directory; every line is 80 columns with MAT, MF, MT and a sequence number.
// The tape itself is made by example/master_gen.cpp.
#include <iostream>
#include <string>

#include "example/master_gen.h"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "EXMASTER.DAT";
  if (!example::write_master(out)) {
    std::cerr << "MAKEMASTER: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "MAKEMASTER: " << out << ", " << example::master_materials() << " materials, "
            << example::master_lines().size() << " lines\n";
  return 0;
}
