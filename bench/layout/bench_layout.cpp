// The layout engine against the C library on the package's two heavy
// paths: writing report fields with 1P,E11.4 and reading master-library
// lines of six E11.0 fields with blanks read as zeros. At the end the
// ratios engine / C library are printed.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/layout/layout.h"

namespace {

constexpr std::size_t kFields = 1'000'000;
constexpr std::size_t kLines = 1'000'000;

const std::vector<double>& write_values() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> expo(-12, 12);
    std::vector<double> out(kFields);
    for (std::size_t i = 0; i < kFields; ++i) {
      double x = mant(rng);
      for (int e = expo(rng); e != 0; e += e > 0 ? -1 : 1) x = e > 0 ? x * 10.0 : x / 10.0;
      out[i] = (i % 3 == 0) ? -x : x;
    }
    return out;
  }();
  return v;
}

// Appends each record and a line end to one string, as a file sink would.
class AppendSink : public layout::Sink {
 public:
  void record(std::string_view text, bool) override {
    out.append(text);
    out.push_back('\n');
  }
  std::string out;
};

void BM_EngineWriteE(benchmark::State& state) {
  const auto& v = write_values();
  AppendSink sink;
  sink.out.reserve(kFields * 12);
  for (auto _ : state) {
    sink.out.clear();
    for (std::size_t i = 0; i < kFields; i += 6) {
      std::size_t n = kFields - i < 6 ? kFields - i : 6;
      layout::write(sink, "(1P,6E11.4)", std::span<const double>(v.data() + i, n));
    }
    benchmark::DoNotOptimize(sink.out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFields));
}

void BM_SnprintfWriteE(benchmark::State& state) {
  const auto& v = write_values();
  std::string out;
  out.reserve(kFields * 12);
  for (auto _ : state) {
    out.clear();
    char buf[32];
    for (std::size_t i = 0; i < kFields; ++i) {
      int n = std::snprintf(buf, sizeof buf, "%11.4E", v[i]);
      out.append(buf, static_cast<std::size_t>(n));
      if (i % 6 == 5 || i + 1 == kFields) out.push_back('\n');
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFields));
}

// One ENDF field: 11 columns, the exponent written as a sign and one or two
// digits without a letter; now and then a zero or a blank field.
void endf_field(std::mt19937_64& rng, char* out) {
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> expo(-15, 15);
  std::uniform_int_distribution<int> kind(0, 19);
  int k = kind(rng);
  if (k == 0) {
    std::memcpy(out, "           ", 11);
    return;
  }
  if (k == 1) {
    std::memcpy(out, " 0.000000+0", 11);
    return;
  }
  double m = mant(rng);
  int e = expo(rng);
  bool neg = k % 3 == 0;
  char buf[32];
  if (e > -10 && e < 10) {
    std::snprintf(buf, sizeof buf, "%c%.6f%c%d", neg ? '-' : ' ', m, e < 0 ? '-' : '+',
                  e < 0 ? -e : e);
  } else {
    std::snprintf(buf, sizeof buf, "%c%.5f%c%d", neg ? '-' : ' ', m, e < 0 ? '-' : '+',
                  e < 0 ? -e : e);
  }
  // A mantissa that rounded to 10.000000 would widen the field: keep 11.
  std::memcpy(out, buf, 11);
}

const std::vector<std::string>& endf_lines() {
  static const std::vector<std::string> lines = [] {
    std::mt19937_64 rng(42);
    std::vector<std::string> out;
    out.reserve(kLines);
    for (std::size_t i = 0; i < kLines; ++i) {
      std::string line(80, ' ');
      for (int f = 0; f < 6; ++f) endf_field(rng, line.data() + 11 * f);
      std::snprintf(line.data() + 66, 15, "%4d%2d%3d%5d", 2631, 3, 102,
                    static_cast<int>(i % 99999));
      line.resize(80);
      out.push_back(std::move(line));
    }
    return out;
  }();
  return lines;
}

// The C library's reading of a field: the letter E put in front of a
// sign-led exponent, then strtod.
double strtod_field(const char* f) {
  char buf[16];
  int n = 0;
  bool digit = false;
  for (int j = 0; j < 11; ++j) {
    char c = f[j];
    if ((c == '+' || c == '-') && digit) buf[n++] = 'E';
    if (c >= '0' && c <= '9') digit = true;
    buf[n++] = c;
  }
  buf[n] = '\0';
  return std::strtod(buf, nullptr);
}

void BM_EngineReadEndf(benchmark::State& state) {
  const auto& lines = endf_lines();
  std::array<double, 6> v{};
  double sum = 0.0;
  for (auto _ : state) {
    for (const auto& line : lines) {
      if (!layout::read(line, "(6E11.0)", layout::Blanks::Zero, v))
        state.SkipWithError("unreadable line");
      sum += v[0] + v[5];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

void BM_StrtodReadEndf(benchmark::State& state) {
  const auto& lines = endf_lines();
  std::array<double, 6> v{};
  double sum = 0.0;
  for (auto _ : state) {
    for (const auto& line : lines) {
      for (int f = 0; f < 6; ++f)
        v[static_cast<std::size_t>(f)] = strtod_field(line.data() + 11 * f);
      sum += v[0] + v[5];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

BENCHMARK(BM_EngineWriteE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfWriteE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineReadEndf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrtodReadEndf)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration (the median when repeated) so
// that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[name] = r.GetAdjustedRealTime();
        medians.insert(name);
      } else if (r.run_type == Run::RT_Iteration && medians.count(name) == 0) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::set<std::string> medians;
};

// Both readers must agree on every field before their speeds mean anything.
bool readers_agree() {
  std::size_t differ = 0;
  std::array<double, 6> v{};
  for (const auto& line : endf_lines()) {
    if (!layout::read(line, "(6E11.0)", layout::Blanks::Zero, v)) ++differ;
    for (int f = 0; f < 6; ++f) {
      if (v[static_cast<std::size_t>(f)] != strtod_field(line.data() + 11 * f)) ++differ;
    }
  }
  if (differ != 0) std::fprintf(stderr, "the engine and strtod differ on %zu fields\n", differ);
  return differ == 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!readers_agree()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto ratio = [&](const char* a, const char* b) {
    auto ia = reporter.times.find(a);
    auto ib = reporter.times.find(b);
    if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0.0) return;
    std::printf("%s / %s = %.2f\n", a, b, ia->second / ib->second);
  };
  ratio("BM_EngineWriteE", "BM_SnprintfWriteE");
  ratio("BM_EngineReadEndf", "BM_StrtodReadEndf");
  return 0;
}
