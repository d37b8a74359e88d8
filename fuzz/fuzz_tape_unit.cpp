// The master library read by line number, on fuzzed bytes: the count of
// lines and every line as 80 columns, compared with the lines found here
// independently (LF or CR LF, a short line blank-padded, a longer one cut,
// a line end at the very end of the file starting no further line).
//
// Input: one control byte (bit 0: look lines up from the end first, so that
// the index is built in another order), then the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/io/io.h"
#include "fuzz_support.h"

namespace {

constexpr int kUnit = 3;

std::vector<std::string> expected_lines(std::string_view s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t lf = s.find('\n', at);
    std::string_view l =
        s.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    std::string line(l.substr(0, 80));
    line.resize(80, ' ');
    out.push_back(line);
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  ws.put("MASTER.DAT", in.data(), in.size());
  const std::vector<std::string> want = expected_lines(in.rest());
  const auto n = static_cast<std::int64_t>(want.size());

  io::Units units(ws.system());
  units.open_tape(kUnit, "MASTER.DAT");
  io::TapeUnit& t = units.tape(kUnit);
  if ((c & 1) != 0) {
    FUZZ_CHECK(t.has_line(n) == (n >= 1));
    FUZZ_CHECK(!t.has_line(n + 1));
    if (n >= 1) FUZZ_CHECK(t.line(n) == want.back());
  }
  FUZZ_CHECK(!t.has_line(0) && !t.has_line(-1));
  for (std::int64_t k = 1; k <= n; ++k) {
    FUZZ_CHECK(t.has_line(k));
    FUZZ_CHECK(t.line(k) == want[static_cast<std::size_t>(k - 1)]);
  }
  FUZZ_CHECK(t.lines() == n);
  for (std::int64_t k : {std::int64_t{0}, n + 1, std::int64_t{-5}}) {
    bool failed = false;
    try {
      (void)t.line(k);
    } catch (const io::IoFailure&) {
      failed = true;
    }
    FUZZ_CHECK(failed);
  }
  return 0;
}
