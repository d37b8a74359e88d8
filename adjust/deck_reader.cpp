// READDECK and READDET: the adjustment deck from the record after the size
// record to the END record, with every check of the values, the input log,
// the detector identifications and the flux covariance scratch records.
//
// FCOVROW (units 1 and 3): NG 64-bit reals, column I of the relative flux
// covariance FCOV, one record per column I = 1 .. NG.
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adjust/fluxad.h"
#include "common/deck_flux.h"
#include "common/deck_matrix.h"
#include "common/deck_scanner.h"
#include "common/detector_record.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/sand_grid.h"
#include "common/text.h"

namespace fluxad {

std::string MATMTNAME(int mat, int mt) {
  std::string name = layout::format1("(I4,\".\",I3)", mat, mt);
  name = common::pad(name, 8);
  for (char& c : name) {
    if (c == ' ') c = '0';
  }
  return name;
}

namespace {

using common::ErrorLevel;

constexpr int kWspValues = common::kSandGroups;  // weighting spectrum on the SAND II groups

// The activities, the group fluxes and their absolute deviations enter the
// job's covariances squared. A value whose square overflows or falls below
// the normal 64-bit range would make a variance infinite or vanish (and its
// inverse infinite), so such a value is refused where the deck gives it.
bool square_representable(double v) {
  const double q = v * v;
  return std::isfinite(q) && q >= DBL_MIN;
}

class DeckReader {
 public:
  DeckReader(io::Units& units, common::ErrorLog& log, Job& job)
      : units_(units),
        log_(log),
        job_(job),
        ilog_(job.opt.ilog),
        rep_(units.text(unit::kReport)),
        logu_(units.text(job.opt.ilog)),
        // No lower bound is set on the sizes: a size below zero reads as none.
        nd_(std::max(job.nd, 0)),
        ng_(std::max(job.ng, 0)),
        ng1_(std::max(job.ng1, 0)) {}

  ErrorLevel run();

 private:
  // Outcome of a part of the reader: go on, or return at once (41, 53).
  enum class Go { On, Return };

  // The form-feed record before the first of the value messages when the
  // input log goes to the null device, so that the messages start a page.
  void page_break() {
    if (lff_) {
      rep_.record(common::kFormFeed, false);
      lff_ = false;
    }
  }
  Go error53() {
    ier_ |= log_.raise(53, rep_, "(\" ??? 53 ??? DOS ERROR READING THE USER'S INPUT\")");
    return Go::Return;
  }
  Go error41(const std::string& key) {
    ier_ |= log_.raise(41, rep_, "(/\" ??? 41 ??? KEYWORD ERROR: \",A)", key);
    return Go::Return;
  }
  // NEXTREC, with KEY3 and KEY5 of the record; false at the end of the deck.
  bool next_record() {
    bool leof = false;
    common::NEXTREC(common::ScanVariant::Fluxad, units_, iuse_, line_, ilog_, leof);
    if (leof) return false;
    key3_ = line_.substr(0, 3);
    key5_ = line_.substr(0, 5);
    return true;
  }
  // One free-form read of the deck unit in use.
  bool read_values(std::span<double> v) {
    if (v.empty()) return true;
    return layout::read_free(units_.text(iuse_), v) == layout::FreeStatus::Ok;
  }

  Go read_detectors();
  ErrorLevel apply_token(const common::DetToken& t, std::size_t d, bool stored, bool& lnoact);
  std::string detid(int i) const;
  Go read_uncertainty(int n, std::span<double> s, std::span<double> c);
  void check_activity_std();
  void check_flux_std();
  void report_failures(const std::vector<common::MatFailure<double>>& f);
  void normalise(int n, std::span<const double> s, double* c);
  Go read_boundaries();
  Go read_flux();
  Go read_closing();
  void check_library_grid();
  void make_covariances();
  void write_fcov();

  io::Units& units_;
  common::ErrorLog& log_;
  Job& job_;
  int ilog_;
  io::TextUnit& rep_;
  io::TextUnit& logu_;
  const int nd_, ng_, ng1_;
  int iuse_ = unit::kDeck;
  bool lff_ = false;
  std::string line_, key3_, key5_;
  ErrorLevel ier_;
  // The layout of the block in hand and whether it was a REL block.
  common::MatLayout lay_ = common::MatLayout::Upper;
  bool rel_ = false;
  std::array<double, MAXG * MAXG + MAXG> buf_{};
  std::array<double, kWspValues> wsp_{};  // read and not used
  std::string wspttl_;
};

// ---------------------------------------------------------------------------
// Detector section

std::string DeckReader::detid(int i) const {
  const std::size_t d = static_cast<std::size_t>(i - 1);
  const DetectorArea& a = job_.det;
  const float p1 = a.p[d][0];
  return layout::format1("(A8,1X,A1,1P,2E10.3,1X,A2,1P,2E10.3,2P,F7.2)", a.name[d],
                         p1 < 0.0f ? "@" : "=", std::fabs(p1), a.p[d][1], a.cover[d], a.q[d][0],
                         a.q[d][1], a.r[d]);
}

ErrorLevel DeckReader::apply_token(const common::DetToken& t, std::size_t d, bool stored,
                                   bool& lnoact) {
  DetectorArea& a = job_.det;
  switch (t.kind) {
    case common::DetToken::Activity:
      if (stored) job_.ameas[d] = t.value;
      lnoact = false;
      break;
    case common::DetToken::DetValue:
    case common::DetToken::DetNegValue:
      if (stored) a.p[d][0] = t.value32;
      break;
    case common::DetToken::Anisotropy:
      if (stored) a.r[d] = t.value32;
      break;
    case common::DetToken::Cover:
      if (stored) {
        a.cover[d] = t.cover;
        if (t.has_value) a.q[d][0] = t.value32;
      }
      break;
    case common::DetToken::IllegalCover:
      return log_.raise(33, rep_, "(\" ??? 33 ??? ILLEGAL COVER DATA: \",A)", t.text);
    case common::DetToken::BadNumber:
      break;  // handled by the caller
  }
  return ErrorLevel();
}

// READDET: the detector records up to the keyword that ends the section.
// Records beyond the limit of MAXD are counted in NDET but not stored.
DeckReader::Go DeckReader::read_detectors() {
  DetectorArea& a = job_.det;
  const int nd = job_.nd;
  ErrorLevel ierl;
  a.ndet = 0;
  bool lnoact = false;
  for (int i = 0; i < MAXD; ++i) {
    job_.ameas[static_cast<std::size_t>(i)] = 0.0;
    job_.detid[static_cast<std::size_t>(i)] = std::string(60, ' ');
  }

  while (true) {
    // The identification of a record is made when the next one is read.
    if (a.ndet > 0 && a.ndet <= MAXD)
      job_.detid[static_cast<std::size_t>(a.ndet - 1)] = detid(a.ndet);
    if (!next_record()) break;
    if (lnoact) a.ndet -= 1;  // a record without activity gives its place back
    lnoact = true;

    const common::DetRecord rec = common::classify_detector_record(line_);
    if (rec.first == common::DetRecord::EndOfSection) {
      if (a.ndet != nd) {
        ierl |= log_.raise(31, rep_, "(\" ??? 31 ??? KEYWORD READ INSTEAD OF DETECTOR DATA\")");
        layout::write(rep_,
                      "(12X,\"EXPECTED NO OF REACTIONS:\",I4/12X,\"ACTUAL NO OF REACTIONS:\",I6)",
                      nd, a.ndet);
      }
      units_.text(iuse_).backspace();
      ierl |= LIBFIND(units_, log_, job_);
      ier_ |= ierl;
      return Go::On;
    }

    a.ndet += 1;
    layout::write(logu_, "(1X,A)", line_);
    const bool stored = a.ndet <= MAXD;
    const std::size_t d = static_cast<std::size_t>(a.ndet - 1);
    if (stored) {
      a.p[d] = {0.0f, 0.0f};
      a.q[d] = {0.0f, 0.0f};
      a.r[d] = 0.0f;
      a.cover[d] = "  ";
      a.name[d] = rec.name8;
    }
    if (rec.first == common::DetRecord::Pseudo) continue;  // dropped; its place is given back
    if (rec.first == common::DetRecord::BadMatMt) {
      ier_ |= ierl;
      return error53();
    }
    if (rec.first == common::DetRecord::MatMt && stored) a.name[d] = MATMTNAME(rec.mat, rec.mt);

    for (const common::DetToken& t : rec.tokens) {
      // A token that must be a number and is none cannot be read: an input
      // error of the deck, as an unreadable numeric block is.
      if (t.kind == common::DetToken::BadNumber) {
        ier_ |= ierl;
        return error53();
      }
      ierl |= apply_token(t, d, stored, lnoact);
    }
  }

  // End of the deck inside the section.
  if (lnoact) a.ndet -= 1;
  if (a.ndet != nd) {
    ierl |= log_.raise(32, rep_, "(\" ??? 32 ??? END OF USER'S INPUT\")");
    layout::write(rep_, "(12X,\"EXPECTED NO OF REACTIONS:\",I4/12X,\"ACTUAL NO OF REACTIONS:\",I6)",
                  nd, a.ndet);
  }
  ier_ |= ierl;
  return Go::On;
}

// ---------------------------------------------------------------------------
// Uncertainty blocks

// Reads an STD, MIX or REL block over n quantities into s and c (n x n,
// column-major) and echoes it; the checks and the normalisation follow in
// the caller's order.
DeckReader::Go DeckReader::read_uncertainty(int n, std::span<double> s, std::span<double> c) {
  if (!next_record()) return error53();
  const std::string key3 = key3_;
  layout::write(logu_, "(/1X,A)", key3);
  const bool std_block = key3 == "STD", mix = key3 == "MIX";
  rel_ = key3 == "REL";
  if (!std_block && !mix && !rel_) return error41(key3);

  if (std_block) {
    if (!read_values(s.first(static_cast<std::size_t>(n)))) return error53();
    layout::write(logu_, "(12F10.3)", s.first(static_cast<std::size_t>(n)));
  }
  if (!next_record()) return error53();
  layout::write(logu_, "(/1X,A)", key5_);
  const std::optional<common::MatLayout> lay = common::mat_layout(key5_);
  if (!lay) return error41(key5_);
  lay_ = *lay;
  const std::size_t nv = static_cast<std::size_t>(common::layout_values(lay_, n));
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  const std::span<double> cc = c.first(nn);

  auto column = [&](int i) {
    const common::RowRange rows = common::layout_rows(lay_, n, i);
    const std::size_t at = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) +
                           static_cast<std::size_t>(rows.first - 1);
    return std::span<const double>(cc.data() + at,
                                   static_cast<std::size_t>(rows.last - rows.first + 1));
  };

  if (mix) {
    const std::span<double> v(buf_.data(), nv + static_cast<std::size_t>(n));
    if (!read_values(v)) return error53();
    common::fill_mix_from_layout<double>(lay_, n, v, s.first(static_cast<std::size_t>(n)), cc);
    for (int i = 1; i <= n; ++i) {
      layout::write(logu_, "(12F10.3)", s[static_cast<std::size_t>(i - 1)]);
      layout::write(logu_, "(12F10.3)", column(i));
    }
    return Go::On;
  }

  const std::span<double> v(buf_.data(), nv);
  if (!read_values(v)) return error53();
  common::fill_from_layout<double>(lay_, n, v, cc);
  for (int i = 1; i <= n; ++i) layout::write(logu_, "(12F10.3)", column(i));
  if (rel_) common::rel_deviations<double>(n, cc, s.first(static_cast<std::size_t>(n)));
  return Go::On;
}

// Completes and normalises the block just read, reporting each failed
// element; a block over no quantities has nothing to normalise.
void DeckReader::normalise(int n, std::span<const double> s, double* c) {
  if (n == 0) return;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  const std::span<double> cc(c, nn);
  report_failures(
      rel_ ? common::normalise_rel<double>(lay_, n, cc, s.first(static_cast<std::size_t>(n)))
           : common::normalise_correlation<double>(lay_, n, cc));
}

void DeckReader::report_failures(const std::vector<common::MatFailure<double>>& f) {
  for (const auto& e : f) {
    page_break();
    ier_ |=
        log_.raise(30, rep_, "(/2I3,F10.5,\" ??? 30 ??? MEANINGLESS CORRELATION COEFFICIENT!\")",
                   e.i, e.r, e.value);
  }
}

void DeckReader::check_activity_std() {
  for (int i = 1; i <= nd_; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const double s = job_.astd[k];
    const double a = job_.ameas[k];
    const bool absolute_ok =
        square_representable(s / 100.0) &&
        (!(a > 0.0 && square_representable(a)) || square_representable(a * (s / 100.0)));
    if (s <= 0.0 || !absolute_ok) {
      page_break();
      ier_ |= log_.raise(35, rep_, "(/I3,3X,A,F12.5/\" ??? 35 ??? MEANINGLESS ACTIVITY STD!\")", i,
                         job_.detid[k], s);
    } else if (s < 1.0 || s > 10.0) {
      page_break();
      ier_ |= log_.raise(11, rep_, "(/I3,3X,A,F12.5/\" ??? 11 ??? CHECK THE ACTIVITY STD VALUE!\")",
                         i, job_.detid[k], s);
    }
  }
}

void DeckReader::check_flux_std() {
  for (int k = 1; k <= ng_; ++k) {
    const double s = job_.fstd[static_cast<std::size_t>(k - 1)];
    const double phi = job_.phi[static_cast<std::size_t>(k - 1)];
    const bool absolute_ok =
        square_representable(s / 100.0) &&
        (!(phi > 0.0 && square_representable(phi)) || square_representable(phi * (s / 100.0)));
    if (s <= 0.0 || !absolute_ok) {
      page_break();
      ier_ |= log_.raise(38, rep_, "(/I3,F10.5,\" ??? 38 ??? MEANINGLESS FLUX STD!\")", k, s);
    } else if (s < 10.0 || s > 25.0) {
      page_break();
      ier_ |= log_.raise(11, rep_, "(/I3,F10.5,\" ??? 11 ??? CHECK THE FLUX STD VALUE!\")", k, s);
    }
  }
}

// ---------------------------------------------------------------------------
// Boundaries, flux, closing keyword

DeckReader::Go DeckReader::read_boundaries() {
  if (!next_record()) return error53();
  layout::write(logu_, "(/1X,A)", key5_);
  if (key5_ != "ENLIM") return error41(key5_);
  const std::span<double> e(job_.e.data(), static_cast<std::size_t>(ng1_));
  if (!read_values(e)) return error53();
  layout::write(logu_, "(1P,12E10.3)", e);
  for (int i = 1; i <= ng1_; ++i) {
    const double ei = e[static_cast<std::size_t>(i - 1)];
    if (ei <= 0.0) {
      page_break();
      ier_ |= log_.raise(36, rep_, "(/I3,1P,E11.3,\" ??? 36 ??? MEANINGLESS ENERGY!\")", i, ei);
    }
    if (i > 1 && e[static_cast<std::size_t>(i - 2)] >= ei) {
      page_break();
      ier_ |= log_.raise(36, rep_, "(/I3,1P,E11.3,\" ??? 36 ??? MEANINGLESS ENERGY!\")", i, ei);
    }
  }
  return Go::On;
}

DeckReader::Go DeckReader::read_flux() {
  if (!next_record()) return error53();
  layout::write(logu_, "(/1X,A)", key5_);
  const std::optional<common::FluxUnit> fu = common::flux_unit(key5_);
  if (!fu) return error41(key5_);
  const std::span<double> phi(job_.phi.data(), static_cast<std::size_t>(ng_));
  if (!read_values(phi)) return error53();
  layout::write(logu_, "(1P,12E10.3)", phi);
  const common::FluxConversion conv = common::convert_flux<double>(
      *fu, ng_, std::span<const double>(job_.e.data(), static_cast<std::size_t>(ng1_)), phi);
  // A flux that is not positive (left as read), or a group flux whose square
  // is not representable, is meaningless. A group whose boundaries do not
  // ascend is reported as an energy error already and has no group flux.
  std::array<bool, MAXG> bad{};
  for (int k : conv.nonpositive) bad[static_cast<std::size_t>(k - 1)] = true;
  for (int k = 1; k <= ng_; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const bool grid_ok = job_.e[i] > 0.0 && job_.e[i + 1] > job_.e[i];
    if (!bad[i] && grid_ok && !square_representable(phi[i])) bad[i] = true;
    if (!bad[i]) continue;
    page_break();
    ier_ |= log_.raise(37, rep_, "(/I3,1P,E11.3,\" ??? 37 ??? MEANINGLESS FLUX!\")", k, phi[i]);
  }
  return Go::On;
}

DeckReader::Go DeckReader::read_closing() {
  if (!next_record()) return error53();
  const std::string closing = key3_;
  layout::write(logu_, "(/1X,A)", closing);
  if (closing == "WSP") {
    if (!units_.text(iuse_).next_line(wspttl_)) return error53();
    wspttl_ = common::as80(wspttl_);
    if (!read_values(wsp_)) return error53();
    if (!next_record()) return error53();
    layout::write(logu_, "(/1X,A)", key3_);
    if (key3_ != "END") return error41(key3_);
    return Go::On;
  }
  if (closing != "END") return error41(closing);
  return Go::On;
}

void DeckReader::check_library_grid() {
  // The 32-bit tolerance compared in 64 bits, as the library holds 32-bit
  // boundaries.
  const double tol = static_cast<double>(0.001f);
  for (int i = 1; i <= ng1_; ++i) {
    const double ei = job_.e[static_cast<std::size_t>(i - 1)];
    const double el = static_cast<double>(job_.elib[static_cast<std::size_t>(i - 1)]);
    // A boundary of zero in the library is damaged: reported, not divided by.
    if (el == 0.0 || std::fabs(ei / el - 1.0) > tol) {
      ier_ |= log_.raise(36, rep_, "(/I3,1P,E11.3,\" ??? 36 ??? MEANINGLESS ENERGY!\")", i, ei);
    }
  }
}

// ACOV(J,I) = ACOR(J,I) x ASTD(J) x ASTD(I) / 10000, and the same for FCOV.
void DeckReader::make_covariances() {
  auto scale = [](int n, auto& c, const auto& s) {
    for (int i = 1; i <= n; ++i) {
      const double t = s[static_cast<std::size_t>(i - 1)] / 10000.0;
      for (int j = 1; j <= i; ++j) {
        c(j, i) = c(j, i) * s[static_cast<std::size_t>(j - 1)] * t;
        if (j < i) c(i, j) = c(j, i);
      }
    }
  };
  scale(nd_, job_.a0m, job_.astd);
  scale(ng_, job_.fcor, job_.fstd);
}

void DeckReader::write_fcov() {
  io::SeqUnit& u1 = units_.seq(unit::kFcov);
  io::SeqUnit& u3 = units_.seq(unit::kFcovIn);
  u1.rewind();
  u3.rewind();
  const int ng = ng_;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(8 * ng));
  for (int i = 1; i <= ng; ++i) {
    for (int k = 1; k <= ng; ++k) {
      const std::uint64_t w = std::bit_cast<std::uint64_t>(job_.fcor(k, i));
      for (int b = 0; b < 8; ++b) {
        rec[static_cast<std::size_t>(8 * (k - 1) + b)] = static_cast<std::uint8_t>(w >> (8 * b));
      }
    }
    u1.write(rec);
    u3.write(rec);
  }
  u3.rewind();
}

// ---------------------------------------------------------------------------

ErrorLevel DeckReader::run() {
  lff_ = ilog_ == unit::kNull;
  layout::write(logu_, "(\"1\"//\" INPUT LOG:\"//2I5)", job_.nd, job_.ng);
  common::DECKUNIT(units_, false, unit::kDeck, iuse_);

  if (read_detectors() == Go::Return) return ier_;
  for (int i = 1; i <= nd_; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (!(job_.ameas[k] > 0.0) || !square_representable(job_.ameas[k])) {
      page_break();
      ier_ |= log_.raise(34, rep_, "(/I3,3X,A,1P,E13.4/\" ??? 34 ??? MEANINGLESS ACTIVITY!\")", i,
                         job_.detid[k], job_.ameas[k]);
    }
  }

  const std::size_t nd = static_cast<std::size_t>(nd_), ng = static_cast<std::size_t>(ng_);
  if (read_uncertainty(nd_, job_.astd, std::span<double>(job_.a0m.data(), nd * nd)) == Go::Return) {
    return ier_;
  }
  check_activity_std();
  normalise(nd_, job_.astd, job_.a0m.data());

  if (read_boundaries() == Go::Return) return ier_;
  if (read_flux() == Go::Return) return ier_;

  if (read_uncertainty(ng_, job_.fstd, std::span<double>(job_.fcor.data(), ng * ng)) ==
      Go::Return) {
    return ier_;
  }
  check_flux_std();
  normalise(ng_, job_.fstd, job_.fcor.data());

  if (read_closing() == Go::Return) return ier_;

  // These run whatever the level: the main routine decides afterwards.
  check_library_grid();
  make_covariances();
  write_fcov();
  return ier_;
}

}  // namespace

ErrorLevel READDECK(io::Units& units, common::ErrorLog& log, Job& job) {
  DeckReader r(units, log, job);
  return r.run();
}

}  // namespace fluxad
