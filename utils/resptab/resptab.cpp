// The main routine of RESPTAB: dialog, the three spectra, the heading and
// one line per library block of kind 0 or 1.
#include "utils/resptab/resptab.h"

#include <memory>
#include <string>

#include "common/dialog_util.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/xsl.h"

namespace resptab {

namespace {

constexpr char PM = '\xF1';  // the plus-minus sign of code page 437

// The job's arrays: three spectra and one block at a time.
struct Work {
  Spectrum INPUT, NORMD, OUTPUT;
  LibraryBlock blk;
};

int stop_with(io::Units& units, int rc) {
  layout::write(units.text(unit::kConsole), "(\" Return code \",I1)", rc);
  return rc;
}

void write_heading(io::TextUnit& rep, const std::string& TITLE1, const std::string& TITLE2) {
  layout::write(rep, "(\"1\")");
  layout::write(rep, "(1X,A)", TITLE1);
  layout::write(rep, "(1X,A)", TITLE2);
  layout::write(rep, "()");
  layout::write(rep, "(8X,\"DETECTOR\",22X,\"COVER\",17X,\"ANIS   MAT MT\",21X,\"RESPONSES\")");
  layout::write(rep,
                "(\" NAME\",10X,\"GEOMETRY\",8X,\" NAME\",10X,\"GEOMETRY\",8X,13X,\"INPUT\",6X,A,"
                "\" %  \",\"NORMALIZED \",A,\" %  OUTPUT\",5X,A,\" %\")",
                PM, PM, PM);
  layout::write(rep, "()");
}

// RESPONSE for the block at record first. A response or deviation that a
// 32-bit real cannot hold, or a variance below 0, has no line to print: the
// run ends with the library failure naming the block and the spectrum.
void response(const common::xsl::XslFile& lib, std::int32_t first, std::int32_t NG,
              const LibraryBlock& blk, const Spectrum& s, std::string_view spectrum, float& R,
              float& DR) {
  const ResponseStatus st = RESPONSE(NG, blk, s, R, DR);
  if (st == ResponseStatus::Ok) return;
  const std::string at = "BLOCK AT RECORD " + std::to_string(first) + " (" +
                         common::trimmed(blk.head.name) + "), THE " + std::string(spectrum) +
                         " SPECTRUM: ";
  switch (st) {
    case ResponseStatus::ResponseRange:
      lib.unit().fail(at + "THE RESPONSE IS BEYOND THE RANGE OF A 32-BIT REAL");
    case ResponseStatus::DeviationRange:
      lib.unit().fail(at + "THE DEVIATION OF THE RESPONSE IS BEYOND THE RANGE OF A 32-BIT REAL");
    case ResponseStatus::NegativeVariance:
      lib.unit().fail(at + "THE VARIANCE OF THE RESPONSE IS NEGATIVE");
    case ResponseStatus::Ok:
      break;
  }
}

int job(io::Units& units) {
  std::int32_t NG = 0;
  if (JOBDIALOG(units, NG) > 0) return stop_with(units, 1);

  common::xsl::XslFile lib(units.direct(unit::kLibrary), NG);
  ResultReader out(units.text(unit::kResult));
  auto w = std::make_unique<Work>();
  std::string TITLE2;
  if (READOUT(out, NG, TITLE2, w->INPUT, w->NORMD, w->OUTPUT) > 0) return stop_with(units, 2);

  const std::string TITLE1 = lib.read_description().substr(0, 72);
  const std::int32_t NBLK = lib.read_head4().nblk;

  io::TextUnit& rep = units.text(unit::kReport);
  write_heading(rep, TITLE1, TITLE2);

  std::int32_t NREC = common::xsl::kFirstBlock;
  for (std::int32_t i = 1; i <= NBLK; ++i) {
    const std::int32_t first = NREC;
    LIBBLOCK(lib, NG, NREC, w->blk);
    const common::xsl::BlockHead& h = w->blk.head;
    if (h.icov > 1) continue;  // a cross-covariance block has no response of its own
    const bool marked = h.detsiz[0] < 0.0f;
    const char mark = marked ? '@' : '=';
    const float size1 = marked ? -h.detsiz[0] : h.detsiz[0];
    float R1 = 0, DR1 = 0, R2 = 0, DR2 = 0, R3 = 0, DR3 = 0;
    response(lib, first, NG, w->blk, w->INPUT, "INPUT", R1, DR1);
    response(lib, first, NG, w->blk, w->NORMD, "NORM-D", R2, DR2);
    response(lib, first, NG, w->blk, w->OUTPUT, "OUTPUT", R3, DR3);
    layout::write(rep, "(1X,A,2X,A,1P,2E10.3,1X,A,1P,2E10.3,0P,F10.3,I5,I4,3(1P,E10.3,0P,F6.2))",
                  h.name, mark, size1, h.detsiz[1], h.covnam, h.covthc[0], h.covthc[1], h.anisot,
                  h.mat, h.mt, R1, DR1, R2, DR2, R3, DR3);
  }

  rep.flush();
  units.close(unit::kReport, true);
  units.close(unit::kLibrary, true);
  units.close(unit::kResult, true);
  layout::write(units.text(unit::kConsole), "(\" Stop - Program terminated.\")");
  return 0;
}

}  // namespace

int run(const io::System& sys) {
  return common::run_console_job(sys, unit::kConsole, unit::kKeyboard, job);
}

}  // namespace resptab
