// Whether a run leaves files alone: a golden case is run as usual, and every
// file that the working directory held before the run and that the guard
// picks must hold the same bytes afterwards. For the programs' inputs (which
// no program may change) and for old outputs that the dialog was told to keep.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>

#include "testsupport/golden.h"
#include "testsupport/text_inputs.h"

namespace testsupport {

// Runs case_dir (golden::run_case with prepare) and returns one line for each
// guarded file that changed or vanished; empty when every one is as it was.
// guard gets the file's path relative to the working directory.
inline std::string changed_files(
    const std::filesystem::path& case_dir, const std::function<int(const io::System&)>& run,
    const std::function<void(const std::filesystem::path&, const std::filesystem::path&)>& prepare,
    const std::function<bool(const std::string&)>& guard) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> before;
  golden::Options opt;
  opt.keep_workdir = true;
  opt.prepare = [&](const fs::path& cd, const fs::path& wd) {
    if (prepare) prepare(cd, wd);
    for (const auto& e : fs::recursive_directory_iterator(wd)) {
      if (!e.is_regular_file()) continue;
      const std::string rel = fs::relative(e.path(), wd).generic_string();
      if (guard(rel)) before[rel] = read_file(e.path());
    }
  };
  const golden::Outcome out = golden::run_case(case_dir, run, opt);
  std::string report;
  for (const auto& [name, bytes] : before) {
    const fs::path p = out.workdir / name;
    if (!fs::exists(p)) {
      report += name + ": removed by the run\n";
    } else {
      const std::string d = golden::first_difference(bytes, read_file(p));
      if (!d.empty()) report += name + ": changed by the run: " + d;
    }
  }
  std::error_code ec;
  fs::remove_all(out.workdir, ec);
  return report;
}

// The extension of a file name in upper case ("JOB.dat" gives "DAT").
inline std::string upper_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  std::string e = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return e;
}

}  // namespace testsupport
