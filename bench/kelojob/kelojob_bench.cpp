// A whole KELO job of 50 requests on DOSIM640.DAT with 100 user groups:
// dialog, directory build, deck, three passes with the covariance processing
// of the reactions that have MF=33 data, the library and its listing. Each
// iteration runs in a fresh directory (the directory file is built anew, the
// library written from scratch). Against it, in the same run, the directory
// build of the same tape alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "libprep/directory.h"
#include "libprep/kelo.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(SHARED_DATA_DIR);

// 50 requests: the tape's dosimetry reactions bare, as foils of several
// thicknesses and under aluminium and gold covers, MAT.MT numbers and
// pseudo-detectors. (No U-235 capture: its MF=33 section ends a run.)
std::vector<std::string> requests() {
  std::vector<std::string> r;
  const char* bare[] = {"AU197G", "AL27P", "AL27A", "FE56P", "CU63G", "CU63A", "CU632", "NB932",
                        "MN55G",  "SC45G", "U235F", "U238F", "U238G", "U2382", "B10A",  "AU1972"};
  for (const char* n : bare) r.push_back(std::string(n) + " 1.0");
  const char* foils[] = {"=0.001", "=0.0025", "=0.005", "=0.01", "=0.02", "=1.0E20"};
  for (const char* f : foils) r.push_back(std::string("AU197G ") + f + " 1.0");
  for (const char* f : foils) r.push_back(std::string("CU63G ") + f + " 1.0");
  for (const char* c : {"AL 0.05", "AL 0.1", "AL 0.2", "AU 0.001", "AU 0.0025", "AU 0.005"})
    r.push_back(std::string("MN55G =0.01 ") + c + " 1.0");
  for (const char* c : {"AL 0.1", "AU 0.0025", "AL 1.0E21", "AU 0.01", "AU 0.001", "AL 0.2"})
    r.push_back(std::string("SC45G =0.005 ") + c + " 1.0");
  for (const char* n : {"4125.004", "7925.001", "2631.103", "9237.016"})
    r.push_back(std::string(n) + " 1.0");
  for (const char* p : {"<0.1", "<0.5", ">1.0", ">3.0", ">8.0", "<1.0E-6"}) r.push_back(p);
  return r;
}

std::string deck() {
  const std::vector<std::string> req = requests();
  int counted = 0;
  for (const auto& q : req) counted += (q[0] == '<' || q[0] == '>') ? 0 : 1;
  std::ostringstream d;
  d << "KELO BENCHMARK: 50 REQUESTS, 100 GROUPS\n" << counted << " 100\n";
  for (const auto& q : req) d << q << "\n";
  d << "ENLIM\n";
  // 100 groups, logarithmic from 1.0E-10 to 20 MeV.
  for (int k = 0; k <= 100; ++k) {
    d << std::pow(10.0, -10.0 + k * (std::log10(20.0) + 10.0) / 100.0) << (k % 6 == 5 ? "\n" : " ");
  }
  d << "\nEND\n";
  return d.str();
}

void KeloJob(benchmark::State& state) {
  const fs::path tape = kData / "master" / "DOSIM640.DAT";
  const fs::path spectrum = kData / "spectra" / "ORR.WSP";
  if (!fs::exists(tape) || !fs::exists(spectrum)) {
    state.SkipWithError("the shared data (DOSIM640.DAT, ORR.WSP) are absent");
    return;
  }
  const std::string text = deck();
  if (requests().size() != 50) {
    state.SkipWithError("the request list is not 50 long");
    return;
  }
  int serial = 0;
  int rc = -1;
  std::uintmax_t lib_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir =
        fs::temp_directory_path() /
        ("bench_kelojob_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink(tape, dir / "DOSIM640.DAT");
    fs::copy_file(spectrum, dir / "JOB.WSP");
    std::ofstream(dir / "JOB.DAT", std::ios::binary) << text;
    std::istringstream keyboard("DOSIM640\nJOB\nD\nN\n\n");
    std::ostringstream screen;
    io::System sys(
        keyboard, screen, [] { return io::DateTime{}; }, dir);
    state.ResumeTiming();

    rc = kelo::run(sys);

    state.PauseTiming();
    lib_bytes = fs::exists(dir / "JOB.XSL") ? fs::file_size(dir / "JOB.XSL") : 0;
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["return_code"] = rc;
  state.counters["library_bytes"] = static_cast<double>(lib_bytes);
}
BENCHMARK(KeloJob)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference of the same measurement: the directory build of the same
// tape alone (a fresh tape unit, the directory written to a file), which the
// job above also does once.
void DirectoryBuild(benchmark::State& state) {
  const fs::path tape = kData / "master" / "DOSIM640.DAT";
  if (!fs::exists(tape)) {
    state.SkipWithError("the shared data (DOSIM640.DAT) are absent");
    return;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("bench_kelojob_dir_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_symlink(tape, dir / "DOSIM640.DAT");
  std::istringstream keyboard;
  std::ostringstream screen;
  io::System sys(
      keyboard, screen, [] { return io::DateTime{}; }, dir);
  std::int32_t sections = 0;
  for (auto _ : state) {
    io::Units units(sys);
    units.open_tape(kelo::kUnitMaster, "DOSIM640.DAT");
    units.open_text(kelo::kUnitDir, "DOSIM640.DIR", io::Status::New);
    sections = kelo::BUILDDIR(units.tape(kelo::kUnitMaster), units.text(kelo::kUnitDir));
  }
  fs::remove_all(dir);
  state.counters["sections"] = sections;
}
BENCHMARK(DirectoryBuild)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
