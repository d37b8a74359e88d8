// Times the directory build of the master library on a large tape and
// compares it with `wc -l` on the same file.
//
// The tape is made of the real evaluations of the shared data, copied as
// often as it takes to pass 200 MB: one tape identification first, then the
// lines of every evaluation without its own identification and tape end
// record (so the build reads the whole file), one tape end at the very end.
// Usage: bench_kelodir [endf-folder] [minimum MB]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "libprep/directory.h"

namespace fs = std::filesystem;

namespace {

bool is_tape_id(const std::string& line) {
  // MF = 0 and MT = 0 on the first line of a file: the identification.
  return line.size() >= 75 && line.compare(70, 5, " 0  0") == 0;
}

bool is_tape_end(const std::string& line) {
  return line.size() >= 70 && line.compare(66, 4, "  -1") == 0;
}

std::uint64_t make_tape(const fs::path& folder, const fs::path& out, std::uint64_t min_bytes) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".endf") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) return 0;
  std::string body;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      std::string cols = line;
      if (!cols.empty() && cols.back() == '\r') cols.pop_back();
      if ((first && is_tape_id(cols)) || is_tape_end(cols)) {
        first = false;
        continue;
      }
      first = false;
      body += line;
      body += '\n';
    }
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  std::string id = " KELODIR BENCHMARK TAPE";
  id.resize(66, ' ');
  o << id << "   1 0  0    0\n";
  std::uint64_t size = id.size() + 15;
  while (size < min_bytes) {
    o << body;
    size += body.size();
  }
  std::string tend(66, ' ');
  o << tend << "  -1 0  0    0\n";
  return size + 81;
}

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(SHARED_DATA_DIR) / "endf";
  const std::uint64_t min_mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
  if (!fs::is_directory(folder)) {
    std::cerr << "no evaluations at " << folder << "\n";
    return 1;
  }
  const fs::path work = fs::temp_directory_path() / ("kelodir_bench_" + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path tape = work / "BIG.DAT";
  const std::uint64_t bytes = make_tape(folder, tape, min_mb * 1000000ull);
  std::printf("tape: %s, %.1f MB\n", tape.c_str(), static_cast<double>(bytes) / 1e6);

  int rc = 0;
  try {
    io::System sys(
        std::cin, std::cout, [] { return io::DateTime{}; }, work);
    std::int32_t sections = 0;
    std::int64_t lines = 0;
    // The build as the dialog runs it: a fresh tape unit (its line index
    // made from nothing), the directory written to base.DIR.
    const double build = best_of(5, [&] {
      io::Units units(sys);
      units.open_tape(kelo::kUnitMaster, "BIG.DAT");
      units.open_text(kelo::kUnitDir, "BIG.DIR", io::Status::New);
      sections = kelo::BUILDDIR(units.tape(kelo::kUnitMaster), units.text(kelo::kUnitDir));
      lines = units.tape(kelo::kUnitMaster).lines();
    });
    const double scan = best_of(5, [&] {
      io::Units units(sys);
      units.open_tape(kelo::kUnitMaster, "BIG.DAT");
      sections = kelo::scan_sections(units.tape(kelo::kUnitMaster), [](const kelo::SC2SECT&) {});
    });
    const std::string cmd = "wc -l < '" + tape.string() + "' > /dev/null";
    const double wc = best_of(5, [&] {
      if (std::system(cmd.c_str()) != 0) std::cerr << "wc -l failed\n";
    });
    std::printf("lines: %lld, sections: %d\n", static_cast<long long>(lines), sections);
    std::printf("directory build (BUILDDIR): %.3f s\n", build);
    std::printf("section scan only:          %.3f s\n", scan);
    std::printf("wc -l:                      %.3f s\n", wc);
    std::printf("ratio build / wc -l:        %.2f\n", build / wc);
    std::printf("ratio scan / wc -l:         %.2f\n", scan / wc);
  } catch (const io::IoFailure& f) {
    std::cerr << f.message() << "\n";
    rc = 1;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return rc;
}
