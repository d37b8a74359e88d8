// The adjustment program's library lookup (LIBFIND) on a fuzzed library:
// the library opened as the job dialog opens it, a few detectors sought
// (among them the reaction of the library's first block, so that a match
// is found and its covariance rows are staged), the scratch units written.
//
// Input: one control byte (the number of detectors, 1 to 4), then the
// library file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "adjust/fluxad.h"
#include "adjust/job.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/xsl.h"
#include "fuzz_support.h"

namespace {

namespace xsl = common::xsl;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  ws.put("LIB.XSL", in.data(), in.size());
  try {
    io::Units units(ws.system());
    common::ErrorLog log(common::FLUXAD_ERRTABLE);
    auto job = std::make_unique<fluxad::Job>();
    xsl::XslFile lib = xsl::XslFile::open_reader(units, fluxad::unit::kLibrary, "LIB.XSL");
    // The deck reader goes on only with the library's group count.
    if (lib.ng() < 1 || lib.ng() > fluxad::MAXG) return 0;
    const int ndet = 1 + c % 4;
    job->set_sizes(ndet, lib.ng());
    job->opt.nglib = lib.ng();
    auto& det = job->det;
    det.ndet = ndet;
    for (int i = 0; i < ndet; ++i) {
      det.name[static_cast<std::size_t>(i)] = "AU197G  ";
      det.cover[static_cast<std::size_t>(i)] = "  ";
    }
    if (lib.read_head4().nblk > 0 && lib.unit().records() >= xsl::kFirstBlock) {
      const xsl::BlockHead h = lib.read_blkhead(xsl::kFirstBlock);
      det.name[0] = h.name;
      det.cover[0] = h.covnam;
      det.p[0] = {h.detsiz[1], 0.0f};
      det.q[0] = {h.covthc[1], 0.0f};
    }
    units.open_null(fluxad::unit::kReport);
    units.open_seq(fluxad::unit::kXs, "FLUXAD10.SCR", io::Status::Scratch);
    units.open_seq(fluxad::unit::kXsCov, "FLUXAD09.SCR", io::Status::Scratch);
    (void)fluxad::LIBFIND(units, log, *job);
  } catch (const io::IoFailure&) {
    // A damaged library ends the run with its one line.
  }
  return 0;
}
