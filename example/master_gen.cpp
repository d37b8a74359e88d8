// The example master library: model shapes on the SAND II grid. The
// cross sections are smooth model shapes, not evaluations: radiative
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
#include "example/master_gen.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/sand_grid64.h"

namespace example {

namespace {

// An ENDF-6 real in 11 columns with 7 significant digits: " 1.234567+5",
// " 1.23456-10" for a two-digit exponent.
std::string real11(double v) {
  if (v == 0.0) return " 0.000000+0";
  char buf[32];
  int digits = 6;
  for (;;) {
    std::snprintf(buf, sizeof buf, "%.*e", digits, v);
    std::string s(buf);
    const auto e = s.find('e');
    const int ex = std::stoi(s.substr(e + 1));
    std::string out = s.substr(0, e) + (ex < 0 ? "-" : "+") + std::to_string(std::abs(ex));
    if (out.size() <= 11 || digits == 0) {
      while (out.size() < 11) out = " " + out;
      return out;
    }
    --digits;
  }
}
std::string int11(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%11ld", v);
  return buf;
}

struct Tape {
  std::vector<std::string> lines;
  int ns = 0;
  void line(std::string data, int mat, int mf, int mt) {
    data.resize(66, ' ');
    char tail[24];
    const int seq = mt == 0 ? 0 : ++ns;
    std::snprintf(tail, sizeof tail, "%4d%2d%3d%5d", mat, mf, mt, seq);
    lines.push_back(data + tail);
  }
  void send(int mat, int mf) {
    std::string d(66, ' ');
    char tail[24];
    std::snprintf(tail, sizeof tail, "%4d%2d%3d%5d", mat, mf, 0, 99999);
    lines.push_back(d + tail);
    ns = 0;
  }
  void fend(int mat) { line("", mat, 0, 0); }
};

using Shape = std::function<double(double)>;

struct Reaction {
  int mt;
  double qvalue;
  Shape sigma;
  // MF=33: relative standard deviations (fractions) on the energy intervals
  // of cov_e, correlation 0.5 between neighbouring intervals; empty: none.
  std::vector<double> cov_e, cov_sd;
};

struct Material {
  int mat;
  double za, awr;
  const char* zsymam;
  std::vector<Reaction> reactions;
};

// The average of a shape over one fine group, on 64 logarithmic steps.
double group_average(const Shape& f, double lo, double hi) {
  const int n = 64;
  const double r = std::pow(hi / lo, 1.0 / n);
  double sum = 0.0, e = lo;
  for (int i = 0; i < n; ++i) {
    const double e2 = e * r;
    sum += f(std::sqrt(e * e2)) * (e2 - e);
    e = e2;
  }
  return sum / (hi - lo);
}

std::vector<double> groups(const Shape& f, const std::vector<double>& eb) {
  std::vector<double> g;
  for (std::size_t j = 0; j + 1 < eb.size(); ++j) {
    const double v = group_average(f, eb[j], eb[j + 1]);
    // 7 significant digits, as the tape holds them.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", v < 1e-30 ? 0.0 : v);
    g.push_back(std::stod(buf));
  }
  return g;
}

// The lines of a section without its SEND record.
struct Section {
  int mf, mt;
  std::vector<std::string> data;  // 66-column data fields
};

Section mf3_section(const Material& m, const Reaction& r, const std::vector<double>& eb) {
  const std::vector<double> g = groups(r.sigma, eb);
  std::size_t first = 0;
  while (first < g.size() && g[first] == 0.0) ++first;
  Section s{3, r.mt, {}};
  const long np = static_cast<long>(641 - first);
  s.data.push_back(real11(m.za) + real11(m.awr) + int11(0) + int11(0) + int11(0) + int11(0));
  s.data.push_back(real11(r.qvalue) + real11(r.qvalue) + int11(0) + int11(0) + int11(1) +
                   int11(np));
  s.data.push_back(int11(np) + int11(1));
  std::string d;
  for (std::size_t j = first; j < 641; ++j) {
    d += real11(eb[j]) + real11(j < 640 ? g[j] : g[639]);
    if ((j - first) % 3 == 2 || j == 640) {
      s.data.push_back(d);
      d.clear();
    }
  }
  return s;
}

Section mf33_section(const Material& m, const Reaction& r) {
  Section s{33, r.mt, {}};
  const std::size_t ne = r.cov_e.size(), n = ne - 1;
  s.data.push_back(real11(m.za) + real11(m.awr) + int11(0) + int11(0) + int11(0) + int11(1));
  // One subsection of the reaction with itself: MAT1 = 0, MT1 = 0, NC = 0, NI = 1.
  s.data.push_back(real11(0) + real11(0) + int11(0) + int11(0) + int11(0) + int11(1));
  std::vector<double> v(r.cov_e);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      const double c = i == j ? 1.0 : (j == i + 1 ? 0.5 : 0.0);
      v.push_back(c * r.cov_sd[i] * r.cov_sd[j]);
    }
  }
  // LB = 5, LS = 1 (symmetric: the upper triangle row by row).
  s.data.push_back(real11(0) + real11(0) + int11(1) + int11(5) +
                   int11(static_cast<long>(v.size())) + int11(static_cast<long>(ne)));
  std::string d;
  for (std::size_t i = 0; i < v.size(); ++i) {
    d += real11(v[i]);
    if (i % 6 == 5 || i + 1 == v.size()) {
      s.data.push_back(d);
      d.clear();
    }
  }
  return s;
}

// Shapes. E in eV.
Shape capture(double s0, double er, double peak, double gamma) {
  return [=](double e) {
    const double h = gamma * gamma / 4.0;
    return s0 * std::sqrt(0.0253 / e) + peak * h / ((e - er) * (e - er) + h) * std::sqrt(er / e);
  };
}
Shape fission(double s0, double fast) {
  return [=](double e) {
    return s0 * std::sqrt(0.0253 / e) + fast * (1.0 + 0.1 * std::log1p(e / 2e6));
  };
}
Shape threshold(double et, double smax, double width) {
  return [=](double e) { return e <= et ? 0.0 : smax * (1.0 - std::exp(-(e - et) / width)); };
}
Shape total(double flat, double s0, double er, double peak, double gamma) {
  const Shape c = capture(s0, er, peak, gamma);
  return [=](double e) { return flat + c(e); };
}

// The tape's materials in ascending MAT.
std::vector<Material> materials() {
  const std::vector<double> cov_low = {1.0e-5, 1.0, 1.0e3, 1.0e6, 2.0e7};
  const std::vector<double> cov_fast = {1.0e-5, 5.0e6, 1.0e7, 1.4e7, 2.0e7};

  return {
      {1300, 13000.0, 26.7497, "13-Al-  0", {{1, 0.0, total(1.4, 0.23, 5.9e3, 1.5, 30.0), {}, {}}}},
      {1325,
       13027.0,
       26.7497,
       "13-Al- 27",
       {{107, -3.13e6, threshold(3.25e6, 0.12, 4.0e6), cov_fast, {0.30, 0.08, 0.04, 0.06}}}},
      {2625, 26054.0, 53.4762, "26-Fe- 54", {{103, 8.5e4, threshold(0.9e6, 0.5, 3.0e6), {}, {}}}},
      {2725,
       27059.0,
       58.4269,
       "27-Co- 59",
       {{102, 7.49e6, capture(37.2, 132.0, 8.0e3, 5.0), cov_low, {0.02, 0.05, 0.10, 0.20}}}},
      {4800,
       48000.0,
       111.44,
       "48-Cd-  0",
       {{1, 0.0, total(6.5, 2.4, 0.178, 7.8e3, 0.113), {}, {}}}},
      {7925,
       79197.0,
       195.274,
       "79-Au-197",
       {{102, 6.51e6, capture(98.7, 4.906, 3.0e4, 0.15), cov_low, {0.02, 0.03, 0.08, 0.15}}}},
      {9228,
       92235.0,
       233.025,
       "92-U -235",
       {{18, 1.93e8, fission(585.0, 1.2), cov_low, {0.01, 0.03, 0.05, 0.03}}}},
  };
}

}  // namespace

std::vector<double> sand_grid() { return testsupport::sand_boundaries64(); }

int master_materials() { return static_cast<int>(materials().size()); }

std::vector<std::string> master_lines() {
  const std::vector<double> eb = sand_grid();
  const std::vector<Material> mats = materials();
  Tape t;
  t.line(" EXAMPLE MASTER LIBRARY ON THE SAND II GRID (MODEL SHAPES)", 1, 0, 0);
  for (const Material& m : mats) {
    std::vector<Section> sections;
    for (const Reaction& r : m.reactions) sections.push_back(mf3_section(m, r, eb));
    for (const Reaction& r : m.reactions)
      if (!r.cov_e.empty()) sections.push_back(mf33_section(m, r));

    // MF=1 MT=451: the head records, two text lines, the directory.
    const std::vector<std::string> text = {
        std::string(m.zsymam) + "  EXAMPLE    MODEL SHAPES ON THE SAND II GRID",
        " GROUP AVERAGES OF SMOOTH SHAPES; NOT AN EVALUATION"};
    const long nxc = 1 + static_cast<long>(sections.size());
    t.line(real11(m.za) + real11(m.awr) + int11(0) + int11(0) + int11(0) + int11(0), m.mat, 1, 451);
    t.line(real11(0) + real11(0) + int11(0) + int11(0) + int11(0) + int11(6), m.mat, 1, 451);
    t.line(real11(1.0) + real11(2.0e7) + int11(0) + int11(0) + int11(10) + int11(1), m.mat, 1, 451);
    t.line(real11(0) + real11(0) + int11(1) + int11(0) + int11(static_cast<long>(text.size())) +
               int11(nxc),
           m.mat, 1, 451);
    for (const std::string& l : text) t.line(l, m.mat, 1, 451);
    const long nc451 = 4 + static_cast<long>(text.size()) + nxc;
    t.line(std::string(22, ' ') + int11(1) + int11(451) + int11(nc451) + int11(0), m.mat, 1, 451);
    for (const Section& s : sections)
      t.line(std::string(22, ' ') + int11(s.mf) + int11(s.mt) +
                 int11(static_cast<long>(s.data.size())) + int11(0),
             m.mat, 1, 451);
    t.send(m.mat, 1);
    t.fend(m.mat);
    int mf = 3;
    for (const Section& s : sections) {
      if (s.mf != mf) {
        t.fend(m.mat);
        mf = s.mf;
      }
      for (const std::string& d : s.data) t.line(d, m.mat, s.mf, s.mt);
      t.send(m.mat, s.mf);
    }
    t.fend(m.mat);
    t.line("", 0, 0, 0);  // MEND
  }
  t.line("", -1, 0, 0);  // TEND
  return t.lines;
}

bool write_master(const std::filesystem::path& path) {
  std::ofstream f(path, std::ios::binary);
  for (const std::string& l : master_lines()) f << l << '\n';
  return static_cast<bool>(f);
}

}  // namespace example
