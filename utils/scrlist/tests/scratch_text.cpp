/*
 * Builds a binary scratch file from its text form. The text is first split into a flat list of
 * words, and a single loop then reads a keyword, takes that record's values from the same list and
 * writes one encoded record, so file order is text order. A cut to a given length comes last, once
 * the unit is closed. Malformed text throws std::runtime_error.
 */
#include "utils/scrlist/tests/scratch_text.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/scratch_records.h"
#include "testsupport/text_inputs.h"

namespace scrlist_test {

namespace fs = std::filesystem;
namespace scratch = common::scratch;

namespace {

// Lists without a count (SC1GROUP, REALS, RAW) end at the next word found here. A keyword handled
// in build_scratch but left out here would be taken as a value of the list before it.
bool is_keyword(const std::string& w) {
  static const char* const kWords[] = {"SC1HEAD", "SC1GROUP", "SC2SECT", "SC4REQ",  "SC4SIZE",
                                       "REALS",   "RAMP",     "RAW",     "TRUNCATE"};
  for (const char* k : kWords) {
    if (w == k) return true;
  }
  return false;
}

class Words {
 public:
  explicit Words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
      // The cut falls at '#' even inside a word: "12#3" leaves "12".
      const std::size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
      std::istringstream ls(line);
      std::string w;
      while (ls >> w) w_.push_back(w);
    }
  }
  bool done() const { return pos_ >= w_.size(); }
  bool at_value() const { return !done() && !is_keyword(w_[pos_]); }
  std::string next() {
    if (done()) throw std::runtime_error("scratch text ends too early");
    return w_[pos_++];
  }
  float real() {
    return number<float>("a number", [](const char* s, char** e) { return std::strtof(s, e); });
  }
  double real64() {
    return number<double>("a number", [](const char* s, char** e) { return std::strtod(s, e); });
  }
  // Base 0 accepts prefixed forms: 0x1F is 31, but 010 is octal and gives 8.
  std::int32_t integer() {
    return static_cast<std::int32_t>(
        number<long>("an integer", [](const char* s, char** e) { return std::strtol(s, e, 0); }));
  }
  // Pads or cuts to exactly width characters: "AU197G" at width 8 gains two blanks. The word is
  // taken even if it spells a keyword.
  std::string text(std::size_t width) {
    std::string s = next();
    if (s == "--") s.clear();
    s.resize(width, ' ');
    return s;
  }

 private:
  // The next word converted whole by convert (a strtof-like function).
  template <class T, class Convert>
  T number(const char* what, Convert convert) {
    const std::string w = next();
    char* end = nullptr;
    const T v = convert(w.c_str(), &end);
    // The first test catches a word with no number at its start, the second one with leftovers,
    // such as "12x".
    if (end == w.c_str() || *end != '\0') {
      throw std::runtime_error(std::string(what) + " expected: " + w);
    }
    return v;
  }

  std::vector<std::string> w_;
  std::size_t pos_ = 0;
};

}  // namespace

void build_scratch(std::string_view text, const fs::path& file) {
  Words w(text);
  // Negative means no cut, since 0 is a valid length that empties the file.
  long truncate_to = -1;
  testsupport::with_units(file.parent_path(), [&](io::Units& units) {
    units.open_seq(1, file.string(), io::Status::New);
    io::SeqUnit& f = units.seq(1);
    while (!w.done()) {
      const std::string k = w.next();
      if (k == "SC1HEAD") {
        scratch::SC1HEAD h;
        h.NAME = w.text(8);
        h.MAT = w.integer();
        h.MT = w.integer();
        // Elements of a braced list are evaluated left to right, so the two sizes are read in text
        // order; function arguments would not guarantee that.
        h.DETSIZ = {w.real(), w.real()};
        h.COVNAM = w.text(2);
        h.COVTHC = {w.real(), w.real()};
        h.ANISOT = w.real();
        h.JFIRST = w.integer();
        f.write(scratch::encode(h));
      } else if (k == "SC1GROUP") {
        const std::int32_t ithr = w.integer();
        std::vector<float> v;
        while (w.at_value()) v.push_back(w.real());
        f.write(scratch::encode_sc1group(ithr, v));
      } else if (k == "SC2SECT") {
        scratch::SC2SECT s;
        s.IREC = w.integer();
        s.MAT = w.integer();
        s.MF = w.integer();
        s.MT = w.integer();
        f.write(scratch::encode(s));
      } else if (k == "SC4REQ") {
        scratch::SC4REQ r;
        r.IREQ = w.integer();
        r.NAME = w.text(8);
        r.DETSIZ = {w.real(), w.real()};
        r.COVNAM = w.text(2);
        r.COVTHC = {w.real(), w.real()};
        r.ANISOT = w.real();
        f.write(scratch::encode(r));
      } else if (k == "SC4SIZE") {
        scratch::SC4SIZE s;
        s.N = w.integer();
        s.NCOL = w.integer();
        f.write(scratch::encode(s));
      } else if (k == "REALS") {
        std::vector<float> v;
        while (w.at_value()) v.push_back(w.real());
        f.write(scratch::encode_reals(v));
      } else if (k == "RAMP") {
        const std::int32_t n = w.integer();
        const double first = w.real64();
        const double step = w.real64();
        std::vector<float> v;
        // Each value is computed from first, not from its predecessor, so rounding does not build
        // up: RAMP 3 1 0.5 gives 1, 1.5, 2.
        for (std::int32_t i = 0; i < n; ++i) v.push_back(static_cast<float>(first + step * i));
        f.write(scratch::encode_reals(v));
      } else if (k == "RAW") {
        std::vector<std::uint8_t> b;
        while (w.at_value()) b.push_back(static_cast<std::uint8_t>(w.integer()));
        f.write(b);
      } else if (k == "TRUNCATE") {
        // Only noted here, as later records may still be written; a repeated TRUNCATE replaces the
        // earlier length.
        truncate_to = w.integer();
      } else {
        // A surplus value after a record of fixed fields also ends here, such as a fifth number
        // after SC2SECT.
        throw std::runtime_error("scratch text: a record keyword expected: " + k);
      }
    }
    units.close(1, true);
  });
  // Must follow the close above, so that no later write changes the length. A length beyond the
  // file's end extends it with zeros.
  if (truncate_to >= 0) fs::resize_file(file, static_cast<std::uintmax_t>(truncate_to));
}

void build_scratch_files(const fs::path& dir, const fs::path& workdir) {
  testsupport::build_from_texts(dir, workdir, build_scratch);
}

}  // namespace scrlist_test
