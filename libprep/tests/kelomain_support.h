// Scaffolding of the KELO main-program tests: a small ENDF-6 master library
// made from a text form, a comparison of two user's libraries that allows for
// the rounding of computed values, and a check of a listing by blocks of
// lines.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/xsl.h"
#include "libprep/group_collapse.h"
#include "libprep/sanddata.h"
#include "libprep/tests/kelo_support.h"

namespace kelomain_test {

namespace fs = std::filesystem;

using kelo_test::fresh_dir;
using kelo_test::slurp;
using kelo_test::spit;

// ---------------------------------------------------------------------------
// ENDF-6 lines

using kelo_test::endf_int;
using kelo_test::endf_line;
using kelo_test::endf_real;

// A master library from its text form, one statement a line ('#' starts a
// comment):
//   CRLF                         lines end with CR LF (default LF)
//   MAT mat za awr               a material: its MF=1 MT=451 head
//   MF3 mt np value              MF=3 section, the value on the last np
//                                points of the SAND II grid
//   MF3 mt np LIST v1 .. vnp     the same with a value per point
//   MF33 mt                      a small MF=33 section (one LB=5 list)
// Materials in ascending MAT; in each, MF3 then MF33 lines in ascending MT.
inline std::string master_from_text(const std::string& text) {
  kelo::SANDDATA sd;
  kelo::SANDGRID(sd);
  std::vector<std::string> lines{endf_line(" SMALL TEST MASTER LIBRARY", 1, 0, 0, 0)};
  std::string eol = "\n";
  int mat = 0, lastmf = 0;
  double za = 0, awr = 0;
  auto close_file = [&]() {
    if (lastmf != 0) lines.push_back(endf_line("", mat, 0, 0, 0));
  };
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    if (auto h = raw.find('#'); h != std::string::npos) raw.resize(h);
    std::istringstream ls(raw);
    std::string key;
    if (!(ls >> key)) continue;
    if (key == "CRLF") {
      eol = "\r\n";
    } else if (key == "MAT") {
      close_file();
      if (mat != 0) lines.push_back(endf_line("", 0, 0, 0, 0));
      ls >> mat >> za >> awr;
      lines.push_back(endf_line(
          endf_real(za) + endf_real(awr) + endf_int(0) + endf_int(0) + endf_int(0) + endf_int(0),
          mat, 1, 451, 1));
      lines.push_back(endf_line(
          endf_real(0) + endf_real(0) + endf_int(0) + endf_int(0) + endf_int(0) + endf_int(6), mat,
          1, 451, 2));
      lines.push_back(endf_line("", mat, 1, 0, 99999));
      lastmf = 1;
    } else if (key == "MF3" || key == "MF33") {
      const int mf = key == "MF3" ? 3 : 33;
      if (mf != lastmf) {
        close_file();
        lastmf = mf;
      }
      int mt = 0;
      ls >> mt;
      int ns = 1;
      if (mf == 3) {
        int np = 0;
        ls >> np;
        std::vector<double> v;
        std::string w;
        ls >> w;
        if (w == "LIST") {
          double x;
          while (ls >> x) v.push_back(x);
        } else {
          v.assign(static_cast<std::size_t>(np), std::stod(w));
        }
        if (static_cast<int>(v.size()) != np) throw std::runtime_error("MF3 count: " + raw);
        lines.push_back(endf_line(
            endf_real(za) + endf_real(awr) + endf_int(0) + endf_int(0) + endf_int(0) + endf_int(0),
            mat, 3, mt, ns++));
        lines.push_back(endf_line(
            endf_real(0) + endf_real(0) + endf_int(0) + endf_int(0) + endf_int(1) + endf_int(np),
            mat, 3, mt, ns++));
        lines.push_back(endf_line(endf_int(np) + endf_int(1), mat, 3, mt, ns++));
        std::string d;
        for (int i = 0; i < np; ++i) {
          d += endf_real(sd.EB[static_cast<std::size_t>(641 - np + i)]) +
               endf_real(v[static_cast<std::size_t>(i)]);
          if (i % 3 == 2 || i == np - 1) {
            lines.push_back(endf_line(d, mat, 3, mt, ns++));
            d.clear();
          }
        }
      } else {
        // Head (NL = 1), subsection (MAT1 = MT1 = 0, NC = 0, NI = 1), one
        // LB=5 list with LS = 1: two energies and one value.
        lines.push_back(endf_line(
            endf_real(za) + endf_real(awr) + endf_int(0) + endf_int(0) + endf_int(0) + endf_int(1),
            mat, 33, mt, ns++));
        lines.push_back(endf_line(
            endf_real(0) + endf_real(0) + endf_int(0) + endf_int(0) + endf_int(0) + endf_int(1),
            mat, 33, mt, ns++));
        lines.push_back(endf_line(
            endf_real(0) + endf_real(0) + endf_int(1) + endf_int(5) + endf_int(3) + endf_int(2),
            mat, 33, mt, ns++));
        lines.push_back(
            endf_line(endf_real(1.0e-5) + endf_real(2.0e7) + endf_real(0.01), mat, 33, mt, ns++));
      }
      lines.push_back(endf_line("", mat, mf, 0, 99999));
    } else {
      throw std::runtime_error("master text: " + raw);
    }
  }
  close_file();
  lines.push_back(endf_line("", 0, 0, 0, 0));
  lines.push_back(endf_line("", -1, 0, 0, 0));
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

// ---------------------------------------------------------------------------
// User's libraries

inline std::int32_t i32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
  return static_cast<std::int32_t>(v);
}
inline float f32(const std::string& b, std::size_t at) {
  const std::int32_t v = i32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Compares two libraries record by record: the texts, integers and block
// structure exactly, every real within rel (relative; absolute below 1e-30).
// Returns what differs first, empty when they agree.
inline std::string compare_libraries(const std::string& want, const std::string& got, double rel) {
  auto close = [rel](float a, float b) {
    const double d = std::fabs(static_cast<double>(a) - static_cast<double>(b));
    return d <= 1e-30 || d <= rel * std::fabs(static_cast<double>(a));
  };
  if (want.size() < 3 || got.size() < 3) return "library too short";
  const int ng = std::atoi(want.substr(0, 3).c_str());
  const std::size_t lrecl = static_cast<std::size_t>(common::xsl::LRECL(ng));
  if (want.size() != got.size())
    return "sizes differ: expected " + std::to_string(want.size()) + " bytes, actual " +
           std::to_string(got.size());
  auto rec = [&](int n) { return static_cast<std::size_t>(n - 1) * lrecl; };
  if (want.substr(0, 2 * lrecl) != got.substr(0, 2 * lrecl)) return "records 1-2 differ";
  for (int k = 0; k <= ng; ++k) {
    const std::size_t at = rec(3) + 4 * static_cast<std::size_t>(k);
    if (!close(f32(want, at), f32(got, at))) return "record 3 value " + std::to_string(k + 1);
  }
  if (want.substr(rec(4), lrecl) != got.substr(rec(4), lrecl))
    return "record 4: expected " + std::to_string(i32(want, rec(4))) + " " +
           std::to_string(i32(want, rec(4) + 4)) + ", actual " + std::to_string(i32(got, rec(4))) +
           " " + std::to_string(i32(got, rec(4) + 4));
  const int nblk = i32(want, rec(4));
  int r = 5;
  for (int b = 1; b <= nblk; ++b) {
    const std::string tag = "block " + std::to_string(b) + " (record " + std::to_string(r) + ")";
    const std::size_t h = rec(r);
    if (want.substr(h, 8) != got.substr(h, 8))
      return tag + ": name " + want.substr(h, 8) + " / " + got.substr(h, 8);
    if (want.substr(h + 16, 2) != got.substr(h + 16, 2)) return tag + ": cover name";
    for (std::size_t off : {8u, 12u, 18u, 22u, 26u}) {
      if (!close(f32(want, h + off), f32(got, h + off)))
        return tag + ": real at offset " + std::to_string(off) + ": expected " +
               std::to_string(f32(want, h + off)) + ", actual " + std::to_string(f32(got, h + off));
    }
    for (std::size_t off : {30u, 34u, 38u, 42u}) {
      if (i32(want, h + off) != i32(got, h + off))
        return tag + ": integer at offset " + std::to_string(off) + ": expected " +
               std::to_string(i32(want, h + off)) + ", actual " + std::to_string(i32(got, h + off));
    }
    if (want.substr(h + 46, lrecl - 46) != got.substr(h + 46, lrecl - 46))
      return tag + ": bytes after the header";
    const int ithr = i32(want, h + 38);
    const int icov = i32(want, h + 42);
    const int m = ithr <= ng ? ng - ithr + 1 : 0;
    const int nrec = icov == 0 ? 1 : 1 + m;
    for (int q = 1; q <= nrec; ++q) {
      const std::size_t at = rec(r + q);
      if (icov == 2 && q == 1) {
        if (want.substr(at, lrecl) != got.substr(at, lrecl)) return tag + ": REFHEAD";
        continue;
      }
      for (int k = 0; k < m; ++k) {
        const std::size_t v = at + 4 * static_cast<std::size_t>(k);
        if (!close(f32(want, v), f32(got, v)))
          return tag + ": record +" + std::to_string(q) + " value " + std::to_string(ithr + k) +
                 ": expected " + std::to_string(f32(want, v)) + ", actual " +
                 std::to_string(f32(got, v));
      }
      const std::size_t used = 4 * static_cast<std::size_t>(m);
      if (want.substr(at + used, lrecl - used) != got.substr(at + used, lrecl - used))
        return tag + ": record +" + std::to_string(q) + " fill";
    }
    r += 1 + nrec;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Listings

// The records of a disk listing (CR LF ends each), trailing blanks dropped.
inline std::vector<std::string> listing_lines(const std::string& all) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < all.size()) {
    std::size_t q = all.find('\n', p);
    std::string l = all.substr(p, q == std::string::npos ? std::string::npos : q - p);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.push_back(l);
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return out;
}

// Checks that the listing holds the blocks of the expectation in order, each
// block as consecutive records. Blocks are separated by a line "...";
// trailing blanks do not count. Returns what is missing first.
inline std::string check_blocks(const std::string& expectation, const std::string& listing) {
  const std::vector<std::string> have = listing_lines(listing);
  std::vector<std::vector<std::string>> blocks(1);
  for (const std::string& l : listing_lines(expectation)) {
    if (l == "...") {
      blocks.emplace_back();
    } else {
      blocks.back().push_back(l);
    }
  }
  std::size_t from = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const auto& blk = blocks[b];
    if (blk.empty()) continue;
    bool found = false;
    for (std::size_t s = from; s + blk.size() <= have.size(); ++s) {
      bool all = true;
      for (std::size_t k = 0; k < blk.size() && all; ++k) all = have[s + k] == blk[k];
      if (all) {
        from = s + blk.size();
        found = true;
        break;
      }
    }
    if (!found) {
      // The longest prefix of the block that does appear, to show where it
      // parts from the listing.
      std::size_t best = 0, at = 0;
      for (std::size_t s = from; s < have.size(); ++s) {
        std::size_t k = 0;
        while (k < blk.size() && s + k < have.size() && have[s + k] == blk[k]) ++k;
        if (k > best) {
          best = k;
          at = s;
        }
      }
      std::string msg = "block " + std::to_string(b + 1) + " not found after record " +
                        std::to_string(from) + "; its line " + std::to_string(best + 1) + ": \"" +
                        blk[best] + "\"";
      if (best > 0 && at + best < have.size())
        msg += "\n  listing has: \"" + have[at + best] + "\"";
      return msg;
    }
  }
  return {};
}

}  // namespace kelomain_test
