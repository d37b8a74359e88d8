/*
 * Compiles the keyword text of a library into its binary file and can then damage that file on
 * purpose. The text is first cut into words with line numbers, and a forward-only parser hands
 * them out, so each keyword handler must take exactly its own values. The order is fixed: head
 * fields, blocks, HEAD4 through the still open library, then byte-level changes on the closed
 * file. Text that breaks the form ends in an exception, which can leave a partly written file
 * behind.
 */
#include "testsupport/xsl_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/xsl.h"
#include "testsupport/text_inputs.h"

namespace testsupport {

namespace fs = std::filesystem;
namespace xsl = common::xsl;

namespace {

struct Token {
  std::string text;
  std::string rest;  // the rest of the line after this token (for TITLE)
  int line = 0;
};

// The comment is cut before the words are split, so a '#' ends a TITLE too. Line numbers count
// from 1 and include blank lines, so that messages match the text.
std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> out;
  std::istringstream in{std::string(text)};
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // getline removes only the LF; a CR left in place would become part of the last word and spoil
    // its number or keyword.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i >= line.size()) break;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      Token t;
      t.text = line.substr(i, j - i);
      // Exactly one separator after the word is skipped, so further blanks stay in a title: TITLE
      // followed by two blanks and ABC gives a rest of one blank and ABC. The test fails only when
      // the word ends the line.
      t.rest = j + 1 <= line.size() ? line.substr(std::min(j + 1, line.size())) : std::string();
      t.line = n;
      out.push_back(t);
      if (t.text == "TITLE") break;  // the title is the rest of the line
      i = j;
    }
  }
  return out;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> t) : t_(std::move(t)) {}
  bool done() const { return pos_ >= t_.size(); }
  // Needs a word to be left: call it only when done() is false. peek_is makes that test itself and
  // is false at the end.
  const Token& peek() const { return t_[pos_]; }
  bool peek_is(std::string_view w) const { return !done() && t_[pos_].text == w; }
  Token next() {
    if (done()) throw std::runtime_error("library text ends too early");
    return t_[pos_++];
  }
  [[noreturn]] void bad(const Token& t, const std::string& what) const {
    throw std::runtime_error("library text line " + std::to_string(t.line) + ": " + what + " at '" +
                             t.text + "'");
  }
  float real() {
    Token t = next();
    char* end = nullptr;
    const float v = std::strtof(t.text.c_str(), &end);
    // The whole word must be a number: "abc" leaves end at its start, "1.5x" leaves it at the x,
    // and both are refused.
    if (end == t.text.c_str() || *end != '\0') bad(t, "a number expected");
    return v;
  }
  int integer() {
    Token t = next();
    char* end = nullptr;
    const long v = std::strtol(t.text.c_str(), &end, 10);
    if (end == t.text.c_str() || *end != '\0') bad(t, "an integer expected");
    return static_cast<int>(v);
  }
  std::string text(std::size_t width) {
    Token t = next();
    // "--" writes a blank field, since an empty word cannot be typed. The result has exactly width
    // characters: shorter names are padded, longer ones cut.
    std::string s = t.text == "--" ? std::string() : t.text;
    s.resize(width, ' ');
    return s;
  }

 private:
  std::vector<Token> t_;
  std::size_t pos_ = 0;
};

// The fields that a block head and the head of a referred reaction share.
// False when key is none of them.
template <class Head>
bool shared_field(Parser& p, const std::string& key, Head& h) {
  if (key == "DETSIZ") {
    // Values in braces are evaluated from left to right, so the first word becomes the first
    // component; the arguments of an ordinary call would not promise that.
    h.detsiz = {p.real(), p.real()};
  } else if (key == "COVNAM") {
    h.covnam = p.text(2);
  } else if (key == "COVTHC") {
    h.covthc = {p.real(), p.real()};
  } else if (key == "MAT") {
    h.mat = p.integer();
  } else if (key == "MT") {
    h.mt = p.integer();
  } else {
    return false;
  }
  return true;
}

}  // namespace

void build_xsl(std::string_view text, const fs::path& xsl_path) {
  Parser p(tokenize(text));
  int ng = -1;
  std::string title;
  std::vector<float> elib;

  // Head: NG, TITLE, ELIB in any order before the first block.
  while (!p.done() && !p.peek_is("BLOCK") && !p.peek_is("HEAD4") && !p.peek_is("NGTEXT") &&
         !p.peek_is("TRUNCATE")) {
    Token k = p.next();
    if (k.text == "NG") {
      ng = p.integer();
    } else if (k.text == "TITLE") {
      title = k.rest;
    } else if (k.text == "ELIB") {
      // NG fixes how many values follow: NG 5 makes ELIB take 6 words, the bounds of 5 groups.
      if (ng < 0) p.bad(k, "NG must come before ELIB");
      for (int i = 0; i <= ng; ++i) elib.push_back(p.real());
    } else {
      p.bad(k, "NG, TITLE, ELIB or BLOCK expected");
    }
  }
  if (ng < 0) throw std::runtime_error("library text without NG");
  // Without ELIB the grid is all zeros; values beyond NG + 1 from a repeated ELIB are dropped.
  elib.resize(static_cast<std::size_t>(ng + 1), 0.0f);

  with_units(xsl_path.parent_path(), [&](io::Units& units) {
    std::error_code ec;
    // A file left by an earlier build goes first; with the error code, a missing one raises no
    // exception.
    fs::remove(xsl_path, ec);
    xsl::XslFile lib = xsl::XslFile::open_writer(units, 4, xsl_path.string(), ng);
    lib.write_new_library(title, elib);

    while (p.peek_is("BLOCK")) {
      p.next();
      xsl::BlockHead h;
      h.name = p.text(8);
      bool kind_given = false, ithr_given = false;
      xsl::RefHead ref;
      bool have_ref = false;
      std::vector<float> xs, rows;
      while (!p.done() && !p.peek_is("BLOCK") && !p.peek_is("HEAD4") && !p.peek_is("NGTEXT") &&
             !p.peek_is("TRUNCATE")) {
        Token k = p.next();
        // The number of groups from ITHR to NG, worked out anew for each keyword because ITHR may
        // just have been read. NG 5 with ITHR 3 gives 3; ITHR 6 gives 0, and XS then takes no
        // values.
        const int m = ithr_given ? std::max(0, ng - h.ithr + 1) : 0;
        if (k.text == "KIND") {
          h.icov = p.integer();
          kind_given = true;
        } else if (k.text == "ITHR") {
          h.ithr = p.integer();
          ithr_given = true;
        } else if (k.text == "ANISOT") {
          h.anisot = p.real();
        } else if (k.text == "XS") {
          if (!ithr_given) p.bad(k, "ITHR must come before XS");
          for (int i = 0; i < m; ++i) xs.push_back(p.real());
        } else if (k.text == "ROWS") {
          if (!ithr_given) p.bad(k, "ITHR must come before ROWS");
          for (int i = 0; i < m * m; ++i) rows.push_back(p.real());
        } else if (k.text == "CORR") {
          if (!ithr_given) p.bad(k, "ITHR must come before CORR");
          std::vector<float> s;
          for (int i = 0; i < m; ++i) s.push_back(p.real());
          rows.assign(static_cast<std::size_t>(m * m), 0.0f);
          for (int i = 0; i < m; ++i) {
            for (int j = 0; j <= i; ++j) {
              const float c = p.real();
              // Three percentages multiplied give the divisor 1.0e6: s of 10 and 20 with a
              // correlation of 50 give 0.01. The cast of the first factor keeps the whole product
              // in 64 bits. Each value is stored on both sides of the diagonal, as only the lower
              // triangle is read.
              const float v =
                  static_cast<float>(static_cast<double>(s[static_cast<std::size_t>(i)]) *
                                     s[static_cast<std::size_t>(j)] * c / 1.0e6);
              rows[static_cast<std::size_t>(i * m + j)] = v;
              rows[static_cast<std::size_t>(j * m + i)] = v;
            }
          }
        } else if (k.text == "CORREXP") {
          if (!ithr_given) p.bad(k, "ITHR must come before CORREXP");
          const double sd = static_cast<double>(p.real());
          const double rho = static_cast<double>(p.real());
          rows.assign(static_cast<std::size_t>(m * m), 0.0f);
          for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j) {
              // With s 10 and rho 0.5 the diagonal is 0.01 and an element two groups away 0.0025.
              rows[static_cast<std::size_t>(i * m + j)] = static_cast<float>(
                  (sd * sd / 10000.0) * std::pow(rho, static_cast<double>(std::abs(i - j))));
            }
          }
        } else if (k.text == "REF") {
          have_ref = true;
          ref.name = p.text(8);
          // These words belong to the referred reaction until another keyword comes; a DETSIZ
          // meant for the block itself must not directly follow the REF fields.
          while (p.peek_is("DETSIZ") || p.peek_is("COVNAM") || p.peek_is("COVTHC") ||
                 p.peek_is("MAT") || p.peek_is("MT") || p.peek_is("COVFLAG")) {
            Token r = p.next();
            // The loop admits only the shared fields and COVFLAG, so a false answer here means
            // COVFLAG.
            if (!shared_field(p, r.text, ref)) ref.covflag = p.real();
          }
        } else if (!shared_field(p, k.text, h)) {
          p.bad(k, "a block field expected");
        }
      }
      if (!kind_given || !ithr_given)
        throw std::runtime_error("BLOCK " + h.name + " without KIND or ITHR");
      const std::size_t m = static_cast<std::size_t>(std::max(0, ng - h.ithr + 1));
      // Kind 0 needs no covariances. For the others the exact count also catches a second ROWS,
      // whose values are appended to the first; CORR and CORREXP replace what was there.
      if (h.icov != 0 && rows.size() != m * m) {
        throw std::runtime_error("BLOCK " + h.name + " needs ROWS or CORR");
      }
      if (h.icov == 2) {
        if (!have_ref) throw std::runtime_error("kind-2 BLOCK " + h.name + " without REF");
        lib.append_block(h, ref, rows);
      } else {
        if (xs.size() != m) throw std::runtime_error("BLOCK " + h.name + " needs XS");
        lib.append_block(h, xs, rows);
      }
    }

    while (p.peek_is("HEAD4")) {
      p.next();
      xsl::Head4 h4;
      h4.nblk = p.integer();
      h4.nxtrec = p.integer();
      lib.write_head4(h4);
    }
    // Closed inside the callback, while the units still exist; the changes below reopen the file
    // by its path.
    units.close(4, true);
  });

  // Byte-level damage, after the unit is closed.
  while (!p.done()) {
    Token k = p.next();
    if (k.text == "NGTEXT") {
      Token v = p.next();
      std::string three = v.text == "--" ? std::string() : v.text;
      // A word cannot hold blanks, so '_' stands for one: "__5" writes two blanks and a 5, and
      // "--" writes three blanks.
      for (char& c : three) {
        if (c == '_') c = ' ';
      }
      three.resize(3, ' ');
      // Opening for both input and output keeps the contents, so only the first three bytes
      // change; output alone would empty the file.
      std::fstream f(xsl_path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(0);
      f.write(three.data(), 3);
    } else if (k.text == "TRUNCATE") {
      fs::resize_file(xsl_path, static_cast<std::uintmax_t>(p.integer()));
    } else if (k.text == "HEAD4") {
      p.bad(k, "HEAD4 must come before NGTEXT and TRUNCATE");
    } else {
      p.bad(k, "HEAD4, NGTEXT or TRUNCATE expected");
    }
  }
}

void build_xsl_file(const fs::path& text_file, const fs::path& xsl_path) {
  build_xsl(read_file(text_file), xsl_path);
}

void build_libraries(const fs::path& dir, const fs::path& workdir) {
  build_from_texts(dir, workdir, build_xsl);
}

}  // namespace testsupport
