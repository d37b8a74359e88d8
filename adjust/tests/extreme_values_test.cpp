// Whole FLUXAD runs of the small job with one extreme but finite deck value
// each: a value whose square leaves the 64-bit range is refused by the deck
// reader with the code of its kind, a computed quantity beyond the range
// stops the job with the code of the step, and no run prints or stores an
// infinite or undefined number, or ends with return code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "adjust/fluxad.h"
#include "common/io/io.h"
#include "testsupport/golden.h"
#include "testsupport/test_files.h"
#include "testsupport/xsl_text.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSmall = fs::path(GOLDEN_DIR) / "fluxad" / "small";

struct Case {
  const char* name;
  const char* from;  // text of the small deck replaced
  const char* to;
  int rc;
  const char* message;  // the coded message the report must hold
};

// The small deck's flux block, and one whose first relative variance is
// 1e200 %^2 (a deviation of 1e100 %, far beyond 32-bit reals).
const char* const kFluxBlock =
    "STD\n20 15 15 12 18\nLOWER\n1 0.5 0.2 0 0  1 0.5 0.2 0  1 0.5 0.2  1 0.5  1\n";
const char* const kHugeVariance = "REL\nUPPER\n1E200 0 400 0 0 400 0 0 0 400 0 0 0 0 400\n";

const Case kCases[] = {
    {"activity_1e-300", "AU197G 2.51E12", "AU197G 1E-300", 3, " ??? 34 ??? MEANINGLESS ACTIVITY!"},
    {"activity_1e200", "AU197G 2.51E12", "AU197G 1E200", 5, " ??? 53 ??? DOS ERROR READING"},
    {"activity_std_1e200", "STD\n5 4 6", "STD\n1E200 4 6", 3,
     " ??? 35 ??? MEANINGLESS ACTIVITY STD!"},
    {"activity_std_1e-160", "STD\n5 4 6", "STD\n1E-160 4 6", 3,
     " ??? 35 ??? MEANINGLESS ACTIVITY STD!"},
    {"flux_1e200", "FIGRP\n1.0E10", "FIGRP\n1.0E200", 3, " ??? 37 ??? MEANINGLESS FLUX!"},
    {"flux_1e-160", "FIGRP\n1.0E10", "FIGRP\n1.0E-160", 3, " ??? 37 ??? MEANINGLESS FLUX!"},
    {"flux_std_1e200", "STD\n20 15", "STD\n1E200 15", 3, " ??? 38 ??? MEANINGLESS FLUX STD!"},
    {"flux_variance_1e200", kFluxBlock, kHugeVariance, 3,
     " ??? 39 ??? MEANINGLESS CALCULATED ACTIVITY!"},
    // An activity far below the calculated one: the relative residual of the
    // consistency check before scaling overflows.
    {"activity_1e-150", "AU197G 2.51E12", "AU197G 1E-150", 2,
     " ??? 21 ??? CONSISTENCY CHECK FAILED."},
    // Large and small but representable spectra: complete runs (the
    // chi-square warning only).
    {"flux_all_1e150", "1.0E10 5.0E9 8.0E9 6.0E9 3.0E9", "1E150 1E150 1E150 1E150 1E150", 1,
     " ??? 13 ??? WARNING. THE CHI-SQUARE IS TOO HIGH!"},
    {"flux_all_1e-150", "1.0E10 5.0E9 8.0E9 6.0E9 3.0E9", "1E-150 1E-150 1E-150 1E-150 1E-150", 1,
     " ??? 13 ??? WARNING. THE CHI-SQUARE IS TOO HIGH!"},
};

// The spellings of an infinite or undefined number that a formatter can
// produce; the programs' own texts hold none of them (RINF is upper case).
bool holds_undefined_number(const std::string& text) {
  for (const char* w : {"NaN", "nan", "NAN", "Inf", "inf"}) {
    if (text.find(w) != std::string::npos) return true;
  }
  return false;
}

TEST(FluxadExtremeValues, RefusedWithTheirCodeAndNeverPrintedAsUndefined) {
  const std::string deck = testsupport::slurp(kSmall / "in" / "JOB.DAT");
  ASSERT_FALSE(deck.empty());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string d = deck;
    const std::size_t at = d.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    d.replace(at, std::string(c.from).size(), c.to);

    const fs::path dir = testsupport::fresh_dir("fluxad_extreme");
    testsupport::spit(dir / "JOB.DAT", d);
    testsupport::build_libraries(kSmall / "lib", dir);
    std::istringstream keyboard("JOB\nD\nY\n\n1\nY\n");
    std::ostringstream screen;
    const int rc = fluxad::run(io::System(keyboard, screen, golden::fixed_clock, dir));

    EXPECT_EQ(rc, c.rc);
    EXPECT_NE(rc, 0);
    const std::string lpt = testsupport::slurp(dir / "JOB.LPT");
    EXPECT_NE(lpt.find(c.message), std::string::npos) << "no line " << c.message;
    EXPECT_FALSE(holds_undefined_number(screen.str())) << screen.str();
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename() == "JOB.DAT" || e.path().filename() == "JOB.XSL") continue;
      EXPECT_FALSE(holds_undefined_number(testsupport::slurp(e.path())))
          << e.path().filename().string();
    }
    fs::remove_all(dir);
  }
}

}  // namespace
