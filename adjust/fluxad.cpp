// The main routine of FLUXAD: the job flow from the banner to the error
// summary, and the page headers of the report.
#include "adjust/fluxad.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "adjust/dialog.h"
#include "adjust/steps.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"

namespace fluxad {

namespace {

using common::ErrorLevel;

constexpr std::array<const char*, 12> MONTHS = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The program word in block letters, each letter drawn with its own capital:
// five lines of exactly kDrawingWidth characters after the 17 blanks.
constexpr std::size_t kDrawingWidth = 46;
constexpr std::array<std::string_view, 5> kDrawing = {
    "FFFFFF  L       U    U  X    X    AA    DDDDD ",
    "F       L       U    U   X  X    A  A   D    D",
    "FFFF    L       U    U    XX    AAAAAA  D    D",
    "F       L       U    U   X  X   A    A  D    D",
    "F       LLLLLL   UUUU   X    X  A    A  DDDDD ",
};
static_assert(std::all_of(kDrawing.begin(), kDrawing.end(),
                          [](std::string_view l) { return l.size() == kDrawingWidth; }));

std::string mode_text(int mode) {
  const char* t = mode == 1   ? "TOP OF THE LOG"
                  : mode == 2 ? "OUTPUT OF THE NEUTRON SPECTRUM ADJUSTMENT JOB"
                              : "END OF JOB";
  return common::pad(t, 45);
}

// The units of the job closed at the end: the scratch files deleted, the
// library and the deck kept; the result file kept or deleted as asked.
void close_job_units(io::Units& units, bool keep_result) {
  units.close(unit::kFcov, false);
  units.close(unit::kFcovAdj, false);
  units.close(unit::kFcovIn, false);
  units.close(unit::kLibrary, true);
  units.close(unit::kResult, keep_result);
  units.close(unit::kDeck, true);
  units.close(unit::kXsCov, false);
  units.close(unit::kXs, false);
  units.close(unit::kDeckCopy, false);
}

class MainRoutine {
 public:
  MainRoutine(io::Units& units, common::ErrorLog& log, Job& job, SolveWork& sw)
      : units_(units), log_(log), job_(job), sw_(sw) {}

  int run();

 private:
  // A stop that ends the run through the summary alone, every file left as
  // it stands.
  int stop(int code) {
    log_.ERRREC(code);
    return log_.ERRSUM(ErrorLevel(code), units_);
  }
  // The end after a deck error of level 20 or more: the closing page
  // header, the result and scratch files deleted, the report left open.
  int stop_after_deck() {
    BANNER(units_, job_.title, 3, unit::kReport, ier_.value());
    close_job_units(units_, false);
    return log_.ERRSUM(ier_, units_);
  }
  // The normal end.
  int finish() {
    BANNER(units_, job_.title, 3, unit::kReport, ier_.value());
    if (job_.opt.lprint) units_.close(unit::kReport, true);
    close_job_units(units_, true);
    return log_.ERRSUM(ier_, units_);
  }
  ErrorLevel conschk(int stage, const DVec& cx, const GVec& phix, int ndof) {
    const ConsData in{job_.nd, job_.ng, job_.ndg, job_.ameas, job_.a0m, job_.phi, job_.lim};
    return CONSCHK(units_, log_, in, cx, phix, job_.cons, ndof, stage);
  }
  ErrorLevel solve(bool lf0) {
    const SolveData data{job_.title,   job_.nd,    job_.ng,     job_.fscale, job_.opt.rinf,
                         job_.detid,   job_.ameas, job_.a0m,    job_.e,      job_.phi,
                         job_.partact, job_.acalc, job_.phiadj, job_.acadj,  job_.f0};
    return SOLVE(units_, log_, lf0, data, sw_);
  }

  io::Units& units_;
  common::ErrorLog& log_;
  Job& job_;
  SolveWork& sw_;
  ErrorLevel ier_;
};

int MainRoutine::run() {
  io::TextUnit& con = units_.text(unit::kConsole);
  BANNER(units_, job_.title, 0, unit::kConsole, 0);

  const ErrorLevel dialog = JOBDIALOG(units_, job_.opt);
  if (dialog.at_least(1)) return stop(dialog.value());

  // Title and size record, read before the deck reader takes over.
  io::TextUnit& deck = units_.text(unit::kDeck);
  std::string line;
  if (!deck.next_line(line)) return stop(53);
  job_.title = common::pad(line, 72);
  BANNER(units_, job_.title, 1, job_.opt.iout, 0);
  std::int32_t nd = 0, ng = 0;
  if (layout::read_free(deck, nd, ng) != layout::FreeStatus::Ok) return stop(53);
  if (ng > MAXG || nd > MAXD) return stop(61);
  if (ng != job_.opt.nglib) return stop(61);
  job_.set_sizes(nd, ng);

  ier_ |= READDECK(units_, log_, job_);
  if (ier_.at_least(20)) return stop_after_deck();

  BANNER(units_, job_.title, 2, unit::kReport, 0);
  CALCACT(units_, job_.nd, job_.ng, job_.phi, job_.partact, job_.acalc, job_.xsbuf);
  CHI2LIM(job_.nd, job_.lim);

  ErrorLevel ier2;
  if (job_.opt.lcons) ier2 = conschk(1, job_.acalc, job_.phi, job_.nd);
  ier_ |= ier2;
  if (ier_.at_least(20)) return finish();

  // A reaction whose calculated activity cannot be scaled stops the job as
  // a deck error does.
  ier_ |= SCALESPEC(units_, log_, job_.nd, job_.ng, job_.detid, job_.ameas, job_.a0m, job_.phi,
                    job_.partact, job_.acalc, job_.fscale);
  if (ier_.at_least(20)) return stop_after_deck();
  ier2 = ErrorLevel();
  if (job_.opt.lcons) ier2 = conschk(2, job_.acalc, job_.phi, job_.nd);
  ier_ |= ier2;

  layout::write(con, "(\" SOLVING THE CHI2-PROBLEM FOR \",A,\" NORMALIZATION FACTOR\")", "\"F0\"");
  ier2 = solve(true);
  ier_ |= ier2;
  if (ier2.at_least(20)) return finish();

  CHI2LIM(job_.ndg, job_.lim);
  ier2 = ErrorLevel();
  if (job_.opt.lcons) ier2 = conschk(3, job_.acalc, job_.phi, job_.ndg);
  ier_ |= ier2;

  layout::write(con, "(\" SOLVING THE CHI2-PROBLEM FOR THE NEUTRON FLUX \",\"DENSITY SPECTRUM\")");
  ier2 = solve(false);
  ier_ |= ier2;
  if (ier2.at_least(20)) return finish();

  ier2 = ErrorLevel();
  if (job_.opt.lcons) ier2 = conschk(4, job_.acadj, job_.phiadj, job_.ndg);
  ier_ |= ier2;
  return finish();
}

}  // namespace

void BANNER(io::Units& units, std::string_view title, int mode, int iunit, int icode) {
  int year = 0, month = 1, day = 0, hour = 0, minute = 0, second = 0;
  common::GETDATE(units.system(), year, month, day);
  common::GETTIME(units.system(), hour, minute, second);
  const std::string mm = {static_cast<char>('0' + minute / 10),
                          static_cast<char>('0' + minute % 10)};
  const char* mon = MONTHS[static_cast<std::size_t>((month - 1) % 12)];

  io::TextUnit& out = units.text(iunit);
  layout::write(out, "(A)", common::kFormFeed);
  for (int i = 0; i < 12; ++i) out.record("", false);
  for (std::string_view l : kDrawing) layout::write(out, "(17X,A)", l);
  out.record("", false);
  layout::write(out, "(17X,\"VERSION 95-1\",13X,A3,I3,\",\",I5,I6,\":\",A2)", mon, day, year, hour,
                mm);
  for (int i = 0; i < 4; ++i) out.record("", false);
  if (mode == 0) return;

  if (mode == 1) {
    layout::write(units.text(unit::kResult),
                  "(\"FLUXAD/PC VERSION 95-1\",3X,A3,I3,\",\",I5,I6,\":\",A2)", mon, day, year,
                  hour, mm);
  }
  layout::write(out, "(1X,A//)", common::pad(title, 72));
  if (mode == 3) {
    layout::write(out, "(1X,A/\" CONDITION CODE =\",I4//)", mode_text(3), icode);
  } else {
    layout::write(out, "(1X,A//)", mode_text(mode));
  }
  if (mode == 2) {
    layout::write(out, "(\" THE \",A,A,A,A,\" VALUES ARE 1 SIGMAS (67 % CONF. LEVEL)\"//)", "\"",
                  "\xF1", " %", "\"");
  }
}

int run(const io::System& sys) {
  return io::guarded(sys, [&sys]() -> int {
    io::Units units(sys);
    units.connect_screen(unit::kConsole);
    units.connect_keyboard(unit::kKeyboard);
    common::ErrorLog log(common::FLUXAD_ERRTABLE);
    // The job's arrays are large for a stack: one allocation of fixed size.
    auto job = std::make_unique<Job>();
    auto sw = std::make_unique<SolveWork>();
    MainRoutine m(units, log, *job, *sw);
    return m.run();
  });
}

}  // namespace fluxad
