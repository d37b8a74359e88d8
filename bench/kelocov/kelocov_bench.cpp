// Whole KELO jobs on DOSIM640.DAT with the ORR weighting spectrum:
//
//  - CovarianceJob/100 and CovarianceJob/10: one request for every reaction
//    of the tape that has an MF=33 section (17), on 100 and on 10 user
//    groups. U-235 capture comes last: its section ends the run (code 54)
//    after its LTY=1 list, so every other section has been processed by
//    then; the sections beyond the reader's buffers end at their code 51.
//  - PlainJob/100: 50 requests of reactions without MF=33 data (foils,
//    covers, pseudo-detectors), so that no covariance is processed.
//
// Each iteration runs in a fresh directory: the directory file is built
// anew and the library written from scratch. No debugging listing (the
// debugging unit is the null device) unless the second argument is 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "libprep/kelo.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(SHARED_DATA_DIR);

std::vector<std::string> covariance_requests() {
  return {"B10A",  "525.800", "525.801",  "NA23G",    "FE56P",    "CU632",
          "CU63G", "CU63A",   "4125.004", "NB932",    "7925.001", "U235F",
          "U2382", "U238F",   "U238G",    "9346.018", "U235G"};
}

std::vector<std::string> plain_requests() {
  std::vector<std::string> r;
  for (const char* n : {"AU197G", "AL27P", "AL27A", "MN55G", "SC45G", "AU1972"}) r.push_back(n);
  const char* foils[] = {"=0.001", "=0.0025", "=0.005", "=0.01", "=0.02", "=1.0E20"};
  for (const char* f : foils) r.push_back(std::string("AU197G ") + f);
  for (const char* f : foils) r.push_back(std::string("MN55G ") + f);
  for (const char* c : {"AL 0.05", "AL 0.1", "AL 0.2", "AU 0.001", "AU 0.0025", "AU 0.005"})
    r.push_back(std::string("MN55G =0.01 ") + c);
  for (const char* c : {"AL 0.1", "AU 0.0025", "AL 1.0E21", "AU 0.01", "AU 0.001", "AL 0.2"})
    r.push_back(std::string("SC45G =0.005 ") + c);
  for (const char* c : {"AL 0.1", "AU 0.0025", "AU 0.01", "AL 0.2"})
    r.push_back(std::string("AL27P =0.01 ") + c);
  for (const char* c : {"AL 0.1", "AU 0.0025", "AU 0.01", "AL 0.2"})
    r.push_back(std::string("AU197G =0.0025 ") + c);
  for (const char* c : {"AL 0.1", "AU 0.0025", "AU 0.01", "AL 0.2"})
    r.push_back(std::string("AL27A =0.01 ") + c);
  for (const char* p : {"<0.1", "<0.5", ">1.0", ">3.0", ">8.0", "<1.0E-6", ">0.01", "<2.0"})
    r.push_back(p);
  return r;
}

std::string deck(const std::vector<std::string>& req, int ng) {
  int counted = 0;
  for (const auto& q : req) counted += (q[0] == '<' || q[0] == '>') ? 0 : 1;
  std::ostringstream d;
  d << "KELO COVARIANCE BENCHMARK\n" << counted << " " << ng << "\n";
  for (const auto& q : req) d << q << ((q[0] == '<' || q[0] == '>') ? "" : " 1.0") << "\n";
  d << "ENLIM\n";
  // Logarithmic from 1.0E-10 to 20 MeV.
  for (int k = 0; k <= ng; ++k) {
    d << std::pow(10.0, -10.0 + k * (std::log10(20.0) + 10.0) / ng) << (k % 6 == 5 ? "\n" : " ");
  }
  d << "\nEND\n";
  return d.str();
}

void run_jobs(benchmark::State& state, const std::vector<std::string>& req) {
  const fs::path tape = kData / "master" / "DOSIM640.DAT";
  const fs::path spectrum = kData / "spectra" / "ORR.WSP";
  if (!fs::exists(tape) || !fs::exists(spectrum)) {
    state.SkipWithError("the shared data (DOSIM640.DAT, ORR.WSP) are absent");
    return;
  }
  const int ng = static_cast<int>(state.range(0));
  const bool debug = state.range(1) != 0;
  const std::string text = deck(req, ng);
  int serial = 0;
  int rc = -1;
  std::uintmax_t lib_bytes = 0, prn_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir =
        fs::temp_directory_path() /
        ("bench_kelocov_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink(tape, dir / "DOSIM640.DAT");
    fs::create_symlink(spectrum, dir / "JOB.WSP");
    std::ofstream(dir / "JOB.DAT", std::ios::binary) << text;
    std::istringstream keyboard(std::string("DOSIM640\nJOB\nD\n") + (debug ? "Y" : "N") + "\n\n");
    std::ostringstream screen;
    io::System sys(
        keyboard, screen, [] { return io::DateTime{}; }, dir);
    state.ResumeTiming();

    rc = kelo::run(sys);

    state.PauseTiming();
    lib_bytes = fs::exists(dir / "JOB.XSL") ? fs::file_size(dir / "JOB.XSL") : 0;
    prn_bytes = fs::exists(dir / "JOB.PRN") ? fs::file_size(dir / "JOB.PRN") : 0;
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["requests"] = static_cast<double>(req.size());
  state.counters["return_code"] = rc;
  state.counters["library_bytes"] = static_cast<double>(lib_bytes);
  state.counters["listing_bytes"] = static_cast<double>(prn_bytes);
}

void CovarianceJob(benchmark::State& state) { run_jobs(state, covariance_requests()); }
void PlainJob(benchmark::State& state) {
  if (plain_requests().size() != 50) {
    state.SkipWithError("the plain request list is not 50 long");
    return;
  }
  run_jobs(state, plain_requests());
}

BENCHMARK(CovarianceJob)
    ->ArgsProduct({{100, 10}, {0, 1}})
    ->ArgNames({"groups", "debug"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(PlainJob)
    ->Args({100, 0})
    ->ArgNames({"groups", "debug"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
