// The readers of FLUXAD's result file taskname.OUT in RESPTAB (READOUT and
// READSPEC, through the whole run against a fixed library of three groups)
// and in PLOTIN (its three spectra written to taskname.NDF): whole runs with
// a fixed keyboard on a fuzzed JOB.OUT.
//
// Input: one control byte (bit 0: RESPTAB or PLOTIN), then JOB.OUT.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/io/io.h"
#include "fuzz_support.h"
#include "testsupport/xsl_text.h"
#include "utils/plotin/plotin.h"
#include "utils/resptab/resptab.h"

namespace {

namespace fs = std::filesystem;

// Three groups, as the result files of the tests: blocks with and without
// covariance rows, a cross-covariance block and one that lies beyond the
// groups.
const char* kLibrary = R"(
NG 3
TITLE FUZZ LIBRARY OF THREE GROUPS
ELIB 1e-10 1.0 5.0 20.0
BLOCK AU197G KIND 0 ITHR 1 DETSIZ -0.001 0.01 COVNAM CD COVTHC 0.02 0.1 ANISOT 100.0 MAT 7925 MT 102
XS 1.0 2.0 3.0
BLOCK IN115N KIND 1 ITHR 2 DETSIZ 0.0 0.0 COVNAM -- COVTHC 0.0 0.0 ANISOT 100.0 MAT 4931 MT 4
XS 0.5 0.25
ROWS 0.01 0.005 0.005 0.04
BLOCK IN115N KIND 2 ITHR 2 DETSIZ 0.0 0.0 COVNAM -- COVTHC 0.0 0.0 ANISOT 100.0 MAT 4931 MT 4
REF AU197G DETSIZ -1.0E-3 0.01 COVNAM CD COVTHC 0.02 0.1 MAT 7925 MT 102
ROWS 0.001 0.002 0.003 0.004
BLOCK FE54P KIND 0 ITHR 3 DETSIZ 0.00025 0.02 COVNAM B COVTHC 0.01 0.5 ANISOT 50.0 MAT 2625 MT 103
XS 2.0
)";

const char* kMatza =
    "3\r\n"
    "2600    26000.0    55.3670 26-FE-  0 \r\n"
    "4900    49000.0   113.8000 49-IN-  0 \r\n"
    "7900    79197.0  195.27100 79-AU-197 \r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  static const bool built = [&] {
    testsupport::build_xsl(kLibrary, ws.dir() / "JOB.XSL");
    ws.put("MATZA.DAT", kMatza);
    return true;
  }();
  (void)built;
  fuzz::Input in(data, size);
  const bool plot = (in.byte() & 1) != 0;
  // The outputs of the last run go, so that every run asks the same
  // questions.
  std::error_code ec;
  fs::remove(ws.dir() / "JOB.RSP", ec);
  fs::remove(ws.dir() / "JOB.NDF", ec);
  ws.put("JOB.OUT", in.data(), in.size());
  std::istringstream keyboard(plot ? "JOB\n\n" : "JOB\nd\n");
  std::ostringstream screen;
  const io::System sys(
      keyboard, screen, [] { return io::DateTime{1995, 6, 15, 12, 30, 45}; }, ws.dir());
  // Each run catches its own run-ending failures; anything escaping is a
  // finding.
  const int rc = plot ? plotin::run(sys) : resptab::run(sys);
  FUZZ_CHECK(rc >= 0 && rc <= 255);
  return 0;
}
