// The binary inputs of the tests are kept as text forms (libraries, result
// files, scratch files): the files of a folder, and the walk that turns every
// NAME.txt of a case's folder into the file NAME of its working directory.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace io {
class Units;
}

namespace testsupport {

// The bytes of a file; throws std::runtime_error when it cannot be opened.
std::string read_file(const std::filesystem::path& path);

// write(units) on the units of a system with no keyboard, no screen and a
// clock at zero, whose working directory is dir: the binary inputs are
// written through the platform's own units.
void with_units(const std::filesystem::path& dir, const std::function<void(io::Units&)>& write);

// Builds one file from its text form.
using TextBuilder = std::function<void(std::string_view text, const std::filesystem::path& file)>;

// For every file NAME.txt below dir: build(its text, workdir / NAME), at the
// same place below workdir (subfolders kept and made). A missing dir does
// nothing.
void build_from_texts(const std::filesystem::path& dir, const std::filesystem::path& workdir,
                      const TextBuilder& build);

}  // namespace testsupport
