/*
 * Turns text fixtures into working files: it walks a folder, reads each .txt file whole and hands
 * its bytes to a caller's builder, which can write its output through temporary platform units.
 */
#include "testsupport/text_inputs.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/io/io.h"

namespace testsupport {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void with_units(const fs::path& dir, const std::function<void(io::Units&)>& write) {
  std::istringstream no_keys;
  std::ostringstream no_screen;
  io::System sys(
      no_keys, no_screen, [] { return io::DateTime{}; }, dir);
  io::Units units(sys);
  write(units);
}

void build_from_texts(const fs::path& dir, const fs::path& workdir, const TextBuilder& build) {
  if (!fs::exists(dir)) return;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Only the last suffix counts, and stem() drops only that one: lib/JOB.XSL.txt passes and its
    // target ends in lib/JOB.XSL.
    if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
    const fs::path rel = fs::relative(e.path(), dir);
    const fs::path target = workdir / rel.parent_path() / rel.stem();
    fs::create_directories(target.parent_path());
    build(read_file(e.path()), target);
  }
}

}  // namespace testsupport
