// The files of a test: a working directory of its own, a file's bytes in and
// out, and the records of a text file written with CR LF line ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// A fresh empty directory below the system's temporary directory. Its name
// holds tag, the process and a serial number, so that tests run in parallel
// (ctest starts one process per test) never share one.
inline std::filesystem::path fresh_dir(const std::string& tag) {
  static std::atomic<int> serial{0};
  const std::filesystem::path p =
      std::filesystem::temp_directory_path() /
      (tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

// The bytes of a file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes bytes as the whole of the file.
inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The records of a text written with CR LF line ends: the text between the
// line ends, and what follows the last one when the text does not end with a
// line end.
inline std::vector<std::string> crlf_records(const std::string& all) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t q = all.find("\r\n", at);
    if (q == std::string::npos) {
      out.push_back(all.substr(at));
      break;
    }
    out.push_back(all.substr(at, q - at));
    at = q + 2;
  }
  return out;
}

}  // namespace testsupport
