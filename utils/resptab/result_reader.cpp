// READOUT and READSPEC: the three spectrum blocks of taskname.OUT, found by
// the tags in columns 73 to 80 of their header records.
#include <cstdlib>
#include <string>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "utils/resptab/resptab.h"

namespace resptab {

bool ResultReader::next_line(std::string& line) {
  if (!unit_.next_line(line)) return false;
  ++nrec_;
  return true;
}

void ResultReader::fail(const std::string& operation) const { unit_.fail(operation); }

std::string ResultReader::record(std::string_view what) {
  std::string line;
  if (!next_line(line)) {
    fail("READ OF RECORD " + std::to_string(nrec_ + 1) + " (" + std::string(what) +
         "): END OF FILE");
  }
  return line;
}

namespace {

[[noreturn]] void free_failure(const ResultReader& r, layout::FreeStatus st, int nrec,
                               std::string_view what) {
  if (st == layout::FreeStatus::End) {
    r.fail("READ OF " + std::string(what) + " FROM RECORD " + std::to_string(nrec + 1) +
           " ON: END OF FILE");
  }
  r.fail("READ OF " + std::string(what) + " FROM RECORD " + std::to_string(nrec + 1) +
         " ON: NOT THE NUMBERS EXPECTED");
}

}  // namespace

void ResultReader::values(std::span<float> v, std::string_view what) {
  const int at = nrec_;
  layout::TargetList t;
  t.add(v);
  const layout::FreeStatus st = layout::read_free_items(*this, t.list);
  if (st != layout::FreeStatus::Ok) free_failure(*this, st, at, what);
}

void ResultReader::integer(std::int32_t& v, std::string_view what) {
  const int at = nrec_;
  const layout::FreeStatus st = layout::read_free(*this, v);
  if (st != layout::FreeStatus::Ok) free_failure(*this, st, at, what);
}

namespace {

// Passes over records up to the header that carries tag in columns 73 to 80
// (blank-filled where the record is shorter).
void find_tag(ResultReader& out, std::string_view tag) {
  const std::string what = "THE SEARCH FOR THE TAG \"" + std::string(tag) + "\"";
  while (true) {
    const std::string rec = out.record(what);
    std::string found;
    if (!layout::read(rec, "(72X,A8)", layout::Blanks::Null, found)) {
      out.fail(what + ": UNREADABLE RECORD");
    }
    if (common::pad(found, 8) == tag) return;
  }
}

}  // namespace

void READSPEC(ResultReader& out, Spectrum& s, std::int32_t N) {
  const auto n = static_cast<std::size_t>(N > 0 ? N : 0);
  std::array<float, kMaxGroups> W{};
  out.record("SPE");
  out.values(std::span<float>(s.PHI).first(n), "THE GROUP FLUXES");
  out.record("STD");
  out.values(std::span<float>(W).first(n), "THE STANDARD DEVIATIONS");
  out.record("KOR");
  // Row I of the lower triangle, r(I, 1..I) x 1.0E6, into B(1..I, I).
  for (std::int32_t i = 1; i <= N; ++i) {
    out.values(s.B.column(i, i), "A CORRELATION ROW");
  }
  // Scaled correlations to covariances: 1.0E-6 for the scale, (1/100)**2 for
  // the two percentages. The six factors are multiplied out in 64 bits and
  // rounded once, as stored: in 32 bits the running product overflows for
  // group fluxes above about 1.0E15. A covariance that a 32-bit real cannot
  // hold (fluxes of 1.0E30 with a deviation of some per cent) is refused
  // here, as a value of the file that cannot be read into its place.
  for (std::int32_t i = 1; i <= N; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    for (std::int32_t j = 1; j <= i; ++j) {
      const auto jj = static_cast<std::size_t>(j - 1);
      const double b =
          static_cast<double>(s.B(j, i)) * s.PHI[jj] * s.PHI[ii] * W[jj] * W[ii] * 1.0e-10;
      if (!fits_32(b)) {
        out.fail("THE COVARIANCE OF GROUPS " + std::to_string(j) + " AND " + std::to_string(i) +
                 " IS BEYOND THE RANGE OF A 32-BIT REAL");
      }
      s.B(j, i) = static_cast<float>(b);
    }
  }
  for (std::int32_t i = 2; i <= N; ++i) {
    for (std::int32_t j = 1; j <= i - 1; ++j) s.B(i, j) = s.B(j, i);
  }
}

int READOUT(ResultReader& out, std::int32_t NG, std::string& TITLE2, Spectrum& INPUT,
            Spectrum& NORMD, Spectrum& OUTPUT) {
  TITLE2 = common::pad(out.record("THE VERSION RECORD"), 72);
  find_tag(out, " INPUT  ");
  std::int32_t NGOUT = 0;
  out.integer(NGOUT, "THE GROUP COUNT");
  const int ierr = std::abs(NGOUT - NG);
  if (ierr > 0) return ierr;
  // A result file of the adjustment program never has more groups than the
  // arrays hold; one that does cannot be read into them.
  if (NGOUT > kMaxGroups) {
    out.fail("THE RESULT FILE HAS " + std::to_string(NGOUT) + " GROUPS, MORE THAN THE " +
             std::to_string(kMaxGroups) + " THIS PROGRAM HOLDS");
  }
  READSPEC(out, INPUT, NGOUT);
  find_tag(out, " NORM-D ");
  out.record("THE GROUP COUNT");
  READSPEC(out, NORMD, NGOUT);
  find_tag(out, " OUTPUT ");
  out.record("THE GROUP COUNT");
  READSPEC(out, OUTPUT, NGOUT);
  return 0;
}

}  // namespace resptab
