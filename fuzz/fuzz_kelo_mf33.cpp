// KELO's MF=33 reader (Mf33Reader::COVSECT, with NCREFS, the NI- and
// NC-type sub-subsections and the group collapse) on a fuzzed MF=33
// section: the section on a tape of its own, indexed into KELO.SC2, the
// request's bare cross section of 1 b in the scratch cache, a set of user's
// groups chosen by the input, then COVSECT of the section's record.
//
// Input: one control byte (bit 0: the debugging listing wanted; bits 1-2:
// the user's groups), then the data columns (1 to 66) of the section's
// lines, one line per LF; the tape adds MAT 2600, MF 33, MT 102 and the
// sequence numbers, the section end and the tape end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "common/scratch_records.h"
#include "fuzz_support.h"
#include "libprep/directory.h"
#include "libprep/entries.h"
#include "libprep/group_collapse.h"
#include "libprep/mf33_reader.h"
#include "libprep/progress.h"
#include "libprep/sc1_cache.h"

namespace {

constexpr int kMat = 2600, kMt = 102;

std::string tape_line(std::string_view data, int mat, int mf, int mt, int ns) {
  std::string l(data.substr(0, std::min<std::size_t>(data.size(), 66)));
  l.resize(66, ' ');
  char tail[32];
  std::snprintf(tail, sizeof tail, "%4d%2d%3d%5d", mat, mf, mt, ns);
  return l + tail;
}

// The areas of the covariance module, as the main program holds them.
struct Areas {
  explicit Areas(io::Units& units)
      : progress(units, *rl),
        fine{units, *rl, *sd, *ug, hunt, log},
        covjob{fine, *cw, *ncref, progress},
        cov(std::make_unique<kelo::Mf33Reader>(covjob)) {
    kelo::SANDGRID(*sd);
  }
  common::ErrorLog log{common::KELO_ERRTABLE};
  std::unique_ptr<kelo::RequestList> rl = std::make_unique<kelo::RequestList>();
  std::unique_ptr<kelo::SANDDATA> sd = std::make_unique<kelo::SANDDATA>();
  std::unique_ptr<kelo::USERGRP> ug = std::make_unique<kelo::USERGRP>();
  kelo::GridHuntState hunt;
  std::unique_ptr<kelo::COVWORK> cw = std::make_unique<kelo::COVWORK>();
  std::unique_ptr<kelo::NCREFAREA> ncref = std::make_unique<kelo::NCREFAREA>();
  kelo::ProgressMap progress;
  kelo::FineGroupJob fine;
  kelo::CovarianceJob covjob;
  std::unique_ptr<kelo::Mf33Reader> cov;

  // The user's groups (eV), a flat weighting spectrum, the group fluxes and
  // the energy range, as the main program sets them.
  void groups(const std::vector<float>& egrp) {
    ug->NG = static_cast<int>(egrp.size()) - 1;
    for (std::size_t k = 0; k < egrp.size(); ++k) ug->EGRP[k] = egrp[k];
    sd->WSP.fill(1.0f);
    kelo::GRPFLUX(*sd, *ug);
    cw->EMIN = std::max(ug->EGRP[0], sd->EB[0]);
    cw->EMAX = std::min(ug->EGRP[egrp.size() - 1], sd->EB[640]);
  }
};

const std::vector<float>& group_set(unsigned k) {
  static const std::vector<std::vector<float>> sets = {
      {1.1e6f, 2.1e6f, 3.1e6f, 4.1e6f},
      {1.0e-4f, 1.0f, 1.0e3f, 1.0e5f, 1.0e6f, 5.0e6f, 2.0e7f},
      {1.0e6f, 1.5e7f},
      {1.0e-4f, 0.5f, 1.0e2f, 1.0e4f, 1.0e5f, 5.0e5f, 1.0e6f, 2.0e6f, 4.0e6f, 6.0e6f, 8.0e6f,
       1.0e7f, 1.2e7f, 1.4e7f, 1.7e7f, 2.0e7f}};
  return sets[k % sets.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  {
    std::string tape = tape_line(" MF=33 FUZZ TAPE", 1, 0, 0, 0) + "\n";
    int ns = 1;
    while (in.size() > 0 && ns < 20000) {
      std::string_view d = in.until('\n');
      if (!d.empty() && d.back() == '\r') d.remove_suffix(1);
      tape += tape_line(d, kMat, 33, kMt, ns++) + "\n";
    }
    tape += tape_line("", kMat, 33, 0, 99999) + "\n";
    tape += tape_line("", kMat, 0, 0, 0) + "\n";
    tape += tape_line("", 0, 0, 0, 0) + "\n";
    tape += tape_line("", -1, 0, 0, 0) + "\n";
    ws.put("MASTER.DAT", tape);
  }
  try {
    io::Units units(ws.system());
    units.connect_screen(kelo::kUnitScreen);
    units.open_null(kelo::kUnitList);
    units.open_null(kelo::kUnitNull);
    units.open_seq(kelo::kUnitSc1, "KELO.SC1", io::Status::Scratch);
    units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::Scratch);
    units.open_seq(kelo::kUnitSc4, "KELO.SC4", io::Status::Scratch);
    units.open_tape(kelo::kUnitMaster, "MASTER.DAT");
    io::SeqUnit& sc2 = units.seq(kelo::kUnitSc2);
    kelo::scan_sections(units.tape(kelo::kUnitMaster),
                        [&](const kelo::SC2SECT& s) { sc2.write(common::scratch::encode(s)); });
    sc2.endfile();
    sc2.rewind();

    auto a = std::make_unique<Areas>(units);
    a->groups(group_set(static_cast<unsigned>(c >> 1)));
    const int rec = 2;
    kelo::RequestList& rl = *a->rl;
    rl.val.NREQ = 1;
    rl.nam.NAME[1] = kelo::Name8::of("FE56G");
    rl.nam.COVNAM[1] = kelo::Cov2::of("");
    rl.val.MAT[1] = kMat;
    rl.val.MT[1] = kMt;
    rl.val.DETSIZ[1] = {0.0f, 0.0f};
    rl.val.COVTHC[1] = {0.0f, 0.0f};
    rl.val.ANISOT[1] = 100.0f;
    rl.val.IPOS[1] = {-1, rec, -1};
    // The request's bare cross section in the cache: 1 b in every fine group.
    kelo::SC1HEAD h;
    h.NAME = rl.nam.NAME[1];
    h.MAT = kMat;
    h.MT = kMt;
    h.COVNAM = kelo::Cov2::of("");
    h.JFIRST = 1;
    io::SeqUnit& sc1 = units.seq(kelo::kUnitSc1);
    sc1.write(common::scratch::encode(h));
    kelo::write_sc1fine(sc1, std::vector<float>(640, 1.0f), 1);
    kelo::write_sc1group(sc1, 1, std::vector<float>(static_cast<std::size_t>(a->ug->NG), 0.0f),
                         a->ug->NG);

    const std::int32_t idbg = (c & 1) ? kelo::kUnitList : kelo::kUnitNull;
    std::int32_t ithr = a->ug->NG + 1, icov = 0;
    const int ier = a->cov->COVSECT(idbg, 1, rec, ithr, icov).value();
    FUZZ_CHECK(ier == 0 || (ier >= 51 && ier <= 54));
  } catch (const io::IoFailure&) {
    // A tape that cannot be read ends the run.
  } catch (const io::RunEnd&) {
    // So does a section the module cannot hold (code 54).
  }
  return 0;
}
