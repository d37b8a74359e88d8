// The decks of docs/DECKS.md, run as the document shows them: every fenced
// block marked "deck NAME" is saved as NAME in a fresh directory, and the
// commands of the "sh" block after it are run there one by one with B the
// build directory and S the checkout. Each command must end with the return
// code the document gives for it, and the files the job writes must be
// complete and agree with the deck they came from: the deck's activities,
// fluxes and group boundaries are taken here from the deck text by the
// deck's own rules, not from the programs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/test_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = SOURCE_DIR;
const fs::path kBuild = BUILD_DIR;
const fs::path kDoc = kSource / "docs" / "DECKS.md";

struct Block {
  std::string info;  // the fence's info string: "deck NAME", "sh", ...
  std::vector<std::string> lines;
};

std::vector<Block> fenced_blocks(const fs::path& md) {
  std::ifstream in(md);
  std::vector<Block> out;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("```", 0) == 0) {
      if (inside) {
        inside = false;
      } else {
        inside = true;
        out.push_back({line.substr(3), {}});
      }
    } else if (inside) {
      out.back().lines.push_back(line);
    }
  }
  return out;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::vector<std::string> words(std::string s) {
  for (char& c : s)
    if (c == ',' || c == '\'') c = ' ';
  std::istringstream is(upper(s));
  std::vector<std::string> w;
  for (std::string t; is >> t;) w.push_back(t);
  return w;
}

bool is_number_word(const std::string& w) {
  return std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '.' || w[0] == '+';
}

bool skipped(const std::string& line) {
  const auto w = words(line.substr(0, std::min<std::size_t>(line.size(), 80)));
  return w.empty() || w[0][0] == '*';
}

// What a deck says, read by its own rules: the size record, the activities
// of the detector records that carry one, the group boundaries and the
// group fluxes (converted as the flux keyword says).
struct DeckFacts {
  int nd = 0, ng = 0;
  int detector_records = 0;
  std::vector<double> activities, bounds, fluxes;
};

std::vector<double> numbers_after(const std::vector<std::string>& deck, std::size_t& at,
                                  std::size_t n) {
  std::vector<double> v;
  while (v.size() < n && ++at < deck.size()) {
    for (std::string t : words(deck[at])) {
      std::replace(t.begin(), t.end(), 'D', 'E');
      if (v.size() < n) v.push_back(std::stod(t));
    }
  }
  return v;
}

DeckFacts facts_of(const std::vector<std::string>& deck) {
  DeckFacts f;
  std::istringstream(deck.at(1)) >> f.nd >> f.ng;
  std::size_t at = 2;
  for (; at < deck.size(); ++at) {
    if (skipped(deck[at])) continue;
    const auto w = words(deck[at]);
    if (w[0] == "STD" || w[0] == "MIX" || w[0] == "REL" || w[0] == "ENLIM") break;
    ++f.detector_records;
    // The words after the reaction: a number is the activity, =, @ and %
    // lead their own values, a word of one or two characters is a cover
    // symbol whose thickness follows.
    for (std::size_t k = 1; k < w.size(); ++k) {
      if (is_number_word(w[k])) {
        f.activities.push_back(std::stod(w[k]));
      } else if (w[k][0] != '=' && w[k][0] != '@' && w[k][0] != '%' && w[k].size() <= 2 &&
                 k + 1 < w.size() && is_number_word(w[k + 1])) {
        ++k;
      }
    }
  }
  std::string flux_key;
  for (; at < deck.size(); ++at) {
    if (skipped(deck[at])) continue;
    const std::string key = words(deck[at])[0].substr(0, 5);
    if (key == "ENLIM") {
      f.bounds = numbers_after(deck, at, static_cast<std::size_t>(f.ng) + 1);
    } else if (key == "DFIDE" || key == "DFIDU" || key == "FIGRP") {
      flux_key = key;
      f.fluxes = numbers_after(deck, at, static_cast<std::size_t>(f.ng));
      break;
    }
  }
  for (std::size_t k = 0; k < f.fluxes.size() && k + 1 < f.bounds.size(); ++k) {
    if (flux_key == "DFIDE") f.fluxes[k] *= f.bounds[k + 1] - f.bounds[k];
    if (flux_key == "DFIDU") f.fluxes[k] *= std::log(f.bounds[k + 1] / f.bounds[k]);
  }
  return f;
}

// The values of the result file's block whose title record ends with tag
// and whose record after the count holds key (ACT for activities, SPE for a
// spectrum), up to the next record that is not numbers.
std::vector<double> result_values(const std::vector<std::string>& out, const std::string& tag,
                                  const std::string& key) {
  for (std::size_t i = 0; i + 2 < out.size(); ++i) {
    const auto title = words(out[i]);
    if (out[i].size() <= 72 || title.empty() || title.back() != tag) continue;
    if (words(out[i + 2]) != std::vector<std::string>{key}) continue;
    std::vector<double> v;
    for (std::size_t j = i + 3; j < out.size(); ++j) {
      const auto w = words(out[j]);
      if (w.empty() || !(std::isdigit(static_cast<unsigned char>(w[0][0])) || w[0][0] == '-'))
        break;
      for (const auto& x : w) v.push_back(std::stod(x));
    }
    return v;
  }
  return {};
}

// A printed value in 1P,E11.3 against the value it stands for.
bool printed_as(double printed, double exact) {
  return std::isfinite(printed) && std::fabs(printed - exact) <= 5.01e-4 * std::fabs(exact);
}

double chi2_line(const std::string& lpt, const std::string& label) {
  const auto at = lpt.find(label);
  if (at == std::string::npos) return NAN;
  return std::stod(lpt.substr(at + label.size(), 40));
}

// The program a command line runs: the last "$B/..." path on it, relative
// to the build directory.
fs::path program_of(const std::string& cmd) {
  static const std::regex prog(R"(\$B/([A-Za-z/]*[A-Z]))");
  std::string rel;
  for (std::sregex_iterator it(cmd.begin(), cmd.end(), prog), end; it != end; ++it) rel = (*it)[1];
  return rel;
}

int run_in(const fs::path& dir, const std::string& cmd, int serial) {
  const fs::path script = dir / (".cmd" + std::to_string(serial) + ".sh");
  testsupport::spit(script, cmd + "\n");
  const std::string shell = "cd '" + dir.string() + "' && B='" + kBuild.string() + "' S='" +
                            kSource.string() + "' bash '" + script.string() + "' > '" +
                            (dir / (".cmd" + std::to_string(serial) + ".log")).string() +
                            "' 2>&1 < /dev/null";
  const int st = std::system(shell.c_str());
  fs::remove(script);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A job of the document: its deck, the programs its commands run in order
// with the return code the text after them gives, and its task name.
struct Job {
  std::string deck;
  std::vector<std::pair<std::string, int>> runs;
  std::string task;
};

const std::vector<Job>& documented_jobs() {
  static const std::vector<Job> jobs = {
      {"EXAMPLE.DAT", {{"MAKEMASTER", 0}, {"KELO", 3}, {"FLUXAD", 1}}, "EXAMPLE"},
      {"FLUXONLY.DAT", {{"XSLGEN", 0}, {"FLUXAD", 0}}, "FLUXONLY"},
  };
  return jobs;
}

// A NaN or an infinity written as a number anywhere in a text file.
bool holds_non_number(const std::string& text) {
  static const std::regex bad(R"((^|[^A-Za-z])[-+]?(nan|inf|infinity)([^A-Za-z]|$))",
                              std::regex::icase);
  return std::regex_search(text, bad);
}

void PrintTo(const Job& j, std::ostream* os) { *os << j.deck; }

class DocumentedDeck : public ::testing::TestWithParam<Job> {};

TEST(DecksDocument, HoldsExactlyTheJobsThatAreRun) {
  ASSERT_TRUE(fs::exists(kDoc)) << kDoc;
  std::vector<std::string> in_doc;
  for (const Block& b : fenced_blocks(kDoc))
    if (b.info.rfind("deck ", 0) == 0) in_doc.push_back(b.info.substr(5));
  std::vector<std::string> run;
  for (const Job& j : documented_jobs()) run.push_back(j.deck);
  EXPECT_EQ(in_doc, run) << "every deck block of the document needs its run here, and back";
}

TEST(DecksDocument, ExampleDeckIsTheExampleFile) {
  for (const Block& b : fenced_blocks(kDoc)) {
    if (b.info != "deck EXAMPLE.DAT") continue;
    std::vector<std::string> file;
    std::ifstream in(kSource / "example" / "EXAMPLE.DAT");
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      file.push_back(l);
    }
    EXPECT_EQ(b.lines, file) << "docs/DECKS.md shows a deck other than example/EXAMPLE.DAT";
    return;
  }
  FAIL() << "no EXAMPLE.DAT deck in " << kDoc;
}

TEST_P(DocumentedDeck, RunsAsDocumented) {
  const Job& job = GetParam();
  const auto blocks = fenced_blocks(kDoc);
  const auto deck_at = std::find_if(blocks.begin(), blocks.end(),
                                    [&](const Block& b) { return b.info == "deck " + job.deck; });
  ASSERT_NE(deck_at, blocks.end()) << job.deck << " is not in " << kDoc;
  const auto sh_at =
      std::find_if(deck_at + 1, blocks.end(), [](const Block& b) { return b.info == "sh"; });
  ASSERT_NE(sh_at, blocks.end()) << "no commands after " << job.deck;

  const fs::path dir = testsupport::fresh_dir("decks_doc");
  std::string deck_text;
  for (const auto& l : deck_at->lines) deck_text += l + "\n";
  testsupport::spit(dir / job.deck, deck_text);

  // The commands, in order, against the programs and codes expected.
  std::vector<std::string> cmds;
  for (const auto& l : sh_at->lines)
    if (!l.empty() && l[0] != '#') cmds.push_back(l);
  ASSERT_EQ(cmds.size(), job.runs.size()) << "the commands after " << job.deck << " changed";
  const std::map<std::string, fs::path> built = {{"KELO", KELO_EXE},
                                                 {"FLUXAD", FLUXAD_EXE},
                                                 {"MAKEMASTER", MAKEMASTER_EXE},
                                                 {"XSLGEN", XSLGEN_EXE}};
  for (std::size_t k = 0; k < cmds.size(); ++k) {
    const fs::path rel = program_of(cmds[k]);
    const std::string prog = rel.filename().string();
    ASSERT_EQ(prog, job.runs[k].first) << cmds[k];
    EXPECT_TRUE(fs::exists(kBuild / rel) && fs::equivalent(kBuild / rel, built.at(prog)))
        << cmds[k] << " does not name the program built in " << kBuild;
    const int rc = run_in(dir, cmds[k], static_cast<int>(k));
    ASSERT_EQ(rc, job.runs[k].second)
        << cmds[k] << "\n"
        << testsupport::slurp(dir / (".cmd" + std::to_string(k) + ".log"));
  }

  const DeckFacts deck = facts_of(deck_at->lines);
  ASSERT_EQ(static_cast<int>(deck.activities.size()), deck.nd);
  ASSERT_EQ(static_cast<int>(deck.bounds.size()), deck.ng + 1);
  ASSERT_EQ(static_cast<int>(deck.fluxes.size()), deck.ng);

  // The library: the deck's groups, one entry per detector record, and
  // exactly the records that its head says are written.
  const std::string xsl = testsupport::slurp(dir / (job.task + ".XSL"));
  const std::size_t lrecl = std::max<std::size_t>(4 * (static_cast<std::size_t>(deck.ng) + 1), 54);
  ASSERT_GE(xsl.size(), 4 * lrecl);
  EXPECT_EQ(std::stoi(xsl.substr(0, 3)), deck.ng);
  for (int k = 0; k <= deck.ng; ++k) {
    float e;
    std::memcpy(&e, xsl.data() + 2 * lrecl + 4 * static_cast<std::size_t>(k), 4);
    EXPECT_EQ(e, static_cast<float>(deck.bounds[static_cast<std::size_t>(k)])) << "boundary " << k;
  }
  std::int32_t nblk, nxtrec;
  std::memcpy(&nblk, xsl.data() + 3 * lrecl, 4);
  std::memcpy(&nxtrec, xsl.data() + 3 * lrecl + 4, 4);
  EXPECT_EQ(nblk, deck.detector_records);
  EXPECT_EQ(xsl.size(), static_cast<std::size_t>(nxtrec - 1) * lrecl);

  // The report and the result file: complete, no non-numbers, the deck's
  // activities and input spectrum as given, an adjusted spectrum of NG
  // positive fluxes, and an adjustment that lowers the chi-square.
  const std::string lpt = testsupport::slurp(dir / (job.task + ".LPT"));
  const std::string out_text = testsupport::slurp(dir / (job.task + ".OUT"));
  ASSERT_FALSE(lpt.empty());
  ASSERT_FALSE(out_text.empty());
  EXPECT_FALSE(holds_non_number(lpt));
  EXPECT_FALSE(holds_non_number(out_text));
  const auto out = testsupport::crlf_records(out_text);
  ASSERT_EQ(out.back(), "END");

  const auto act = result_values(out, "MEAS-D", "ACT");
  ASSERT_EQ(act.size(), deck.activities.size());
  for (std::size_t k = 0; k < act.size(); ++k)
    EXPECT_TRUE(printed_as(act[k], deck.activities[k])) << "activity " << k + 1 << ": " << act[k];
  const auto input = result_values(out, "INPUT", "SPE");
  ASSERT_EQ(input.size(), deck.fluxes.size());
  for (std::size_t k = 0; k < input.size(); ++k)
    EXPECT_TRUE(printed_as(input[k], deck.fluxes[k])) << "input flux " << k + 1 << ": " << input[k];
  const auto adjusted = result_values(out, "OUTPUT", "SPE");
  ASSERT_EQ(adjusted.size(), deck.fluxes.size());
  for (double phi : adjusted) EXPECT_TRUE(std::isfinite(phi) && phi > 0.0) << phi;

  const double before = chi2_line(lpt, "CHI-SQUARE/N AFTER NORMALIZATION, BEFORE ADJUSTMENT:");
  const double after = chi2_line(lpt, "CHI-SQUARE/N AFTER ADJUSTMENT:");
  ASSERT_TRUE(std::isfinite(before) && std::isfinite(after));
  EXPECT_LT(after, before);
  if (job.runs.back().second == 0) {
    EXPECT_EQ(lpt.find(" ??? "), std::string::npos) << "a message in a run that ended with 0";
  }

  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Jobs, DocumentedDeck, ::testing::ValuesIn(documented_jobs()),
                         [](const ::testing::TestParamInfo<Job>& i) { return i.param.task; });

}  // namespace
