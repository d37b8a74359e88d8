// An ENDF-6 reader for the files PLOTIN writes, to check them as a plotting
// program would meet them: 80-column lines ended by CR LF, the MAT, MF, MT
// and NS fields in columns 67 to 80, the MF=1 MT=451 head with a directory
// that lists every MF=3 section with its line count, and MF=3 sections whose
// NR, NP and interpolation range agree with their data lines.
#pragma once

#include <string>
#include <vector>

namespace plotin_test {

struct Point {
  double e = 0.0;
  double y = 0.0;
};

struct DirEntry {
  int MF = 0, MT = 0, NC = 0, MOD = 0;
};

struct Section {
  int MT = 0;
  double ZA = 0.0, AWR = 0.0;
  int NR = 0, NP = 0, NBT = 0, INT = 0;
  int lines = 0;  // head, control, interpolation and data lines
  std::vector<Point> points;
};

struct Material {
  int MAT = 0;
  double ZA = 0.0, AWR = 0.0;
  std::string ZSYMAM;               // columns 1-11 of the fifth MT=451 line
  std::string text;                 // columns 23-62 of that line
  std::vector<DirEntry> directory;  // the lines after the MT=451 entry itself
  std::vector<Section> sections;
};

struct NdfFile {
  std::string tpid;  // columns 1-66 of the first line
  std::vector<Material> materials;
  bool tend = false;  // the file ends with its TEND line
};

// Reads the bytes of a taskname.NDF. Every departure from the layout is
// appended to problems as "line N: ..."; a file cut short (no TEND line) is
// one, unless allow_partial is set, in which case it must end after a whole
// material or after its TPID line.
NdfFile read_ndf(const std::string& bytes, std::vector<std::string>& problems,
                 bool allow_partial = false);

}  // namespace plotin_test
