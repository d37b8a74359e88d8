// SCRLIST's whole run on fuzzed scratch files KELO.SC1 to KELO.SC4: the
// group-count question answered from the input, each file present or not,
// the four listings written to KELOSCR.LOG and the normal end.
//
// Input: one control byte (bits 0-2: the group count typed; bits 4-7: which
// of KELO.SC1 .. SC4 are left out), the lengths of KELO.SC1, SC2 and SC3 as
// three 16-bit numbers (low byte first), then the four files one after the
// other (KELO.SC4 the rest).
#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/io/io.h"
#include "fuzz_support.h"
#include "utils/scrlist/scrlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  std::array<std::size_t, 4> len{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t lo = in.byte();
    len[k] = lo | (static_cast<std::size_t>(in.byte()) << 8);
  }
  std::error_code ec;
  fs::remove(ws.dir() / "KELOSCR.LOG", ec);
  for (std::size_t k = 0; k < 4; ++k) {
    const std::string name = "KELO.SC" + std::to_string(k + 1);
    const std::size_t n = k == 3 ? in.size() : std::min(len[k], in.size());
    if ((c >> (4 + k)) & 1) {
      fs::remove(ws.dir() / name, ec);
    } else {
      ws.put(name, in.data(), n);
    }
    for (std::size_t i = 0; i < n; ++i) (void)in.byte();
  }
  std::istringstream keyboard(std::to_string(c & 7) + "\n");
  std::ostringstream screen;
  const io::System sys(
      keyboard, screen, [] { return io::DateTime{1995, 6, 15, 12, 30, 45}; }, ws.dir());
  // The run catches its own run-ending failures; anything else escaping is
  // a finding.
  const int rc = scrlist::run(sys);
  FUZZ_CHECK(rc >= 0 && rc <= 255);
  return 0;
}
