/*
 * Turns a short text description of a job into a fixed-layout result file. build_result_files
 * walks a folder tree, hands the text of each .txt file to parse_result_text and passes the
 * ResultFile it returns to write_result_file. The parser only fills fields and leaves the defaults
 * of missing words standing, while the writer derives counts, deviations and correlations from
 * them. Records collect in memory in the order they are written, so the order of the write calls
 * is the layout of the file.
 */
#include "utils/plotin/tests/result_file.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/layout/layout.h"
#include "common/text.h"

namespace plotin_test {

namespace fs = std::filesystem;

namespace {

// Correlation rows of N quantities with 0.5 between any two of them: row I
// holds the I elements of the lower triangle, scaled by 1.0E6 and rounded as
// the adjustment program rounds them.
void kor_rows(layout::StringSink& out, int n) {
  for (int i = 1; i <= n; ++i) {
    std::vector<std::int32_t> row;
    for (int j = 1; j <= i; ++j) {
      const double r = i == j ? 1.0 : 0.5;
      // The cast truncates, so the added 0.5 makes it round to nearest: 0.5 becomes 500000 and 1.0
      // becomes 1000000.
      row.push_back(static_cast<std::int32_t>(r * 1.0e6 + 0.5));
    }
    layout::write(out, "(7I11)", row);
  }
}

// DETID: the name in columns 1 to 8 and the cover symbol in columns 32-33.
std::string detid(const Detector& d) {
  // Padding the name to 31 columns is what puts the cover at column 32; the A60,20X format then
  // fills the record to 80 columns.
  return common::pad(common::pad(d.name, 31) + common::pad(d.cover, 2), 60);
}

}  // namespace

void write_result_file(const ResultFile& r, const fs::path& path) {
  layout::StringSink out;
  // The fixed clock of the golden runs: 7 March 1995, 09:05.
  layout::write(out, "(\"FLUXAD/PC VERSION 95-1\",3X,A3,I3,\",\",I5,I6,\":\",A2)", "MAR", 7, 1995,
                9, "05");
  if (!r.version_only) {
    const std::string title = common::pad(r.title, 72);
    // A copy, because r is const and the default detector may have to be added.
    std::vector<Detector> dets = r.detectors;
    if (dets.empty()) dets.push_back({"AU197G", "  ", 1.0e5});
    const int nd = static_cast<int>(dets.size());
    // These run parallel to dets: values and detector names are matched by position alone. An
    // activity of 1.0E5 gives 9.0E4 calculated and 9.8E4 adjusted.
    std::vector<double> ameas, acalc, acadj, rel;
    for (const Detector& d : dets) {
      ameas.push_back(d.activity);
      acalc.push_back(0.9 * d.activity);
      acadj.push_back(0.98 * d.activity);
      rel.push_back(0.05);
    }

    layout::write(out, "(A72,\" MEAS-D\")", title);
    layout::write(out, "(I3)", nd);
    layout::write(out, "(\"ACT\")");
    layout::write(out, "(1P,7E11.3)", ameas);
    layout::write(out, "(\"STD\")");
    layout::write(out, "(2P,7F11.2)", rel);
    layout::write(out, "(\"KOR\")");
    kor_rows(out, nd);
    layout::write(out, "(\"END\")");
    for (const Detector& d : dets) layout::write(out, "(A60,20X)", detid(d));
    layout::write(out, "(\"END\")");

    layout::write(out, "(A72,\" NORM-D\")", title);
    layout::write(out, "(I3)", nd);
    layout::write(out, "(1P,7E11.3)", acalc);
    for (const Detector& d : dets) layout::write(out, "(A60,20X)", detid(d));
    layout::write(out, "(\"END\")");

    layout::write(out, "(A72,\" OUTPUT\")", title);
    layout::write(out, "(I3)", nd);
    layout::write(out, "(1P,7E11.3)", acadj);
    layout::write(out, "(2P,7F11.2)", rel);
    for (const Detector& d : dets) layout::write(out, "(A60,20X)", detid(d));
    layout::write(out, "(\"END\")");

    // NG + 1 boundaries enclose NG groups, so input, normd and output must each hold one value
    // fewer than energies.
    const int ng = static_cast<int>(r.energies.size()) - 1;
    // Without boundaries ng is -1, and the clamp keeps the cast from making a huge size of it. The
    // 2P scale multiplies by 100 on output, hence the division: 10 percent is held as 0.1 and
    // printed as 10.00.
    const std::vector<double> stds(static_cast<std::size_t>(ng > 0 ? ng : 0),
                                   r.std_percent / 100.0);
    const struct {
      const char* head;
      const std::vector<double>* phi;
    } blocks[] = {{"(A72,\" INPUT\")", &r.input},
                  {"(A72,\" NORM-D\")", &r.normd},
                  {"(A72,\" OUTPUT\")", &r.output}};
    for (const auto& b : blocks) {
      layout::write(out, b.head, title);
      layout::write(out, "(I3)", ng);
      layout::write(out, "(\"SPE\")");
      layout::write(out, "(1P,7E11.3)", *b.phi);
      layout::write(out, "(\"STD\")");
      layout::write(out, "(2P,7F11.2)", stds);
      layout::write(out, "(\"KOR\")");
      kor_rows(out, ng);
      layout::write(out, "(\"END\")");
      layout::write(out, "(1P,7E11.3)", r.energies);
      layout::write(out, "(\"END\")");
    }
  }

  // Opened only after all records are formatted, so an exception before this point leaves an
  // existing file untouched. Binary mode keeps the CR LF written below from being translated again
  // on Windows.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  for (const std::string& rec : out.records) f << rec << "\r\n";
}

ResultFile parse_result_text(std::string_view text) {
  ResultFile r;
  std::istringstream in{std::string(text)};
  std::string line;
  const auto numbers = [](std::istringstream& s) {
    std::vector<double> v;
    std::string w;
    while (s >> w) v.push_back(std::stod(w));
    return v;
  };
  while (std::getline(in, line)) {
    // getline splits at LF only, so text with CR LF line ends still carries the CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream s(line);
    std::string key;
    if (!(s >> key) || key[0] == '#') continue;
    // Handled before comments are cut off, so a title may contain '#'.
    if (key == "TITLE") {
      // Skips the five letters and one separator; further blanks belong to the title. A line
      // ending right after the word gives an empty title.
      const std::size_t at = line.find("TITLE") + 5;
      r.title = at < line.size() ? line.substr(at + 1) : std::string();
      continue;
    }
    const std::size_t hash = line.find('#');
    // The stream starts again on the text before '#', so the key has to be read a second time to
    // reach the values.
    s = std::istringstream(line.substr(0, hash));
    s >> key;
    if (key == "E") {
      r.energies = numbers(s);
    } else if (key == "INPUT") {
      r.input = numbers(s);
    } else if (key == "NORM-D") {
      r.normd = numbers(s);
    } else if (key == "OUTPUT") {
      r.output = numbers(s);
    } else if (key == "STD") {
      s >> r.std_percent;
    } else if (key == "DETECTOR") {
      Detector d;
      std::string act;
      s >> d.name >> d.cover >> act;
      if (d.cover == "--") d.cover = "  ";
      d.activity = std::stod(act);
      r.detectors.push_back(d);
    } else if (key == "VERSIONONLY") {
      r.version_only = true;
    } else {
      throw std::runtime_error("result text: unknown word " + key);
    }
  }
  return r;
}

void build_result_files(const fs::path& dir, const fs::path& workdir) {
  if (!fs::exists(dir)) return;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    const fs::path rel = fs::relative(e.path(), dir);
    // stem drops only the last extension: sub/T1.OUT.txt becomes sub/T1.OUT below workdir.
    const fs::path target = workdir / rel.parent_path() / rel.stem();
    // Opening an output file does not create its folders, so they must exist before the write.
    fs::create_directories(target.parent_path());
    write_result_file(parse_result_text(s.str()), target);
  }
}

}  // namespace plotin_test
