/*
 * Turns the bytes into a list of 80-column lines first, then walks that list once from front to
 * back with the cursor pos_. Control runs from read() to material() to section(), and each of them
 * pulls its lines through take() and checks them with the want_ functions. Departures are added to
 * the caller's problem list and the walk goes on with the values found. It gives up early only
 * when a due line is absent or a section has NP below 1. The expected sequence number ns_ is
 * shared by material() and section(), so lines have to be checked in file order.
 */
#include "utils/plotin/tests/endf_reader.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace plotin_test {

namespace {

// After split() the text has exactly 80 characters, which the fixed-column substr calls rely on.
// The four numbers hold -999 where their columns are no integer; -999 differs from the -1 that
// marks TEND, so an unreadable MAT cannot end the file.
struct Line {
  std::string text;  // 80 columns
  int no = 0;        // line number from 1
  int MAT = 0, MF = 0, MT = 0, NS = 0;
};

// An empty view counts as blank too.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// An integer right-aligned in its field (a blank field is no integer).
std::optional<int> int_field(std::string_view f) {
  // Only leading blanks are dropped. A blank after the digits fails the digit test below, so "
  // 12" gives 12 while "12  " gives no integer, which is how a number shifted to the left is
  // noticed.
  const std::size_t a = f.find_first_not_of(' ');
  if (a == std::string_view::npos) return std::nullopt;
  std::string_view t = f.substr(a);
  if (t.empty()) return std::nullopt;
  std::size_t i = t[0] == '-' ? 1 : 0;
  // A minus sign with no digit after it is no integer.
  if (i == t.size()) return std::nullopt;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
  }
  return std::atoi(std::string(t).c_str());
}

// A real as (1P,E11.4) writes it: [-]d.ddddE+dd right-aligned in 11 columns.
std::optional<double> real_field(std::string_view f) {
  const std::size_t a = f.find_first_not_of(' ');
  if (a == std::string_view::npos) return std::nullopt;
  const std::string t(f.substr(a));
  const std::string_view m = t[0] == '-' ? std::string_view(t).substr(1) : std::string_view(t);
  // The unsigned part has to fill 10 characters, as "2.6000E+04" does. A value with fewer
  // decimals, a plus sign in front or trailing blanks fails here or in the character test below,
  // even though strtod would accept some of these.
  if (m.size() != 10) return std::nullopt;
  const auto digit = [&m](std::size_t k) { return std::isdigit(static_cast<unsigned char>(m[k])); };
  if (!digit(0) || m[1] != '.' || !digit(2) || !digit(3) || !digit(4) || !digit(5) || m[6] != 'E' ||
      (m[7] != '+' && m[7] != '-') || !digit(8) || !digit(9)) {
    return std::nullopt;
  }
  return std::strtod(t.c_str(), nullptr);
}

// Holds a reference to the caller's problem list, so that list has to outlive the reader. The
// constructor splits the bytes, which leaves only read() to be called.
class Reader {
 public:
  Reader(const std::string& bytes, std::vector<std::string>& problems, bool partial)
      : problems_(problems), partial_(partial) {
    split(bytes);
  }

  NdfFile read();

 private:
  void problem(const Line& l, const std::string& what) {
    problems_.push_back("line " + std::to_string(l.no) + ": " + what);
  }
  void problem_at_end(const std::string& what) { problems_.push_back("at the end: " + what); }

  void split(const std::string& bytes);
  bool more() const { return pos_ < lines_.size(); }
  // Needs more() to be true; there is no bounds check here.
  const Line& peek() const { return lines_[pos_]; }
  // Hands out the next line and moves the cursor past it. At the end of the file it records what
  // was due and returns null, whatever partial_ says, so a file cut inside a material is reported
  // even when a missing TEND line is allowed.
  const Line* take(const char* what) {
    if (!more()) {
      problem_at_end(std::string("the file ends where ") + what + " is due");
      return nullptr;
    }
    return &lines_[pos_++];
  }
  // Fields are counted from 1 and are 11 columns wide: field 5 starts at offset 44, which is
  // column 45. The view points into the line's own text.
  std::string_view field(const Line& l, int k) const {
    return std::string_view(l.text).substr(static_cast<std::size_t>(11 * (k - 1)), 11);
  }
  // Without an expected value any integer will do. A wrong value is reported but still returned,
  // so the walk follows what the file says; an unreadable one becomes 0, which for NP leads to the
  // "below 1" stop in section().
  int want_int(const Line& l, int k, std::optional<int> expected, const char* name) {
    const auto v = int_field(field(l, k));
    if (!v) {
      problem(l, std::string(name) + " (field " + std::to_string(k) + ") is not an integer");
      return 0;
    }
    if (expected && *v != *expected) {
      problem(l, std::string(name) + " is " + std::to_string(*v) + ", expected " +
                     std::to_string(*expected));
    }
    return *v;
  }
  double want_real(const Line& l, int k, std::optional<double> expected, const char* name) {
    const auto v = real_field(field(l, k));
    if (!v) {
      problem(l, std::string(name) + " (field " + std::to_string(k) + ") is not an E11.4 real");
      return 0.0;
    }
    // Exact comparison works because both sides have few digits: a ZA repeated in a section head
    // is the same printed text as in the material head and so converts to the same double.
    if (expected && *v != *expected) problem(l, std::string(name) + " differs from its value");
    return *v;
  }
  // The bounds are columns counted from 1, both included: 23 to 66 checks 44 characters from
  // offset 22.
  void want_blank(const Line& l, int from, int to, const char* what) {
    if (!blank(std::string_view(l.text).substr(static_cast<std::size_t>(from - 1),
                                               static_cast<std::size_t>(to - from + 1)))) {
      problem(l, std::string("columns ") + std::to_string(from) + "-" + std::to_string(to) +
                     " of " + what + " are not blank");
    }
  }
  // The identification fields and the running sequence number.
  bool want_ids(const Line* l, int mat, int mf, int mt, const char* what) {
    if (l == nullptr) return false;
    if (l->MAT != mat || l->MF != mf || l->MT != mt) {
      problem(*l, std::string(what) + ": MAT/MF/MT " + std::to_string(l->MAT) + "/" +
                      std::to_string(l->MF) + "/" + std::to_string(l->MT) + ", expected " +
                      std::to_string(mat) + "/" + std::to_string(mf) + "/" + std::to_string(mt));
    }
    if (l->NS != ns_) {
      problem(*l, std::string(what) + ": NS " + std::to_string(l->NS) + ", expected " +
                      std::to_string(ns_));
    }
    // Counts on from the expected number, not from the one read, so a single mistyped NS gives one
    // message and does not upset the lines after it.
    ++ns_;
    return true;
  }

  bool material(Material& m);
  bool section(const Material& m, Section& s);

  // Filled by split() and not changed afterwards, so the pointers and references given out by
  // take() and peek() stay valid during the walk.
  std::vector<Line> lines_;
  std::size_t pos_ = 0;
  std::vector<std::string>& problems_;
  // Silences only the message about the missing TEND line in read().
  bool partial_;
  int ns_ = 0;
};

// Each line is reported and then repaired as far as possible, so that one bad line end or width
// does not stop the later checks. Bytes that end in a line feed produce no extra empty line.
void Reader::split(const std::string& bytes) {
  std::size_t start = 0;
  int no = 0;
  while (start < bytes.size()) {
    ++no;
    const std::size_t lf = bytes.find('\n', start);
    Line l;
    l.no = no;
    if (lf == std::string::npos) {
      problems_.push_back("line " + std::to_string(no) + ": no line end at the end of the file");
      l.text = bytes.substr(start);
      start = bytes.size();
    } else {
      l.text = bytes.substr(start, lf - start);
      start = lf + 1;
      if (l.text.empty() || l.text.back() != '\r') {
        problem(l, "ended by LF alone, not CR LF");
      } else {
        l.text.pop_back();
      }
    }
    if (l.text.size() != 80) {
      problem(l, "has " + std::to_string(l.text.size()) + " columns, not 80");
      // Pads a short line with blanks and cuts a long one, so that the column accesses below and
      // in the walk stay in range.
      l.text.resize(80, ' ');
    }
    // The CR of a proper line end is already removed, so one found here stands inside the line or
    // before a lone LF.
    if (l.text.find_first_of("\r\f\t") != std::string::npos)
      problem(l, "holds a control character");
    const std::string_view t(l.text);
    const auto mat = int_field(t.substr(66, 4));
    const auto mf = int_field(t.substr(70, 2));
    const auto mt = int_field(t.substr(72, 3));
    const auto ns = int_field(t.substr(75, 5));
    if (!mat || !mf || !mt || !ns) problem(l, "MAT, MF, MT or NS is not an integer in its columns");
    l.MAT = mat.value_or(-999);
    l.MF = mf.value_or(-999);
    l.MT = mt.value_or(-999);
    l.NS = ns.value_or(-999);
    lines_.push_back(l);
  }
}

// Reads one section together with its SEND and FEND lines. The MT of the head is taken as given
// and then demanded of the lines up to SEND; whether it is the right one is settled later against
// the directory.
bool Reader::section(const Material& m, Section& s) {
  const Line* head = take("a section head");
  if (head == nullptr) return false;
  s.MT = head->MT;
  want_ids(head, m.MAT, 3, s.MT, "MF=3 head");
  s.ZA = want_real(*head, 1, m.ZA, "section ZA");
  s.AWR = want_real(*head, 2, m.AWR, "section AWR");
  for (int k = 3; k <= 6; ++k) want_int(*head, k, 1, "head field");

  const Line* ctl = take("the control line");
  if (!want_ids(ctl, m.MAT, 3, s.MT, "control line")) return false;
  want_blank(*ctl, 1, 44, "the control line");
  s.NR = want_int(*ctl, 5, 1, "NR");
  s.NP = want_int(*ctl, 6, std::nullopt, "NP");

  const Line* itp = take("the interpolation line");
  if (!want_ids(itp, m.MAT, 3, s.MT, "interpolation line")) return false;
  // With one interpolation range, that range has to end at the last point, so NBT is compared with
  // the NP just read.
  s.NBT = want_int(*itp, 1, s.NP, "NBT");
  s.INT = want_int(*itp, 2, 1, "INT");
  want_blank(*itp, 23, 66, "the interpolation line");

  if (s.NP < 1) {
    problem(*ctl, "NP below 1");
    return false;
  }
  // Three points go on a line, rounded up: NP = 61 gives 21 lines, and the last holds 61 - 60 = 1
  // point, so its columns 23 to 66 must be blank.
  const int nlines = (s.NP + 2) / 3;
  for (int k = 0; k < nlines; ++k) {
    const Line* d = take("a data line");
    if (!want_ids(d, m.MAT, 3, s.MT, "data line")) return false;
    const int npts = k + 1 < nlines ? 3 : s.NP - 3 * (nlines - 1);
    for (int p = 0; p < npts; ++p) {
      Point pt;
      pt.e = want_real(*d, 2 * p + 1, std::nullopt, "energy");
      pt.y = want_real(*d, 2 * p + 2, std::nullopt, "value");
      s.points.push_back(pt);
    }
    if (npts < 3) want_blank(*d, 22 * npts + 1, 66, "the last data line");
  }
  // SEND and FEND are not counted, to match NC in the directory: NP = 641 gives 3 + 214 = 217.
  s.lines = 3 + nlines;
  for (std::size_t i = 1; i < s.points.size(); ++i) {
    // Equal energies are reported as well. The values have five printed digits, so two boundaries
    // that differ only beyond those print alike and fail here.
    if (!(s.points[i].e > s.points[i - 1].e)) {
      problems_.push_back("MAT " + std::to_string(m.MAT) + " MT " + std::to_string(s.MT) +
                          ": energies not ascending at point " + std::to_string(i + 1));
    }
  }
  if (!s.points.empty() && s.points.back().y != 0.0) {
    problems_.push_back("MAT " + std::to_string(m.MAT) + " MT " + std::to_string(s.MT) +
                        ": the closing point is not 0.0");
  }

  const Line* send = take("the SEND line");
  if (!want_ids(send, m.MAT, 3, 0, "SEND")) return false;
  want_blank(*send, 1, 66, "SEND");
  const Line* fend = take("the FEND line");
  if (!want_ids(fend, m.MAT, 0, 0, "FEND")) return false;
  want_blank(*fend, 1, 66, "FEND");
  return true;
}

bool Reader::material(Material& m) {
  // Cannot be null, because read() calls this function only while a line is left.
  const Line* l1 = take("MT=451 line 1");
  m.MAT = l1->MAT;
  // The numbering starts again at 1 in each material and then runs through its sections up to
  // MEND.
  ns_ = 1;
  if (m.MAT <= 0) problem(*l1, "a material number of 0 or less");
  want_ids(l1, m.MAT, 1, 451, "MT=451 line 1");
  m.ZA = want_real(*l1, 1, std::nullopt, "ZA");
  m.AWR = want_real(*l1, 2, std::nullopt, "AWR");
  for (int k = 3; k <= 6; ++k) want_int(*l1, k, 0, "LRP/LFI/NLIB/NMOD");

  const Line* l2 = take("MT=451 line 2");
  if (!want_ids(l2, m.MAT, 1, 451, "MT=451 line 2")) return false;
  want_real(*l2, 1, 0.0, "ELIS");
  want_real(*l2, 2, 0.0, "STA");
  for (int k = 3; k <= 5; ++k) want_int(*l2, k, 0, "LIS/LISO");
  want_int(*l2, 6, 6, "NFOR");

  const Line* l3 = take("MT=451 line 3");
  if (!want_ids(l3, m.MAT, 1, 451, "MT=451 line 3")) return false;
  want_real(*l3, 1, 1.0, "AWI");
  want_real(*l3, 2, 0.0, "EMAX");
  want_int(*l3, 3, 0, "LREL");
  want_int(*l3, 4, 0, "field 4");
  want_int(*l3, 5, 10, "NSUB");
  want_int(*l3, 6, 3, "NVER");

  const Line* l4 = take("MT=451 line 4");
  if (!want_ids(l4, m.MAT, 1, 451, "MT=451 line 4")) return false;
  want_real(*l4, 1, 0.0, "TEMP");
  want_real(*l4, 2, 0.0, "field 2");
  want_int(*l4, 3, 0, "LDRV");
  want_int(*l4, 4, 0, "field 4");
  want_int(*l4, 5, 1, "NWD");
  want_int(*l4, 6, 2, "NXC");

  const Line* l5 = take("MT=451 line 5");
  if (!want_ids(l5, m.MAT, 1, 451, "MT=451 line 5")) return false;
  // The symbol and the text are kept as they stand, blanks included; only the gaps around them are
  // checked.
  m.ZSYMAM = l5->text.substr(0, 11);
  want_blank(*l5, 12, 22, "the text line");
  m.text = l5->text.substr(22, 40);
  want_blank(*l5, 63, 66, "the text line");

  const Line* l6 = take("MT=451 line 6");
  if (!want_ids(l6, m.MAT, 1, 451, "MT=451 line 6")) return false;
  want_blank(*l6, 1, 22, "the MT=451 directory entry");
  want_int(*l6, 3, 1, "MF of the MT=451 entry");
  want_int(*l6, 4, 451, "MT of the MT=451 entry");
  want_int(*l6, 5, 1, "NC of the MT=451 entry");
  want_int(*l6, 6, 1, "MOD of the MT=451 entry");

  while (more() && peek().MAT == m.MAT && peek().MF == 1 && peek().MT == 451) {
    const Line* d = take("a directory line");
    want_ids(d, m.MAT, 1, 451, "directory line");
    want_blank(*d, 1, 22, "a directory line");
    DirEntry e;
    e.MF = want_int(*d, 3, 3, "MF of a directory line");
    e.MT = want_int(*d, 4, std::nullopt, "MT of a directory line");
    e.NC = want_int(*d, 5, std::nullopt, "NC");
    e.MOD = want_int(*d, 6, 1, "MOD");
    m.directory.push_back(e);
  }
  const Line* send = take("the SEND line of MF=1");
  if (!want_ids(send, m.MAT, 1, 0, "SEND of MF=1")) return false;
  want_blank(*send, 1, 66, "SEND");
  const Line* fend = take("the FEND line of MF=1");
  if (!want_ids(fend, m.MAT, 0, 0, "FEND of MF=1")) return false;
  want_blank(*fend, 1, 66, "FEND");

  // Each section brings its own FEND line, so the line seen here is either the next head or the
  // MEND line, whose MAT is 0.
  while (more() && peek().MAT == m.MAT && peek().MF == 3) {
    Section s;
    if (!section(m, s)) return false;
    m.sections.push_back(s);
  }
  const Line* mend = take("the MEND line");
  if (!want_ids(mend, 0, 0, 0, "MEND")) return false;
  want_blank(*mend, 1, 66, "MEND");

  if (m.sections.empty()) problems_.push_back("MAT " + std::to_string(m.MAT) + ": no section");
  // Entries are paired by position, which needs equal counts. Order matters too, and two sections
  // with the same MT are told apart by their place alone.
  if (m.directory.size() != m.sections.size()) {
    problems_.push_back("MAT " + std::to_string(m.MAT) + ": the directory lists " +
                        std::to_string(m.directory.size()) + " sections, the material has " +
                        std::to_string(m.sections.size()));
  } else {
    for (std::size_t i = 0; i < m.sections.size(); ++i) {
      if (m.directory[i].MT != m.sections[i].MT || m.directory[i].NC != m.sections[i].lines) {
        problems_.push_back("MAT " + std::to_string(m.MAT) + ": directory line " +
                            std::to_string(i + 1) + " (MT " + std::to_string(m.directory[i].MT) +
                            ", NC " + std::to_string(m.directory[i].NC) +
                            ") does not match section MT " + std::to_string(m.sections[i].MT) +
                            " of " + std::to_string(m.sections[i].lines) + " lines");
      }
    }
  }
  return true;
}

// A material that breaks off is not added to the result, so the list holds only those read through
// to their MEND line.
NdfFile Reader::read() {
  NdfFile f;
  if (!more()) {
    problem_at_end("the file is empty");
    return f;
  }
  const Line& tpid = lines_[pos_++];
  f.tpid = tpid.text.substr(0, 66);
  if (tpid.MAT != 0 || tpid.MF != 0 || tpid.MT != 0 || tpid.NS != 0) {
    problem(tpid, "the TPID line does not carry MAT, MF, MT and NS 0");
  }
  while (more()) {
    const Line& l = peek();
    // Tested before material() is called, which would otherwise take the TEND line for the head of
    // a material. TEND carries NS 0 and stands outside the running numbers.
    if (l.MAT == -1) {
      ++pos_;
      if (l.MF != 0 || l.MT != 0 || l.NS != 0) problem(l, "TEND with MF, MT or NS not 0");
      if (!blank(std::string_view(l.text).substr(0, 66))) problem(l, "TEND not blank in 1-66");
      f.tend = true;
      if (more()) problem(peek(), "a line after TEND");
      return f;
    }
    Material m;
    if (!material(m)) return f;
    f.materials.push_back(m);
  }
  // Reached when the lines run out right after the TPID line or a MEND line, the two places where
  // a partial file may end.
  if (!partial_) problem_at_end("no TEND line");
  return f;
}

}  // namespace

// Problems are appended without clearing the list, so a caller that uses it again has to empty it
// first.
NdfFile read_ndf(const std::string& bytes, std::vector<std::string>& problems, bool allow_partial) {
  Reader r(bytes, problems, allow_partial);
  return r.read();
}

}  // namespace plotin_test
