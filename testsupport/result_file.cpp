/*
 * Turns a keyword text into a result file for tests. words_of cuts the text into words,
 * parse_result_text walks over them with a single position and stores just what was given, and
 * write_records supplies the defaults while it prints the records through a text unit.
 * Replacements come last and work on the lines of the finished file, because their numbers count
 * records as written.
 */
#include "testsupport/result_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "testsupport/text_inputs.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

struct Word {
  std::string text;
  std::string rest;  // the rest of its line (TITLE, DETID, REPLACE)
};

// Marks where a list of values ends. A new keyword belongs both here and in parse_result_text; if
// it is missing here, a list in front of it takes it for a number and throws. ALL is not in the
// table because only correlations looks for it.
bool is_keyword(const std::string& w) {
  static const char* const kWords[] = {
      "TITLE",    "NOT_COMPLETED", "ND",    "DETID", "AMEAS",  "ASTD",
      "ACORR",    "ACALC",         "ACADJ", "UCALC", "NG",     "E",
      "SPECTRUM", "PHI",           "STD",   "CORR",  "REPLACE"};
  for (const char* k : kWords) {
    if (w == k) return true;
  }
  return false;
}

std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t hash = line.find('#');
    // The comment is cut off before words are formed, so a title, a detector id or a replacement
    // text cannot contain '#'.
    if (hash != std::string::npos) line.resize(hash);
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      if (i >= line.size()) break;
      std::size_t j = line.find(' ', i);
      if (j == std::string::npos) j = line.size();
      Word w{line.substr(i, j - i), j < line.size() ? line.substr(j + 1) : std::string()};
      out.push_back(w);
      // What follows is free text. Without the stop, "TITLE E 5" would also yield the keyword E
      // and a value.
      if (w.text == "TITLE" || w.text == "DETID") break;
      if (w.text == "REPLACE") {
        // REPLACE n text: the number, then the rest of the line.
        std::size_t k = j;
        while (k < line.size() && line[k] == ' ') ++k;
        std::size_t e = line.find(' ', k);
        if (e == std::string::npos) e = line.size();
        // REPLACE leaves two words, and the replacement hangs on the second: "REPLACE 3 A  B"
        // gives REPLACE and then 3 with the rest "A  B". Only one blank after the number is
        // dropped, so further blanks belong to the record.
        out.push_back(Word{line.substr(k, e - k), e < line.size() ? line.substr(e + 1) : ""});
        break;
      }
      i = j;
    }
  }
  return out;
}

float to_real(const std::string& w) {
  char* end = nullptr;
  const float v = std::strtof(w.c_str(), &end);
  // The whole word must be a number: "1.5x" is refused, not read as 1.5.
  if (end == w.c_str() || *end != '\0')
    throw std::runtime_error("result text: a number expected: " + w);
  return v;
}

// A list given short is filled up with the default value.
std::vector<float> filled(std::vector<float> v, int n, float dflt) {
  // resize also cuts: of five values given for n = 3, the first three remain.
  v.resize(static_cast<std::size_t>(n), dflt);
  return v;
}

// The correlation rows: r(I, J) x 1.0E6 + 0.5 cut towards zero, row I holding
// columns 1 .. I, one row per record group.
void write_korrows(io::TextUnit& u, const Correlation& c, int n) {
  // Runs on from row to row, since the triangle is one flat list with its diagonal: n = 3 takes 1
  // + 2 + 3 = 6 values. A list that is given but too short makes at() throw.
  std::size_t k = 0;
  for (int i = 1; i <= n; ++i) {
    std::vector<std::int32_t> row;
    for (int j = 1; j <= i; ++j) {
      const double r = c.lower.empty() ? (i == j ? 1.0 : c.others) : c.lower.at(k++);
      // 0.25 becomes 250000.5 and is cut to 250000; -0.25 becomes -249999.5 and is cut to -249999.
      row.push_back(static_cast<std::int32_t>(std::trunc(r * 1.0e6 + 0.5)));
    }
    layout::write(u, "(7I11)", row);
  }
}

// The measured part of a block: its tag record (ACT or SPE) and the values,
// STD and the deviations in per cent, KOR and the correlation rows, END.
void write_measured(io::TextUnit& u, const char* tag, const std::vector<float>& values,
                    const std::vector<float>& std, const Correlation& corr, int n) {
  layout::write(u, tag);
  layout::write(u, "(1P,7E11.3)", values);
  layout::write(u, "(\"STD\")");
  // The scale factor 2P prints a value times 100, so the fraction 0.05 appears as 5.00.
  layout::write(u, "(2P,7F11.2)", std);
  layout::write(u, "(\"KOR\")");
  write_korrows(u, corr, n);
  layout::write(u, "(\"END\")");
}

void write_records(const ResultFile& r, io::TextUnit& u) {
  // The version record as the adjustment program writes it at the start of
  // the job, at the golden runs' clock.
  layout::write(u, "(\"FLUXAD/PC VERSION 95-1\",3X,A3,I3,\",\",I5,I6,\":\",A2)", "MAR", 7, 1995, 9,
                "05");
  // Leaving here also means that an uncompleted result needs no spectrum blocks.
  if (!r.completed) return;
  const std::string title = common::pad(r.title, 72);
  auto head = [&](const char* header, int n) {
    layout::write(u, header, title);
    layout::write(u, "(I3)", n);
  };
  // The identification records hold 80 columns: DETID's 60 and 20 blanks.
  auto write_ids = [&] {
    for (int i = 0; i < r.nd; ++i) {
      // Defaults go by position: with three detectors and one DETID, the other two become DET2 and
      // DET3.
      const std::string id =
          common::pad(i < static_cast<int>(r.detid.size()) ? r.detid[static_cast<std::size_t>(i)]
                                                           : "DET" + std::to_string(i + 1),
                      60);
      layout::write(u, "(A60,A20)", id, std::string(20, ' '));
    }
    layout::write(u, "(\"END\")");
  };

  head("(A72,\" MEAS-D\")", r.nd);
  write_measured(u, "(\"ACT\")", filled(r.ameas, r.nd, 1.0f), filled(r.astd, r.nd, 0.05f), r.acorr,
                 r.nd);
  write_ids();

  head("(A72,\" NORM-D\")", r.nd);
  layout::write(u, "(1P,7E11.3)", filled(r.acalc, r.nd, 1.0f));
  write_ids();

  head("(A72,\" OUTPUT\")", r.nd);
  layout::write(u, "(1P,7E11.3)", filled(r.acadj, r.nd, 1.0f));
  layout::write(u, "(2P,7F11.2)", filled(r.ucalc, r.nd, 0.05f));
  write_ids();

  // A given NG wins over the number of boundaries. Otherwise four E values make three groups, and
  // no E values make none.
  const int ng = r.ng.value_or(r.e.empty() ? 0 : static_cast<int>(r.e.size()) - 1);
  const std::vector<float> e = filled(r.e, ng + 1, 1.0f);
  const std::pair<const char*, const char*> blocks[] = {{"INPUT", "(A72,\" INPUT\")"},
                                                        {"NORM-D", "(A72,\" NORM-D\")"},
                                                        {"OUTPUT", "(A72,\" OUTPUT\")"}};
  for (const auto& [tag, header] : blocks) {
    const auto it = r.spec.find(tag);
    // The parser accepts any block name, so a misspelt one is noticed only here, as the absence of
    // the right one.
    if (it == r.spec.end())
      throw std::runtime_error(std::string("result text: no SPECTRUM ") + tag);
    const ResultSpectrum& s = it->second;
    head(header, ng);
    write_measured(u, "(\"SPE\")", filled(s.phi, ng, 1.0f), filled(s.std, ng, 0.1f), s.corr, ng);
    layout::write(u, "(1P,7E11.3)", e);
    layout::write(u, "(\"END\")");
  }
}

}  // namespace

ResultFile parse_result_text(std::string_view text) {
  const std::vector<Word> w = words_of(text);
  ResultFile r;
  std::size_t pos = 0;
  // Values are appended, so a keyword given twice continues its list: "AMEAS 1 2" and a later
  // "AMEAS 3" give three values.
  auto values = [&](std::vector<float>& v) {
    while (pos < w.size() && !is_keyword(w[pos].text)) v.push_back(to_real(w[pos++].text));
  };
  auto correlations = [&](Correlation& c) {
    if (pos < w.size() && w[pos].text == "ALL") {
      ++pos;
      // lower stays empty in this form, which tells write_korrows to use others off the diagonal.
      c.others = to_real(w.at(pos++).text);
      return;
    }
    while (pos < w.size() && !is_keyword(w[pos].text)) c.lower.push_back(to_real(w[pos++].text));
  };
  // The number is read as a real and cut to an integer, so 2.7 counts as 2.
  auto count = [&] { return static_cast<int>(to_real(w.at(pos++).text)); };
  const std::pair<const char*, std::vector<float> ResultFile::*> lists[] = {
      {"AMEAS", &ResultFile::ameas}, {"ASTD", &ResultFile::astd},   {"ACALC", &ResultFile::acalc},
      {"ACADJ", &ResultFile::acadj}, {"UCALC", &ResultFile::ucalc}, {"E", &ResultFile::e}};
  const std::pair<const char*, std::vector<float> ResultSpectrum::*> spectrum_lists[] = {
      {"PHI", &ResultSpectrum::phi}, {"STD", &ResultSpectrum::std}};
  // The block that PHI, STD and CORR fill, from one SPECTRUM to the next. The pointer stays valid
  // when further blocks are added, because a std::map does not move its elements.
  ResultSpectrum* cur = nullptr;
  auto spectrum = [&](const std::string& key) -> ResultSpectrum& {
    if (cur == nullptr) throw std::runtime_error("result text: " + key + " outside a SPECTRUM");
    return *cur;
  };
  // The list a keyword of values fills; none for another keyword.
  auto list_of = [&](const std::string& key) -> std::vector<float>* {
    for (const auto& [name, list] : lists) {
      if (key == name) return &(r.*list);
    }
    for (const auto& [name, list] : spectrum_lists) {
      if (key == name) return &(spectrum(key).*list);
    }
    return nullptr;
  };
  // Each pass must start at a keyword, and each branch consumes the words that belong to it. A
  // value left over ends in the exception below: in "ND 2 3" the 3 is refused.
  while (pos < w.size()) {
    const Word k = w[pos++];
    if (std::vector<float>* list = list_of(k.text)) {
      values(*list);
    } else if (k.text == "TITLE") {
      r.title = k.rest;
    } else if (k.text == "NOT_COMPLETED") {
      r.completed = false;
    } else if (k.text == "ND") {
      r.nd = count();
    } else if (k.text == "DETID") {
      r.detid.push_back(k.rest);
    } else if (k.text == "ACORR") {
      correlations(r.acorr);
    } else if (k.text == "NG") {
      r.ng = count();
    } else if (k.text == "SPECTRUM") {
      cur = &r.spec[w.at(pos++).text];
    } else if (k.text == "CORR") {
      correlations(spectrum(k.text).corr);
    } else if (k.text == "REPLACE") {
      const Word n = w.at(pos++);
      r.replace.emplace_back(static_cast<int>(to_real(n.text)), n.rest);
    } else {
      throw std::runtime_error("result text: a keyword expected: " + k.text);
    }
  }
  return r;
}

void write_result_file(const ResultFile& r, const fs::path& file) {
  with_units(file.parent_path(), [&](io::Units& units) {
    units.open_text(7, file.string(), io::Status::New);
    write_records(r, units.text(7));
    units.close(7, true);
  });
  // The unit has been closed by now, so the file can be read back and rewritten.
  if (r.replace.empty()) return;
  // Damage: whole records replaced, line ends kept.
  std::ifstream in(file, std::ios::binary);
  // getline removes the LF but leaves the CR in the line, so untouched records go back unchanged,
  // while a replacement has to bring its own CR.
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  in.close();
  // Records count from 1, so REPLACE 1 hits the version record. A number of 0 or past the last
  // record makes at() throw before the file is opened for rewriting, which leaves it as first
  // written.
  for (const auto& [n, t] : r.replace) lines.at(static_cast<std::size_t>(n - 1)) = t + "\r";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) out << l << '\n';
}

// Takes a text and a target file, the form in which build_results hands it to build_from_texts.
void build_result(std::string_view text, const fs::path& file) {
  write_result_file(parse_result_text(text), file);
}

void build_results(const fs::path& dir, const fs::path& workdir) {
  build_from_texts(dir, workdir, build_result);
}

}  // namespace testsupport
