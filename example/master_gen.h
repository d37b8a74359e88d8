// The example's ENDF-6 master library: a small tape on the SAND II grid for
// the library preparation program KELO, made of smooth model shapes (see
// make_master.cpp for what the tape holds). MAKEMASTER writes it to a file;
// the pipeline tests build the same tape in their working directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace example {

// The SAND II boundaries in eV (641), as exact decimals: 45 mantissas per
// decade for ten decades from 1.0E-4 eV, then 1 MeV, then steps of 0.1 MeV.
std::vector<double> sand_grid();

// The tape's lines, 80 columns each, without line ends.
std::vector<std::string> master_lines();

// The number of materials on the tape.
int master_materials();

// Writes the tape to path, each line ended by LF. False when the file cannot
// be written.
bool write_master(const std::filesystem::path& path);

}  // namespace example
