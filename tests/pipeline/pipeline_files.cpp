/*
 * Parses the files around a pipeline run, namely the input deck, the binary library, the result
 * file and byte-framed sequential files, into plain structures for comparison. The readers take
 * the whole file through read_file, walk it front to back and throw std::runtime_error as soon as
 * the layout departs from the expected one, so a caller gets a complete structure or none. The
 * text readers rest on text_lines, cols and number, the library reader on le_int, le_float and
 * text_at. Names keep their blank padding and deck thicknesses are narrowed to float, so that deck
 * entries can be matched with library blocks by exact comparison.
 */
#include "tests/pipeline/pipeline_files.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace pipeline {

namespace fs = std::filesystem;

namespace {

// Being noreturn, it lets a function that must return a value, such as the keyword search in
// read_deck, end in a call to it.
[[noreturn]] void bad(const fs::path& p, const std::string& what) {
  throw std::runtime_error(p.filename().string() + ": " + what);
}

// Strips blanks alone; a tab counts as text. An all-blank string gives an empty one.
std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string upper(std::string s) {
  // toupper is undefined for negative char values, hence the step through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// Values read free-form from consecutive lines starting at line i: one list,
// which starts on a new line; the rest of its last line is discarded.
std::vector<double> free_values(const std::vector<std::string>& lines, std::size_t& i,
                                std::size_t n, const fs::path& p) {
  // i ends on the line after the last one used. With n = 3 and the lines "1,2" and "3 4" the
  // result is 1, 2, 3 and i has moved by two; with n = 0 no line is consumed.
  std::vector<double> v;
  while (v.size() < n) {
    if (i >= lines.size())
      bad(p, "the file ends inside a list of " + std::to_string(n) + " values");
    std::string l = lines[i++];
    for (char& c : l)
      if (c == ',') c = ' ';
    for (const std::string& t : tokens(l)) {
      // Stops before converting, so text after the nth value need not be numeric.
      if (v.size() == n) break;
      v.push_back(number(t));
    }
  }
  return v;
}

}  // namespace

// Accepts LF and CRLF endings alike. A newline at the end of the file adds no empty line, and a
// last line without one is still kept.
std::vector<std::string> text_lines(const fs::path& p) {
  const std::string s = read_file(p);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t nl = s.find('\n', start);
    std::size_t end = nl == std::string::npos ? s.size() : nl;
    std::string l = s.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    start = nl == std::string::npos ? s.size() : nl + 1;
  }
  return out;
}

// Columns count from 1 and both ends are included, as in a Fortran format. Short lines are padded
// first, so cols("AB", 2, 4) gives "B" and two blanks instead of throwing. from must be at least
// 1.
std::string cols(const std::string& line, int from, int to) {
  std::string s = line;
  if (static_cast<int>(s.size()) < to) s.resize(static_cast<std::size_t>(to), ' ');
  return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

// Reads Fortran spellings that strtod does not know: 1.5D+03 becomes 1.5E+03, and 1.234-101
// becomes 1.234E-101. An empty field is an error, not zero.
double number(const std::string& field) {
  std::string t = trim(field);
  if (t.empty()) throw std::runtime_error("empty numeric field");
  for (char& c : t)
    if (c == 'D' || c == 'd') c = 'E';
  // An exponent written without its letter: a sign after a digit or point.
  for (std::size_t k = 1; k < t.size(); ++k) {
    // The scan begins at the second character so that a leading sign is not taken for an exponent,
    // and a sign already preceded by E is left alone.
    if ((t[k] == '+' || t[k] == '-') && t[k - 1] != 'E' && t[k - 1] != 'e') {
      t.insert(k, 1, 'E');
      break;
    }
  }
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The whole field must be used up; otherwise a value with trailing text would pass as its
  // leading digits.
  if (end == t.c_str() || *end != '\0') throw std::runtime_error("not a number: \"" + field + "\"");
  return v;
}

// ---------------------------------------------------------------------------

std::int32_t le_int(const std::vector<std::uint8_t>& b, std::size_t off) {
  // off counts bytes from 0. The value is put together from single bytes in unsigned arithmetic,
  // so neither host byte order nor alignment matters: 01 02 00 00 gives 513.
  if (off + 4 > b.size()) throw std::runtime_error("integer beyond the end of a record");
  const std::uint32_t u = static_cast<std::uint32_t>(b[off]) |
                          (static_cast<std::uint32_t>(b[off + 1]) << 8) |
                          (static_cast<std::uint32_t>(b[off + 2]) << 16) |
                          (static_cast<std::uint32_t>(b[off + 3]) << 24);
  return static_cast<std::int32_t>(u);
}

// Reinterprets the four bytes as a float without converting the value; the bounds check is the one
// in le_int.
float le_float(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::bit_cast<float>(le_int(b, off));
}

std::string text_at(const std::vector<std::uint8_t>& b, std::size_t off, std::size_t n) {
  if (off + n > b.size()) throw std::runtime_error("text beyond the end of a record");
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(off),
                     b.begin() + static_cast<std::ptrdiff_t>(off + n));
}

// ---------------------------------------------------------------------------

float XslBlock::relcov(int i, int j) const {
  // i and j are group numbers from 1, while rows starts at group ithr: with ithr 5, groups 7 and 6
  // are found at rows[2][1]. Below the threshold nothing is stored and the answer is 0. Neither
  // index may exceed the library's ng.
  if (i < ithr || j < ithr || rows.empty()) return 0.0f;
  return rows[static_cast<std::size_t>(i - ithr)][static_cast<std::size_t>(j - ithr)];
}

const XslBlock* Xsl::find(const std::string& name, float thickness, const std::string& covnam,
                          float cover_thickness) const {
  for (const XslBlock& b : blocks) {
    // Names must match with their padding and the floats bit for value, so pass thicknesses that
    // were rounded to float in the same way. The first match wins, and the pointer stays valid as
    // long as blocks is left unchanged.
    if (b.name == name && b.detsiz[1] == thickness && b.covnam == covnam &&
        b.covthc[1] == cover_thickness)
      return &b;
  }
  return nullptr;
}

Xsl read_xsl(const fs::path& p) {
  const std::string s = read_file(p);
  const std::vector<std::uint8_t> all(s.begin(), s.end());
  Xsl x;
  x.bytes = all.size();
  if (all.size() < 3) bad(p, "shorter than three bytes");
  const std::string ng3 = s.substr(0, 3);
  // Checked before number() is called, which would also accept forms such as 1.5 or 1E2.
  for (char c : ng3)
    if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c))) bad(p, "bytes 1-3 are no (I3)");
  x.ng = static_cast<int>(number(ng3));
  // The record length follows from the group count, so bytes 1-3 have to be read before any record
  // can be located. With ng = 100 it is 404 bytes; with ng = 10 the boundaries need 44 and the
  // minimum of 54 applies.
  x.lrecl = std::max(4 * (x.ng + 1), 54);
  const auto lrecl = static_cast<std::size_t>(x.lrecl);
  // Fetches record n, counted from 1, as a copy; a record cut short by the end of the file is
  // refused.
  auto rec = [&](int n) {
    const std::size_t off = static_cast<std::size_t>(n - 1) * lrecl;
    if (n < 1 || off + lrecl > all.size())
      bad(p, "record " + std::to_string(n) + " beyond the end");
    return std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(off),
                                     all.begin() + static_cast<std::ptrdiff_t>(off + lrecl));
  };
  const std::size_t textlen = std::min<std::size_t>(lrecl, 80);
  x.ngtext = text_at(rec(1), 0, textlen);
  x.description = text_at(rec(2), 0, textlen);
  const auto r3 = rec(3);
  for (int k = 0; k <= x.ng; ++k) x.elib.push_back(le_float(r3, 4 * static_cast<std::size_t>(k)));
  const auto r4 = rec(4);
  x.nblk = le_int(r4, 0);
  x.nxtrec = le_int(r4, 4);
  // Blocks follow one another without a directory, so the start of a block is known once the
  // lengths of those before it have been added up.
  int r = 5;
  for (int b = 0; b < x.nblk; ++b) {
    XslBlock k;
    k.rec = r;
    const auto h = rec(r);
    k.name = text_at(h, 0, 8);
    // The header fields are packed: the two characters of covnam put the next float at offset 18,
    // which is not a multiple of four.
    k.detsiz = {le_float(h, 8), le_float(h, 12)};
    k.covnam = text_at(h, 16, 2);
    k.covthc = {le_float(h, 18), le_float(h, 22)};
    k.anisot = le_float(h, 26);
    k.mat = le_int(h, 30);
    k.mt = le_int(h, 34);
    k.ithr = le_int(h, 38);
    k.icov = le_int(h, 42);
    // Must come before ithr is used for sizes and indexes. ng + 1 is allowed and means a block
    // without any group, for which nv is 0.
    if (k.ithr < 1 || k.ithr > x.ng + 1 || k.icov < 0 || k.icov > 2)
      bad(p, "block at record " + std::to_string(r) + " has ITHR " + std::to_string(k.ithr) +
                 ", ICOV " + std::to_string(k.icov));
    const int nv = x.ng - k.ithr + 1;
    const auto r2 = rec(r + 1);
    // icov decides what the second record holds: cross sections for 0 and 1, the identification of
    // a reference block for 2.
    if (k.icov < 2) {
      k.xs.assign(static_cast<std::size_t>(x.ng), 0.0f);
      // Values are stored from the threshold on, and the groups below it keep the 0 set above.
      // With ithr 41, offset 0 belongs to group 41, which is xs[40].
      for (int g = k.ithr; g <= x.ng; ++g)
        k.xs[static_cast<std::size_t>(g - 1)] =
            le_float(r2, 4 * static_cast<std::size_t>(g - k.ithr));
    } else {
      k.ref_name = text_at(r2, 0, 8);
      k.ref_detsiz = {le_float(r2, 8), le_float(r2, 12)};
      k.ref_covnam = text_at(r2, 16, 2);
      k.ref_covthc = {le_float(r2, 18), le_float(r2, 22)};
      k.ref_mat = le_int(r2, 26);
      k.ref_mt = le_int(r2, 30);
      k.covflag = le_float(r2, 34);
    }
    if (k.icov > 0) {
      // One record per row, of which the first nv floats count; the rest of the record is ignored.
      for (int i = 0; i < nv; ++i) {
        const auto row = rec(r + 2 + i);
        std::vector<float> v;
        for (int j = 0; j < nv; ++j) v.push_back(le_float(row, 4 * static_cast<std::size_t>(j)));
        k.rows.push_back(v);
      }
    }
    // Two records, plus nv rows if there is a matrix: with ng = 100 and ithr = 41, nv is 60 and
    // the block takes 62 records.
    r += 2 + (k.icov == 0 ? 0 : nv);
    x.blocks.push_back(k);
  }
  // A wrong length in any block would shift those after it; comparing the final position with the
  // head's own count catches that.
  if (r != x.nxtrec)
    bad(p, "the blocks end before record " + std::to_string(r) + ", NXTREC is " +
               std::to_string(x.nxtrec));
  return x;
}

// ---------------------------------------------------------------------------

namespace {

// Forward-only reader over the lines of a result file. It holds references, so the lines and the
// path must outlive it. i is the index of the next line and therefore also the 1-based number of
// the line last read, which is what fail() prints.
struct OutCursor {
  const std::vector<std::string>& lines;
  const fs::path& p;
  std::size_t i = 0;

  const std::string& next(const std::string& what) {
    if (i >= lines.size()) bad(p, "the file ends where " + what + " is expected");
    return lines[i++];
  }
  [[noreturn]] void fail(const std::string& what) const {
    bad(p, "line " + std::to_string(i) + ": " + what);
  }
  std::string header(const std::string& tag) {
    const std::string& l = next("the " + tag + " header");
    // cols pads, so a line too short to carry a tag ends in this message and not in a range error.
    if (trim(cols(l, 73, 80)) != tag || cols(l, 73, 73) != " ")
      fail("expected the tag " + tag + " from column 74, found \"" + l + "\"");
    return cols(l, 1, 72);
  }
  int count() {
    const std::string& l = next("a count");
    if (l.size() > 3 && !trim(l.substr(3)).empty()) fail("a count record holds more than (I3)");
    return static_cast<int>(number(l));
  }
  void keyword(const std::string& kw) {
    const std::string& l = next(kw);
    // The second test demands that the keyword start in column 1; as it compares three characters,
    // kw must be three long.
    if (trim(l) != kw || l.substr(0, 3) != kw) fail("expected " + kw + ", found \"" + l + "\"");
  }
  // One list of n values in lines of at most 7 fields of 11 columns.
  std::vector<double> values(std::size_t n) {
    std::vector<double> v;
    while (v.size() < n) {
      const std::string& l = next("values");
      if (l.size() > 77) fail("a value line longer than 7 fields of 11 columns");
      // Cut by column and not at blanks, because neighbouring fields may touch. A list of 16
      // values takes lines of 7, 7 and 2.
      for (std::size_t c = 0; c < l.size(); c += 11) {
        const std::string f = cols(l, static_cast<int>(c) + 1, static_cast<int>(c) + 11);
        if (trim(f).empty()) continue;
        // Unlike in free_values, a surplus value is an error here.
        if (v.size() == n) fail("more values than the list holds");
        v.push_back(number(f));
      }
    }
    return v;
  }
  std::vector<std::vector<long>> kor(int n) {
    std::vector<std::vector<long>> rows;
    // Lower triangle with the diagonal: row r has r values and begins on a new line, since
    // values() starts a fresh line at each call.
    for (int r = 1; r <= n; ++r) {
      std::vector<long> row;
      for (double d : values(static_cast<std::size_t>(r))) row.push_back(static_cast<long>(d));
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> ids(int n) {
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) out.push_back(cols(next("an identification"), 1, 60));
    return out;
  }
  OutSpectrum spectrum(const std::string& tag) {
    OutSpectrum s;
    s.title = header(tag);
    s.n = count();
    keyword("SPE");
    s.phi = values(static_cast<std::size_t>(s.n));
    keyword("STD");
    s.std_percent = values(static_cast<std::size_t>(s.n));
    keyword("KOR");
    s.kor = kor(s.n);
    keyword("END");
    // A spectrum of n groups has n + 1 energy boundaries. They stand between two END records, so
    // both must be consumed.
    s.energies = values(static_cast<std::size_t>(s.n) + 1);
    keyword("END");
    return s;
  }
};

}  // namespace

OutFile read_out(const fs::path& p) {
  const std::vector<std::string> lines = text_lines(p);
  OutCursor c{lines, p};
  OutFile o;
  o.version = c.next("the version record");
  if (o.version.rfind("FLUXAD/PC VERSION 95-1", 0) != 0) c.fail("no version record");

  // The order of the calls from here on is the file format itself; moving one makes the next check
  // fail on the wrong line.
  o.measd.title = c.header("MEAS-D");
  o.measd.n = c.count();
  const auto nd = static_cast<std::size_t>(o.measd.n);
  c.keyword("ACT");
  o.measd.act = c.values(nd);
  c.keyword("STD");
  o.measd.std_percent = c.values(nd);
  c.keyword("KOR");
  o.measd.kor = c.kor(o.measd.n);
  c.keyword("END");
  o.measd.ids = c.ids(o.measd.n);
  c.keyword("END");

  o.normd_det.title = c.header("NORM-D");
  o.normd_det.n = c.count();
  // This block and the next carry no ACT, STD or KOR records; their lists follow the count
  // directly.
  o.normd_det.act = c.values(static_cast<std::size_t>(o.normd_det.n));
  o.normd_det.ids = c.ids(o.normd_det.n);
  c.keyword("END");

  o.output_det.title = c.header("OUTPUT");
  o.output_det.n = c.count();
  o.output_det.act = c.values(static_cast<std::size_t>(o.output_det.n));
  o.output_det.std_percent = c.values(static_cast<std::size_t>(o.output_det.n));
  o.output_det.ids = c.ids(o.output_det.n);
  c.keyword("END");

  o.input = c.spectrum("INPUT");
  o.normd = c.spectrum("NORM-D");
  o.output = c.spectrum("OUTPUT");
  if (c.i != lines.size()) c.fail("records after the OUTPUT spectrum block");
  return o;
}

// ---------------------------------------------------------------------------

std::vector<std::vector<std::uint8_t>> read_seq(const fs::path& p) {
  const std::string s = read_file(p);
  const std::vector<std::uint8_t> b(s.begin(), s.end());
  std::vector<std::vector<std::uint8_t>> recs;
  // After the start byte, data comes in blocks with the same length byte before and after. 81h
  // means 128 bytes with the record going on in the next block; 0 to 128 is the length of a
  // record's last block. A record of 130 bytes is thus 81h, 128 bytes, 81h, 02h, 2 bytes, 02h.
  if (b.empty() || b[0] != 0x4B) bad(p, "does not start with 4Bh");
  std::size_t i = 1;
  std::vector<std::uint8_t> cur;
  bool inside = false;
  for (;;) {
    if (i >= b.size()) bad(p, "ends without 82h");
    const std::uint8_t l = b[i];
    // The end mark counts between records only; within an unfinished record it falls through to
    // the length byte error.
    if (l == 0x82 && !inside) {
      if (i + 1 != b.size()) bad(p, "bytes after the end mark 82h");
      return recs;
    }
    std::size_t n = 0;
    bool more = false;
    if (l == 0x81) {
      n = 128;
      more = true;
    } else if (l <= 128) {
      n = l;
    } else {
      bad(p, "length byte " + std::to_string(l) + " at offset " + std::to_string(i));
    }
    // Covers the closing length byte too, so the copy and the comparison below stay within the
    // file.
    if (i + 1 + n + 1 > b.size()) bad(p, "a block runs past the end of the file");
    cur.insert(cur.end(), b.begin() + static_cast<std::ptrdiff_t>(i + 1),
               b.begin() + static_cast<std::ptrdiff_t>(i + 1 + n));
    if (b[i + 1 + n] != l) bad(p, "closing length byte differs at offset " + std::to_string(i));
    i += n + 2;
    inside = more;
    if (!more) {
      recs.push_back(cur);
      cur.clear();
    }
  }
}

// ---------------------------------------------------------------------------

std::vector<double> Deck::group_flux() const {
  std::vector<double> g;
  for (int k = 0; k < ng; ++k) {
    const double lo = enlim[static_cast<std::size_t>(k)],
                 hi = enlim[static_cast<std::size_t>(k) + 1];
    const double v = flux[static_cast<std::size_t>(k)];
    // Turns densities into group totals: a DFIDE value of 2 between 1 and 3 gives 2 * 2 = 4, a
    // DFIDU value of 2 gives 2 * ln 3 = 2.197. Values under another keyword are taken as totals
    // already.
    if (flux_keyword == "DFIDE") {
      g.push_back(v * (hi - lo));
    } else if (flux_keyword == "DFIDU") {
      g.push_back(v * std::log(hi / lo));
    } else {
      g.push_back(v);
    }
  }
  return g;
}

Deck read_deck(const fs::path& p) {
  const std::vector<std::string> lines = text_lines(p);
  Deck d;
  if (lines.size() < 2) bad(p, "no size record");
  d.title = lines[0];
  std::size_t i = 1;
  // The size record is the second line; afterwards i stands on the first detector line and only
  // moves forward.
  const std::vector<double> size = free_values(lines, i, 2, p);
  d.nd = static_cast<int>(size[0]);
  d.ng = static_cast<int>(size[1]);
  auto significant = [](const std::string& l) {
    const std::string t = trim(l);
    return !t.empty() && t[0] != '*';
  };
  // Detector section: up to the first record whose first token is exactly
  // STD, MIX, REL or ENLIM.
  for (; i < lines.size(); ++i) {
    if (!significant(lines[i])) continue;
    std::string l = upper(lines[i]);
    for (char& c : l)
      if (c == ',' || c == '\'') c = ' ';
    const std::vector<std::string> t = tokens(l);
    // i stays on this record, because it may be the ENLIM that find_keyword looks for next.
    if (t[0] == "STD" || t[0] == "MIX" || t[0] == "REL" || t[0] == "ENLIM") break;
    if (t[0][0] == '<' || t[0][0] == '>') continue;
    DeckDetector det;
    // Cut or padded to eight characters, the width at which read_xsl takes names from the library.
    det.name = t[0].substr(0, 8);
    det.name.resize(8, ' ');
    // The number test has to precede the length test, or a short activity such as 2 would pass for
    // a cover name. After the name, the tokens 2.5 =0.01 CD 0.5 give activity 2.5, thickness 0.01
    // and cover CD of thickness 0.5.
    for (std::size_t k = 1; k < t.size(); ++k) {
      const char c = t[k][0];
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+') {
        det.activity = number(t[k]);
      } else if (c == '=') {
        det.thickness = static_cast<float>(number(t[k].substr(1)));
      } else if (t[k].size() <= 2 && k + 1 < t.size()) {
        det.covnam = t[k];
        det.covnam.resize(2, ' ');
        det.cover = static_cast<float>(number(t[++k]));
      } else {
        bad(p, "detector token the pipeline decks do not use: " + t[k]);
      }
    }
    d.detectors.push_back(det);
  }
  // Searches from i onward and leaves i on the line after the keyword, where its list starts.
  // Matching by prefix lets further text follow the keyword. Since the search does not go back,
  // ENLIM must precede the flux.
  auto find_keyword = [&](const std::vector<std::string>& kws) -> std::string {
    for (; i < lines.size(); ++i) {
      if (!significant(lines[i])) continue;
      const std::string k = upper(trim(lines[i]));
      for (const std::string& kw : kws)
        if (k.rfind(kw, 0) == 0) {
          ++i;
          return kw;
        }
    }
    bad(p, "keyword " + kws.front() + " not found");
  };
  find_keyword({"ENLIM"});
  for (double e : free_values(lines, i, static_cast<std::size_t>(d.ng) + 1, p))
    d.enlim.push_back(static_cast<float>(e));
  d.flux_keyword = find_keyword({"DFIDE", "DFIDU", "FIGRP"});
  d.flux = free_values(lines, i, static_cast<std::size_t>(d.ng), p);
  // This section is optional: without a WSP in columns 1-3 after the fluxes, wsp is left as it was
  // and no error is raised.
  for (; i < lines.size(); ++i) {
    const std::string k = upper(cols(lines[i], 1, 3));
    if (k == "WSP") {
      i += 2;  // the keyword and the spectrum title
      d.wsp = free_values(lines, i, 640, p);
      break;
    }
  }
  return d;
}

}  // namespace pipeline
