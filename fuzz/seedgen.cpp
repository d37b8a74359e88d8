// Binary seeds for the fuzz targets, made from the tests' fixtures through
// the package's own writers, so that no binary file is kept in the
// repository:
//  - fuzz_xsl_reader, fuzz_xsl_writer, fuzz_fluxad_lookup: every library text form
//    (NAME.XSL.txt) under the given fixture folder, built into a library;
//  - fuzz_seq_unit: sequential record files with records at the block
//    boundaries (0, 1, 127, 128, 129, 256, 300 bytes), written by the unit;
//  - fuzz_result_readers: every result-file text form (NAME.OUT.txt), built
//    into a result file, for RESPTAB and for PLOTIN;
//  - fuzz_scrlist: the scratch files of every SCRLIST case (scrlist/<case>/
//    scratch/*.txt built, in/KELO.SC3 as it is) with its typed group count.
//
// Usage: fuzz_seedgen FIXTURE_DIR OUT_DIR
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "testsupport/result_file.h"
#include "testsupport/text_inputs.h"
#include "testsupport/xsl_text.h"
#include "utils/scrlist/tests/scratch_text.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

int libraries(const fs::path& fixtures, const fs::path& out) {
  int n = 0;
  const fs::path tmp = out / "tmp.XSL";
  for (const auto& e : fs::recursive_directory_iterator(fixtures)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.size() < 8 || name.substr(name.size() - 8) != ".XSL.txt") {
      continue;
    }
    try {
      testsupport::build_xsl_file(e.path(), tmp);
    } catch (const std::exception& ex) {
      std::cerr << "fuzz_seedgen: " << e.path() << ": " << ex.what() << "\n";
      continue;
    }
    const std::string lib = testsupport::read_file(tmp);
    const std::string tag = std::to_string(n++);
    put(out / "fuzz_xsl_reader" / ("lib" + tag), lib);
    put(out / "fuzz_xsl_writer" / ("lib" + tag), lib);
    put(out / "fuzz_fluxad_lookup" / ("lib" + tag), std::string(1, static_cast<char>(n % 4)) + lib);
  }
  fs::remove(tmp);
  return n;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int results(const fs::path& fixtures, const fs::path& out) {
  int n = 0;
  const fs::path tmp = out / "tmp.OUT";
  for (const auto& e : fs::recursive_directory_iterator(fixtures)) {
    if (!e.is_regular_file() || !ends_with(e.path().filename().string(), ".OUT.txt")) continue;
    try {
      testsupport::build_result(testsupport::read_file(e.path()), tmp);
    } catch (const std::exception& ex) {
      std::cerr << "fuzz_seedgen: " << e.path() << ": " << ex.what() << "\n";
      continue;
    }
    const std::string file = testsupport::read_file(tmp);
    const std::string tag = std::to_string(n++);
    put(out / "fuzz_result_readers" / ("resptab" + tag), std::string(1, '\0') + file);
    put(out / "fuzz_result_readers" / ("plotin" + tag), std::string(1, '\1') + file);
  }
  fs::remove(tmp);
  return n;
}

// The control byte, the lengths of KELO.SC1 to SC3 (16 bits, low byte
// first), the four files.
int scratch_sets(const fs::path& fixtures, const fs::path& out) {
  int n = 0;
  const fs::path cases = fixtures / "scrlist";
  if (!fs::is_directory(cases)) return 0;
  const fs::path tmp = out / "tmp.SCR";
  for (const auto& c : fs::directory_iterator(cases)) {
    if (!fs::is_directory(c.path() / "scratch") && !fs::is_directory(c.path() / "in")) continue;
    int ng = 3;
    if (fs::exists(c.path() / "keyboard.txt")) {
      std::istringstream k(testsupport::read_file(c.path() / "keyboard.txt"));
      if (!(k >> ng)) ng = 3;
    }
    std::string files[4];
    unsigned absent = 0;
    for (int k = 0; k < 4; ++k) {
      const std::string name = "KELO.SC" + std::to_string(k + 1);
      const fs::path text = c.path() / "scratch" / (name + ".txt");
      const fs::path as_is = c.path() / "in" / name;
      if (fs::exists(text)) {
        try {
          scrlist_test::build_scratch(testsupport::read_file(text), tmp);
        } catch (const std::exception& ex) {
          std::cerr << "fuzz_seedgen: " << text << ": " << ex.what() << "\n";
          continue;
        }
        files[k] = testsupport::read_file(tmp);
      } else if (fs::exists(as_is)) {
        files[k] = testsupport::read_file(as_is);
      } else {
        absent |= 1u << k;
      }
    }
    std::string seed(1, static_cast<char>((absent << 4) | (static_cast<unsigned>(ng) & 7u)));
    for (int k = 0; k < 3; ++k) {
      const std::size_t len = std::min<std::size_t>(files[k].size(), 0xffff);
      files[k].resize(len);
      seed += static_cast<char>(len & 0xff);
      seed += static_cast<char>(len >> 8);
    }
    for (const auto& f : files) seed += f;
    put(out / "fuzz_scrlist" / c.path().filename(), seed);
    ++n;
  }
  fs::remove(tmp);
  return n;
}

int sequential(const fs::path& out) {
  const std::vector<std::vector<std::size_t>> files = {{},    {0},         {1, 127},
                                                       {128}, {129, 0, 5}, {256, 300, 16, 16}};
  std::istringstream kb;
  std::ostringstream screen;
  const io::System sys(
      kb, screen, [] { return io::DateTime{}; }, out);
  int n = 0;
  for (const auto& sizes : files) {
    {
      io::Units units(sys);
      units.open_seq(9, "tmp.SEQ", io::Status::New);
      for (std::size_t s : sizes) {
        std::vector<std::uint8_t> rec(s);
        for (std::size_t k = 0; k < s; ++k) rec[k] = static_cast<std::uint8_t>(k * 13 + s);
        units.seq(9).write(rec);
      }
    }
    // No operations, then a few: read, backspace, write, rewind, end-file.
    const std::string file = testsupport::read_file(out / "tmp.SEQ");
    put(out / "fuzz_seq_unit" / ("seq" + std::to_string(n)), std::string(1, '\0') + file);
    put(out / "fuzz_seq_unit" / ("seqops" + std::to_string(n)),
        std::string("\x06\x00\x01\x03\x02\x05\x5b", 7) + file);
    ++n;
  }
  fs::remove(out / "tmp.SEQ");
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_seedgen FIXTURE_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path out = fs::absolute(argv[2]);
  fs::create_directories(out);
  const int libs = libraries(argv[1], out);
  const int seqs = sequential(out);
  const int outs = results(argv[1], out);
  const int scrs = scratch_sets(argv[1], out);
  std::cout << "fuzz_seedgen: " << libs << " libraries, " << seqs << " record files, " << outs
            << " result files, " << scrs << " scratch sets\n";
  return 0;
}
