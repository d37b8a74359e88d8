/*
 * Plays one recorded case through a program within the test process and collects every deviation
 * from the expected results as text. run_case fills a temporary working directory, notes the file
 * names in it, calls the program with string streams as keyboard and screen, and then checks
 * return code, screen and files in that order. Every check appends to one report, and the case
 * passes exactly when that report is empty. File listings are sets of relative paths, so the names
 * before the run, after it and in the expected folder can be looked up in one another.
 */
#include "testsupport/golden.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <system_error>

#include "testsupport/text_inputs.h"

namespace golden {

namespace fs = std::filesystem;
using testsupport::read_file;

namespace {

// A missing list counts as an empty one, so ABSENT and IGNORE are optional. CRs and blanks are
// stripped from the end only; a blank at the start stays part of the name.
std::vector<std::string> name_list(const fs::path& p) {
  std::vector<std::string> names;
  if (!fs::exists(p)) return names;
  std::istringstream in(read_file(p));
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] != '#') names.push_back(line);
  }
  return names;
}

// Every regular file below dir, as paths relative to it ('/' separated).
std::set<std::string> files_below(const fs::path& dir) {
  std::set<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).generic_string());
  }
  return out;
}

fs::path make_temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "golden-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a writable copy that ends in a NUL.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return fs::path(buf.data());
}

// A line with its line end made visible.
std::string visible(std::string_view line) {
  std::string s;
  for (char c : line) {
    if (c == '\r') {
      s += "\\r";
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\f') {
      s += "\\f";
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      static const char* hex = "0123456789ABCDEF";
      // The casts keep bytes above 127 from turning negative where char is signed. Byte 0x1B gives
      // the digits 1 and B, shown as \x1B.
      s += "\\x";
      s += hex[(static_cast<unsigned char>(c) >> 4) & 15];
      s += hex[static_cast<unsigned char>(c) & 15];
    } else {
      s += c;
    }
  }
  return s;
}

// Splits at LF, keeping every byte (the LF and a CR before it) in its line.
std::vector<std::string_view> lines_of(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t nl = s.find('\n', start);
    // A last line without LF ends at the end of the text, so "a\nb" gives "a\n" and "b", and a
    // missing final LF shows up as a difference.
    std::size_t end = nl == std::string_view::npos ? s.size() : nl + 1;
    out.push_back(s.substr(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace

io::DateTime fixed_clock() {
  io::DateTime d;
  d.year = 1995;
  d.month = 3;
  d.day = 7;
  d.hour = 9;
  d.minute = 5;
  d.second = 0;
  return d;
}

std::vector<fs::path> case_dirs(const fs::path& root) {
  std::vector<fs::path> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string n = e.path().filename().string();
    if (e.is_directory() && !n.empty() && n[0] != '.' && n[0] != '_') out.push_back(e.path());
  }
  // The directory iterator promises no order; sorting keeps the sequence of cases the same on
  // every machine.
  std::sort(out.begin(), out.end());
  return out;
}

std::string case_name(const fs::path& case_dir) {
  std::string n = case_dir.filename().string();
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

std::string first_difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  const auto e = lines_of(expected);
  const auto a = lines_of(actual);
  const std::size_t n = std::max(e.size(), a.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Past its end the shorter text supplies an empty view. No real line is empty, since each
    // holds at least one byte, so a surplus line is found as a difference.
    std::string_view el = i < e.size() ? e[i] : std::string_view();
    std::string_view al = i < a.size() ? a[i] : std::string_view();
    if (el == al) continue;
    std::ostringstream s;
    s << "first difference in line " << (i + 1) << " (of " << e.size() << " expected, " << a.size()
      << " actual)\n";
    s << "  expected: " << (i < e.size() ? "\"" + visible(el) + "\"" : "<end of file>") << "\n";
    s << "  actual:   " << (i < a.size() ? "\"" + visible(al) + "\"" : "<end of file>") << "\n";
    return s.str();
  }
  return "the files differ\n";
}

Outcome run_case(const fs::path& case_dir, const std::function<int(const io::System&)>& run,
                 const Options& opt) {
  Outcome out;
  out.workdir = make_temp_dir();
  const fs::path in_dir = case_dir / "in";
  if (fs::exists(in_dir)) {
    fs::copy(in_dir, out.workdir, fs::copy_options::recursive);
  }
  if (opt.prepare) opt.prepare(case_dir, out.workdir);
  // Taken after prepare, so that the files it builds count as inputs. Only names are held here;
  // changed_files in input_guard.h compares the contents.
  const std::set<std::string> before = files_below(out.workdir);

  const fs::path keys = case_dir / "keyboard.txt";
  std::istringstream keyboard(fs::exists(keys) ? read_file(keys) : std::string());
  std::ostringstream screen;
  {
    // The inner block ends the life of sys before the screen and the files are examined.
    io::System sys(keyboard, screen, fixed_clock, out.workdir, false, io::PrinterMode::File);
    out.rc = run(sys);
  }

  std::ostringstream report;
  const fs::path exp_dir = case_dir / "expected";
  // These names steer the checks and are not outputs. They match only directly below expected/; a
  // file such as sub/rc is compared like any other.
  const std::set<std::string> special = {"SCREEN", "rc", "ABSENT", "IGNORE"};

  if (fs::exists(exp_dir / "rc")) {
    const int want = std::atoi(read_file(exp_dir / "rc").c_str());
    if (want != out.rc) {
      report << "return code: expected " << want << ", actual " << out.rc << "\n";
    }
  } else {
    report << "expected/rc is missing (actual return code " << out.rc << ")\n";
  }
  if (fs::exists(exp_dir / "SCREEN")) {
    const std::string d = first_difference(read_file(exp_dir / "SCREEN"), screen.str());
    if (!d.empty()) report << "SCREEN: " << d;
  } else {
    report << "expected/SCREEN is missing\n";
  }

  const std::set<std::string> expected_files = files_below(exp_dir);
  for (const std::string& f : expected_files) {
    if (special.count(f)) continue;
    const fs::path actual = out.workdir / f;
    if (!fs::exists(actual)) {
      report << f << ": expected, but not written\n";
      continue;
    }
    const std::string d = first_difference(read_file(exp_dir / f), read_file(actual));
    if (!d.empty()) report << f << ": " << d;
  }
  for (const std::string& f : name_list(exp_dir / "ABSENT")) {
    if (fs::exists(out.workdir / f)) report << f << ": exists, but must not\n";
  }
  std::set<std::string> ignore;
  for (const std::string& f : name_list(exp_dir / "IGNORE")) ignore.insert(f);
  for (const std::string& f : files_below(out.workdir)) {
    // An input left in place needs no entry in expected/.
    if (before.count(f) || expected_files.count(f) || ignore.count(f)) continue;
    report << f << ": written, but not expected\n";
  }

  out.report = report.str();
  out.ok = out.report.empty();
  // Success is settled before the note about the directory joins the report. With the error code,
  // a failed removal neither throws nor fails the case.
  if (out.ok && !opt.keep_workdir) {
    std::error_code ec;
    fs::remove_all(out.workdir, ec);
  }
  if (!out.ok) out.report += "(working directory kept: " + out.workdir.string() + ")\n";
  return out;
}

}  // namespace golden
