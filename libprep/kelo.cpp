// The main routine of KELO and its pass scheduling.
#include "libprep/kelo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/scratch_records.h"
#include "common/text.h"
#include "common/xsl.h"
#include "libprep/deck_reader.h"
#include "libprep/detxs.h"
#include "libprep/dialog.h"
#include "libprep/entries.h"
#include "libprep/group_collapse.h"
#include "libprep/positions.h"
#include "libprep/progress.h"
#include "libprep/request_list.h"
#include "libprep/sanddata.h"
#include "libprep/sc1_cache.h"

namespace kelo {

namespace {

bool same_cover(const RequestList& rl, int j, int k) {
  return rl.nam.COVNAM[at(j)] == rl.nam.COVNAM[at(k)] &&
         rl.val.COVTHC[at(j)][0] == rl.val.COVTHC[at(k)][0] &&
         rl.val.COVTHC[at(j)][1] == rl.val.COVTHC[at(k)][1] &&
         rl.val.ANISOT[at(j)] == rl.val.ANISOT[at(k)];
}

// A cover that attenuates: a symbol and a thickness. A cover of thickness 0
// transmits fully, so it has no transmission of its own (the request keeps
// its symbol in its identification all the same).
bool has_cover(const RequestList& rl, int k) {
  return !rl.nam.COVNAM[at(k)].blank() && rl.val.COVTHC[at(k)][0] != 0.0f;
}

bool entry_found(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t k,
                 std::int32_t& irec) {
  bool fresh = true;
  irec = 0;
  ENTRYFIND(units, rl, NG, k, fresh, irec);
  return !fresh;
}

// A request whose entry the library lacks, or one that an update completes
// (its work is done again; only the blocks still missing are written).
bool entry_missing(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t k,
                   std::span<const bool> redo) {
  if (at(k) < redo.size() && redo[at(k)]) return true;
  std::int32_t irec = 0;
  return !entry_found(units, rl, NG, k, irec);
}

// Whether pass 1 makes request j's cover: its own rule, and its entry still
// missing (a request found in the library is skipped whole, cover included,
// so it must not stand in for a later request's cover).
bool cover_made(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t j,
                std::span<const bool> redo) {
  return rl.val.IGNCOD[at(j)] == 0 && has_cover(rl, j) && entry_missing(units, rl, NG, j, redo);
}

bool earlier_twin(const RequestList& rl, std::int32_t k) {
  for (std::int32_t j = 1; j < k; ++j) {
    if (same_ident(rl, j, k)) return true;
  }
  return false;
}

bool detector_pass(std::int32_t mt) { return mt >= 0 && mt <= 200; }

}  // namespace

void PASSPLAN(io::Units& units, const RequestList& rl, std::int32_t NG, std::int32_t IPASS,
              std::int32_t IREQ, bool& NEEDXS, bool& NEEDCOV, std::span<const bool> redo) {
  const std::int32_t k = IREQ;
  NEEDXS = false;
  NEEDCOV = false;
  const bool ignored = rl.val.IGNCOD[at(k)] != 0;

  if (IPASS == 1) {
    if (ignored || !has_cover(rl, k)) return;
    NEEDXS = true;
    for (std::int32_t j = 1; j < k && NEEDXS; ++j) {
      if (same_cover(rl, j, k) && cover_made(units, rl, NG, j, redo)) NEEDXS = false;
    }
  } else {
    const bool mine =
        IPASS == 2 ? detector_pass(rl.val.MT[at(k)]) : !detector_pass(rl.val.MT[at(k)]);
    NEEDXS = mine && !earlier_twin(rl, k);
    if (ignored) return;
    NEEDCOV = NEEDXS;
  }

  // The cache: the request's last level made already (for a near-twin
  // within the cache's tolerances, or a cover shared with another request).
  if (NEEDXS && FINDDONE(units.seq(kUnitSc1), rl, IPASS, k, 2, true) > 0) NEEDXS = false;
  // The library: an equal block written before, in this run or an earlier one.
  if (NEEDCOV) NEEDCOV = entry_missing(units, rl, NG, k, redo);
}

namespace {

// The main routine's areas, kept off the stack.
struct Areas {
  RequestList rl;
  SANDDATA sd;
  USERGRP ug;
  GridHuntState hunt;
  COVWORK cw;
  NCREFAREA ncref{};
  DeckData deck;
  // The covariance rows of the entry being written, row after row.
  std::array<float, static_cast<std::size_t>(kMaxGroups) * kMaxGroups> rows{};
};

using common::kPageBreak;

class KeloJob {
 public:
  KeloJob(const io::System& sys, const CovarianceFactory& make)
      : units_(sys),
        log_(common::KELO_ERRTABLE),
        a_(std::make_unique<Areas>()),
        banner_(units_),
        progress_(units_, a_->rl),
        dialog_(units_, log_),
        fine_{units_, a_->rl, a_->sd, a_->ug, a_->hunt, log_},
        covjob_{fine_, a_->cw, a_->ncref, progress_},
        cov_(make(covjob_)) {}

  int run();

 private:
  void prepare();
  void finish_files();
  void request_steps(std::int32_t ipass, std::int32_t ireq);
  void report_ignored(std::int32_t ireq);
  void lacking_covariance(std::int32_t ireq);
  void covariance_steps(std::int32_t ipass, std::int32_t ireq, std::int32_t p);
  void cross_covariance_entries(std::int32_t ireq);
  void plan_completion();
  bool cross_entry_present(std::int32_t row, std::int32_t col);
  void mark_redo(std::int32_t k);
  bool redo(std::int32_t k) const { return redo_[at(k)]; }
  bool has_entry(std::int32_t k) {
    std::int32_t irec = 0;
    return entry_found(units_, a_->rl, NG(), k, irec);
  }
  void plain_entry(std::int32_t ireq) {
    std::int32_t j0 = 0, ithr = 0;
    XSENTRY(fine_, a_->cw.EMIN, a_->cw.EMAX, ireq, j0, ithr);
  }
  io::TextUnit& listing() { return units_.text(kUnitList); }
  std::int32_t NG() const { return a_->ug.NG; }

  io::Units units_;
  common::ErrorLog log_;
  std::unique_ptr<Areas> a_;
  Banner banner_;
  ProgressMap progress_;
  JobDialog dialog_;
  FineGroupJob fine_;
  CovarianceJob covjob_;
  std::unique_ptr<CovarianceSteps> cov_;
  DialogResults res_;
  common::ErrorLevel IER;
  std::string WSPTTL = std::string(kTitleLen, ' ');
  bool LBUO = false;
  bool head_written_ = false;
  // Requests an update does again to complete their cross-covariance
  // entries (plan_completion).
  std::array<bool, kReqSlots> redo_{};
};

int KeloJob::run() {
  units_.connect_screen(kUnitScreen);
  units_.connect_keyboard(kUnitKeyboard);

  // 1, 2: banner, dialog, the listing's banner.
  banner_.BANNER(" ", 0);
  std::int32_t ng = 0;
  IER |= dialog_.JOBDIALOG(res_, ng);
  a_->ug.NG = ng;
  // Without a listing file the listing is the console (also when the dialog
  // failed before the question).
  if (!units_.connected(kUnitList)) units_.connect_screen(kUnitList);
  banner_.BANNER(res_.TITLE, kUnitList);
  if (IER.value() > 0) return log_.ERRSUM(IER, units_);

  // 3, 4: the group count, the SAND II grid, the deck.
  layout::write(listing(), "(/\" NUMBER OF THE USER'S ENERGY GROUPS:\",I5)", ng);
  const std::int32_t ng1 = ng + 1;
  SANDGRID(a_->sd);
  DeckJob deckjob{units_, log_, a_->rl};
  IER |= READDECK(deckjob, res_.IDBG, res_.ND, ng, ng1, a_->deck, a_->ug.EGRP, WSPTTL, a_->sd.WSP,
                  LBUO, dialog_.IUSE(),
                  [this](std::string& ttl, std::array<float, kSandGroups>& wsp, bool& lbuo) {
                    return dialog_.WSPDLG(ttl, wsp, lbuo);
                  });
  // 22 itself lets the job go on.
  if (IER.value() <= 22) prepare();

  // 9: the library listing, the closing banners, the files, the summary.
  const bool has_head = res_.LUPD || head_written_;
  if (has_head && units_.connected(kUnitXsl) && ng >= 1 && ng <= kMaxGroups) LIBLIST(units_, ng);
  banner_.BANNER(res_.TITLE, res_.LDISK ? 0 : -1);
  banner_.BANNER(res_.TITLE, kUnitList);
  finish_files();
  return log_.ERRSUM(IER, units_);
}

void KeloJob::prepare() {
  SANDDATA& sd = a_->sd;
  USERGRP& ug = a_->ug;
  const std::int32_t ng = ug.NG;
  const auto nb = static_cast<std::size_t>(ng + 1);

  // 5: the library head. In update mode only record 4 is read: the old head
  // records stay, and new blocks go after the old ones. A record 4 that does
  // not fit the file's size ends the run here, before the library is touched.
  common::xsl::XslFile xsl(units_.direct(kUnitXsl), ng);
  if (res_.LUPD) {
    (void)xsl.read_head4_checked();
  } else {
    xsl.write_new_library(res_.TITLE, std::span<const float>(ug.EGRP.data(), nb));
    head_written_ = true;
  }

  // 6: eV from here on; the common range of both grids; group fluxes.
  for (std::size_t k = 0; k < nb; ++k) ug.EGRP[k] = ug.EGRP[k] * 1.0E6f;
  a_->cw.EMIN = std::max(ug.EGRP[0], sd.EB[0]);
  a_->cw.EMAX = std::min(ug.EGRP[nb - 1], sd.EB[kSandPoints - 1]);
  if (!LBUO) WSPGROUP(sd);
  layout::write(listing(),
                "(\" \"//1X,46(\"=\"),\" WEIGHTING SPECTRUM (GROUP FLUXES) \",46(\"=\")/1X,A/1X,"
                "127(\"=\"))",
                WSPTTL);
  for (std::size_t j = 1; j <= kSandGroups; j += 12) {
    const std::size_t n = std::min<std::size_t>(12, kSandGroups - j + 1);
    layout::write(listing(), "(I5,\":  \",1P,12E10.3)", static_cast<int>(j),
                  std::span<const float>(sd.WSP.data() + j - 1, n));
  }

  // 7: the weighting spectrum in the user's groups; the progress screen.
  GRPFLUX(sd, ug);
  if (res_.LPRT) progress_.PROGMAP(0, 0, 0, res_.TITLE);

  // 8: the passes.
  if (res_.LUPD && cov_) plan_completion();
  for (std::int32_t ipass = 1; ipass <= kPasses; ++ipass) {
    for (std::int32_t ireq = 1; ireq <= a_->rl.val.NREQ; ++ireq) request_steps(ipass, ireq);
  }
  progress_.finish();
}

void KeloJob::finish_files() {
  if (res_.LDIR) units_.close(kUnitDir, true);
  units_.close(kUnitMaster, true);
  units_.close(kUnitXsl, true);
  units_.close(kUnitDeck, true);
  // The scratch files are kept only for a user who asked for debugging
  // output.
  // A unit closed earlier (KELO.SC3 after it held the copy of a weighting
  // spectrum file, KELO.SC1 after a failed spectrum dialog) has left its
  // file behind, or deleted it already: it goes by its name.
  const bool keep = res_.IDBG != kUnitNull;
  constexpr std::array<std::pair<int, std::string_view>, 4> scratch = {
      {{kUnitSc1, ".SC1"}, {kUnitSc2, ".SC2"}, {kUnitSc3, ".SC3"}, {kUnitSc4, ".SC4"}}};
  for (const auto& [u, ext] : scratch) {
    if (units_.connected(u)) {
      units_.close(u, keep);
    } else if (!keep) {
      units_.system().remove(dialog_.scratch_base() + std::string(ext), u);
    }
  }
}

void KeloJob::request_steps(std::int32_t ipass, std::int32_t ireq) {
  const RequestList& rl = a_->rl;
  const auto i = at(ireq);
  bool needxs = false, needcov = false;
  PASSPLAN(units_, rl, NG(), ipass, ireq, needxs, needcov, redo_);

  // A request taken out of the work when its geometry could not be converted
  // gets no entry; a lacking MF=3 section is counted by the pass that would
  // have made its cross section (codes 14 and 15 were counted by the deck
  // reader).
  if (rl.val.IGNCOD[i] != 0) {
    if (needxs && rl.val.IGNCOD[i] == 31) report_ignored(ireq);
    return;
  }
  if (!needxs && !needcov) return;

  bool fresh = true;
  std::int32_t irecf = 0;
  ENTRYFIND(units_, rl, NG(), ireq, fresh, irecf);
  if (!fresh && !redo(ireq)) return;

  if (needxs) {
    progress_.PROGMAP(ipass, ireq, 1, " ");
    const common::ErrorLevel ierr = DETXS(fine_, ipass, ireq);
    IER |= ierr;
    if (ierr.at_least(1)) {
      progress_.failed(ipass, ireq);
      return;
    }
    if (ipass == 3) plain_entry(ireq);
    progress_.PROGMAP(ipass, ireq, 3, " ");
  }
  if (!needcov) return;

  progress_.PROGMAP(ipass, ireq, 2, " ");
  if (ipass == 3) {
    // The fine-group values came from the cache (a near-twin made them): the
    // entry is still this request's own.
    if (!needxs) {
      plain_entry(ireq);
      progress_.PROGMAP(ipass, ireq, 3, " ");
    }
    // A request with MT above 200 and an MF=33 section for it gets its plain
    // entry only: a covariance entry would be a second block with the same
    // identification, which no reader can reach, since every reader takes
    // the first block of a key.
    return;
  }

  const std::int32_t p = rl.val.IPOS[i][1];
  if (p < 0) {
    // A request done again only so that its cross sections are at hand for
    // another's cross-covariance has its entry and its message already.
    if (fresh) lacking_covariance(ireq);
    progress_.without_covariance(ipass, ireq);
    return;
  }
  if (!cov_) {
    // A job without covariance processing gives a request with covariance
    // data the plain entry that a request without any gets (without the
    // lacking-MF=33 message).
    plain_entry(ireq);
    progress_.without_covariance(ipass, ireq);
    return;
  }
  covariance_steps(ipass, ireq, p);
}

void KeloJob::report_ignored(std::int32_t ireq) {
  const RequestList& rl = a_->rl;
  const auto i = at(ireq);
  // The section that stopped the conversion: the detector's own, or else the
  // cover element's MT 1 section.
  std::int32_t matx = rl.val.MAT[i];
  std::int32_t mtx = rl.val.MT[i];
  if (rl.val.IPOS[i][0] >= 0) {
    matx = 100 * ZOFSYMB(rl.nam.COVNAM[i].view());
    mtx = 1;
  }
  IER |= log_.raise(31, listing(),
                    "(A//\" USER'S REQUEST LIST ITEM NO.:\",I3/\" NAME: \",A/\" GEOMETRY:\",1P,"
                    "2E11.3/\" COVER NAME: \",A/\" GEOMETRY:\",1P,2E11.3/\" ANISOTROPY:\",0P,"
                    "F6.2//\" ??? 31 ??? FILE MF=3 IS LACKING, MAT =\",I5,\" MT =\",I3)",
                    kPageBreak, ireq, rl.nam.NAME[i].view(), rl.val.DETSIZ[i],
                    rl.nam.COVNAM[i].view(), rl.val.COVTHC[i], rl.val.ANISOT[i], matx, mtx);
}

void KeloJob::lacking_covariance(std::int32_t ireq) {
  const RequestList& rl = a_->rl;
  const auto i = at(ireq);
  layout::write(listing(),
                "(\" \"/\" USER'S REQUEST LIST ITEM No =\",I3//\" NAME:\",T20,A/\" DETSIZ:\",T20,"
                "1P,2E11.3/\" COVNAM:\",T20,A/\" COVTHC:\",T20,1P,2E11.3/\" ANISOT:\",T20,1P,"
                "E11.3//\" FILE MF=33 IS LACKING, MAT =\",I5,\" MT =\",I3//\" ??? 32 ???   "
                "PROCESSING SKIPPED\")",
                ireq, rl.nam.NAME[i].view(), rl.val.DETSIZ[i], rl.nam.COVNAM[i].view(),
                rl.val.COVTHC[i], rl.val.ANISOT[i], rl.val.MAT[i], rl.val.MT[i]);
  // The request still gets its plain entry.
  plain_entry(ireq);
  IER |= common::ErrorLevel(32);
  log_.ERRREC(32);
}

void KeloJob::covariance_steps(std::int32_t ipass, std::int32_t ireq, std::int32_t p) {
  const RequestList& rl = a_->rl;
  SANDDATA& sd = a_->sd;
  USERGRP& ug = a_->ug;
  COVWORK& cw = a_->cw;
  const std::int32_t ng = ug.NG;
  const std::int32_t idbg = res_.IDBG;

  // 1: the MF=33 head: ZA, NL, MAT, MT; element and mass number.
  io::TapeUnit& tape = units_.tape(kUnitMaster);
  float za = 0.0f;
  std::int32_t nl = 0, mat = 0, mt = 0;
  if (!layout::read(tape.line(p), "(F11.0,44X,I11,I4,2X,I3)", layout::Blanks::Zero, za, nl, mat,
                    mt)) {
    tape.fail("READ OF THE MF=33 HEAD AT RECORD " + std::to_string(p));
  }
  const float q = za / 1000.0f;
  const float f = std::fmod(q, 1.0f);
  const auto iz = static_cast<std::int32_t>(std::lround(q - f));
  const auto ia = static_cast<std::int32_t>(std::lround(1000.0f * f));
  PRCOVHDR(listing(), mat, mt, iz, ia);

  // 2: the grid of the whole range; GCOV cleared once, so that the referred
  // sections' contributions stay for the request's own.
  cw.ECOV[0] = sd.EB[0];
  cw.ECOV[1] = sd.EB[kSandPoints - 1];
  ug.GCOV.fill(0.0f);

  // 3: the referred reactions, last first. They get no entry of their own:
  // the library holds the requests' entries, and a referred reaction that is
  // wanted is a request of the deck.
  std::int32_t n = 0;
  std::int32_t ithr = ng + 1, icov = 0;
  cov_->NCREFS(ireq, n);
  n = std::clamp(n, 0, kMaxNcref);
  for (std::int32_t k = n; k >= 1; --k) {
    // A standard named by an LTY=1 list counts within the list's energies.
    cw.LIMIT = a_->ncref[at(k - 1)].LIMIT;
    const common::ErrorLevel ierr = cov_->COVSECT(idbg, 0, a_->ncref[at(k - 1)].IREC, ithr, icov);
    cw.LIMIT = ELIMIT{};
    IER |= ierr;
    if (ierr.at_least(1)) {
      progress_.failed(ipass, ireq);
      return;
    }
  }

  // 4: the request's own section.
  const common::ErrorLevel ierr = cov_->COVSECT(idbg, ireq, p, ithr, icov);
  IER |= ierr;
  if (ierr.at_least(1)) {
    progress_.failed(ipass, ireq);
    return;
  }

  // 5, 6: the heading and the covariance entry: XSREC from SIGU, the rows of
  // GCOV when the section was complete; record 4 rewritten last.
  write_entry_heading(listing(), rl, ireq);
  ithr = std::clamp(ithr, 1, ng + 1);
  const auto m = static_cast<std::size_t>(ng - ithr + 1);
  const auto first = static_cast<std::size_t>(ithr - 1);
  std::size_t nrows = 0;
  if (icov > 0) {
    // The collapse forms GCOV(K1,K2) and GCOV(K2,K1) by sums taken in
    // different orders, so the two may differ in their last bits; the entry
    // is a covariance matrix, which every reader takes as symmetric: both get
    // their mean (formed in 64 bits) before the rows are written.
    for (std::int32_t r = ithr; r <= ng; ++r) {
      for (std::int32_t c = r + 1; c <= ng; ++c) {
        const double mean = (double{ug.GCOV(r, c)} + double{ug.GCOV(c, r)}) / 2.0;
        ug.GCOV(r, c) = static_cast<float>(mean);
        ug.GCOV(c, r) = static_cast<float>(mean);
      }
    }
    for (std::int32_t r = ithr; r <= ng; ++r) {
      for (std::int32_t c = ithr; c <= ng; ++c) a_->rows[nrows++] = ug.GCOV(r, c);
    }
  }
  // A request that an update completes has its own block already.
  if (!has_entry(ireq)) {
    const common::xsl::BlockHead h = request_blkhead(rl, ireq, mat, mt, ithr, icov);
    common::xsl::XslFile(units_.direct(kUnitXsl), ng)
        .append_block(h, std::span<const float>(ug.SIGU.data() + first, m),
                      std::span<const float>(a_->rows.data(), nrows));
  }

  // 7: the correlation listing; its codes change nothing.
  IER |= cov_->CORRLIST(ithr, ng);

  // 8: the cross-covariance entries of the blocks the section left in
  // KELO.SC4.
  cross_covariance_entries(ireq);
  progress_.PROGMAP(ipass, ireq, 3, " ");
}

void KeloJob::cross_covariance_entries(std::int32_t ireq) {
  COVWORK& cw = a_->cw;
  io::SeqUnit& sc4 = units_.seq(kUnitSc4);
  io::TextUnit& dbg = units_.text(res_.IDBG);
  sc4.endfile();
  sc4.rewind();
  std::vector<std::uint8_t> rec;
  std::array<float, kCworkMax> row{};
  bool first = true;
  auto bad = [&sc4](const char* what) { sc4.fail(std::string("READ OF ") + what); };
  auto sign = [](float v) { return v >= 0.0f ? '=' : '@'; };
  while (sc4.read(rec)) {
    common::scratch::SC4REQ r1, r2;
    if (!common::scratch::decode_exact(rec, r1)) bad("SC4REQ");
    if (!sc4.read(rec) || !common::scratch::decode_exact(rec, r2)) bad("SC4REQ");
    if (first) {
      layout::write(dbg, "(//\" CROSS-COVARIANCE MATRIX CALCULATION FOLLOWS FOR:\"/)");
      first = false;
    }
    layout::write(dbg,
                  "(1X,A8,2X,A1,1P,2E10.3,2X,A2,1P,2E10.3,0P,F8.2,\"   AND\"/1X,A8,2X,A1,1P,"
                  "2E10.3,2X,A2,1P,2E10.3,0P,F8.2/)",
                  r1.NAME.view(), sign(r1.DETSIZ[0]), std::fabs(r1.DETSIZ[0]), r1.DETSIZ[1],
                  r1.COVNAM.view(), r1.COVTHC[0], r1.COVTHC[1], r1.ANISOT, r2.NAME.view(),
                  sign(r2.DETSIZ[0]), std::fabs(r2.DETSIZ[0]), r2.DETSIZ[1], r2.COVNAM.view(),
                  r2.COVTHC[0], r2.COVTHC[1], r2.ANISOT);
    common::scratch::SC4SIZE size;
    if (!sc4.read(rec) || !common::scratch::decode_exact(rec, size)) bad("SC4SIZE");
    const std::int32_t n1 = size.N, n2 = size.NCOL;
    if (n1 < 0 || n2 < 0 || n1 > kCworkMax || n2 > kCworkMax || n1 + n2 + 2 > kEcovMax)
      bad("SC4SIZE (A BLOCK LARGER THAN THE WORK AREAS)");
    if (!sc4.read(rec) ||
        !common::scratch::decode_reals_exact(
            rec, std::span<float>(cw.ECOV.data(), static_cast<std::size_t>(n1 + n2 + 2))))
      bad("SC4GRID");
    for (std::int32_t r = 1; r <= n1; ++r) {
      if (!sc4.read(rec) || !common::scratch::decode_reals_exact(
                                rec, std::span<float>(row.data(), static_cast<std::size_t>(n2))))
        bad("SC4ROW");
      for (std::int32_t c = 1; c <= n2; ++c) cw.CWORK(r, c) = row[at(c - 1)];
    }
    // An update that completes the request writes only the blocks that an
    // interrupted run left unmade.
    if (redo(ireq) && cross_entry_present(r1.IREQ, r2.IREQ)) continue;
    cov_->CROSSCOV(r1.IREQ, r2.IREQ, n1, n2);
  }
  sc4.rewind();
}

bool KeloJob::cross_entry_present(std::int32_t row, std::int32_t col) {
  std::int32_t irec = 0;
  if (row < 1 || row > kMaxReq || col < 1 || col > kMaxReq) return false;
  if (!entry_found(units_, a_->rl, NG(), col, irec)) return false;
  const common::xsl::BlockHead h =
      common::xsl::XslFile(units_.direct(kUnitXsl), NG()).read_blkhead(irec);
  return CROSSFIND(units_, a_->rl, NG(), row, h);
}

// The cross-covariance entries of a request follow its own block. A run
// that ended between the two (killed, the disk full) leaves a library
// whose request is found, and would be skipped by every later update, while
// its cross-covariance entries are missing for good. So an update looks,
// for every request whose covariance entry is in the library, at the LB=6
// lists of its section: a list with an earlier request of the deck that
// has an entry (or gets one in this run), and no kind-2 block of the pair,
// makes the request and that earlier request work again in this run, in
// the passes as a new request would: the earlier one so that its cross
// sections are at hand for the columns, the request itself to make the
// missing blocks. Blocks that the library holds are never written twice.
void KeloJob::plan_completion() {
  const RequestList& rl = a_->rl;
  const std::int32_t ng = NG();
  const std::int32_t nreq = std::clamp(rl.val.NREQ, 0, kMaxReq);
  redo_.fill(false);
  common::xsl::XslFile xsl(units_.direct(kUnitXsl), ng);
  io::TapeUnit& tape = units_.tape(kUnitMaster);
  // A request that pass 2 makes (or made) with its covariance.
  auto pass2 = [&rl](std::int32_t j) {
    return rl.val.IGNCOD[at(j)] == 0 && detector_pass(rl.val.MT[at(j)]);
  };
  for (std::int32_t k = 2; k <= nreq; ++k) {
    const std::int32_t p = rl.val.IPOS[at(k)][1];
    if (!pass2(k) || p < 0 || earlier_twin(rl, k)) continue;
    std::int32_t irec = 0;
    if (!entry_found(units_, rl, ng, k, irec) || xsl.read_blkhead(irec).icov != 1) continue;
    bool incomplete = false;
    cross_covariance_refs(tape, p, [&](std::int32_t mat1, std::int32_t mt1) {
      for (std::int32_t l = 1; l < k; ++l) {
        if (!pass2(l) || rl.val.MAT[at(l)] != mat1 || rl.val.MT[at(l)] != mt1) continue;
        std::int32_t irl = 0;
        if (entry_found(units_, rl, ng, l, irl) &&
            CROSSFIND(units_, rl, ng, k, xsl.read_blkhead(irl))) {
          continue;
        }
        incomplete = true;
        mark_redo(l);
      }
    });
    if (incomplete) mark_redo(k);
  }
}

// Of twins only the first is prepared; the others find its work.
void KeloJob::mark_redo(std::int32_t k) {
  for (std::int32_t j = 1; j <= k; ++j) {
    if (same_ident(a_->rl, j, k)) {
      redo_[at(j)] = true;
      return;
    }
  }
}

}  // namespace

int run(const io::System& sys, const CovarianceFactory& make) {
  return io::guarded(sys, [&]() {
    KeloJob job(sys, make);
    return job.run();
  });
}

int run(const io::System& sys) { return run(sys, make_covariance_steps); }

}  // namespace kelo
