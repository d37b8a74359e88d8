// KELO's master-library directory and MF=3 reader on a fuzzed tape: the
// directory build over the tape (BUILDDIR), its copy into KELO.SC2
// (COPYDIR), the section lookup (FINDSECT) of every section listed and of
// one that is not, and READXS3 on the MF=3 sections found (as a request's
// own section and as a cover element's) and on record numbers taken from
// the input. A section found is the section asked for; a section read
// leaves XSF zero below its first group.
//
// Input: one control byte (a record number for READXS3), then the tape.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/error_log.h"
#include "common/io/io.h"
#include "fuzz_support.h"
#include "libprep/detxs.h"
#include "libprep/directory.h"

namespace {

struct Fine {
  explicit Fine(io::Units& units) : job{units, rl, sd, ug, hunt, log} { kelo::SANDGRID(sd); }
  common::ErrorLog log{common::KELO_ERRTABLE};
  kelo::RequestList rl;
  kelo::SANDDATA sd;
  kelo::USERGRP ug;
  kelo::GridHuntState hunt;
  kelo::FineGroupJob job;
};

void read_section(Fine& f, std::int32_t mode, std::int32_t r, std::int32_t mat, std::int32_t mt) {
  kelo::RequestList& rl = f.rl;
  rl.val.NREQ = 1;
  rl.nam.NAME[0] = kelo::Name8::of("FE56P");
  rl.nam.COVNAM[0] = kelo::Cov2::of("CD");
  rl.val.MAT[0] = mat;
  rl.val.MT[0] = mt;
  rl.val.IPOS[0] = {r, -1, r};
  rl.val.ANISOT[0] = 100.0f;
  std::int32_t iz = 0, ia = 0, jfirst = -7;
  f.sd.XSF.fill(-1.0f);
  const int ier = kelo::READXS3(f.job, mode, 0, iz, ia, jfirst).value();
  FUZZ_CHECK(ier == 0 || ier == 31);
  if (ier == 0) {
    FUZZ_CHECK(jfirst >= 1 && jfirst <= kelo::kSandPoints + 1);
    for (std::int32_t j = 1; j < std::min(jfirst, kelo::kSandPoints + 1); ++j) {
      FUZZ_CHECK(f.sd.XSF[static_cast<std::size_t>(j - 1)] == 0.0f);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  ws.put("MASTER.DAT", in.data(), in.size());
  try {
    io::Units units(ws.system());
    units.open_tape(kelo::kUnitMaster, "MASTER.DAT");
    units.open_text(kelo::kUnitDir, "MASTER.DIR", io::Status::New);
    units.open_seq(kelo::kUnitSc2, "KELO.SC2", io::Status::Scratch);
    units.open_null(kelo::kUnitList);
    io::TapeUnit& tape = units.tape(kelo::kUnitMaster);
    const std::int32_t n = kelo::BUILDDIR(tape, units.text(kelo::kUnitDir));
    FUZZ_CHECK(n >= 0 && n < std::max<std::int64_t>(tape.lines(), 1));
    FUZZ_CHECK(kelo::COPYDIR(units.text(kelo::kUnitDir), units.seq(kelo::kUnitSc2)) == n);

    std::vector<kelo::SC2SECT> dir;
    kelo::SC2SECT s;
    while (kelo::read_sc2sect(units.seq(kelo::kUnitSc2), s)) dir.push_back(s);
    FUZZ_CHECK(static_cast<std::int32_t>(dir.size()) == n);
    auto found = [&](std::int32_t mat, std::int32_t mf, std::int32_t mt) {
      const std::int32_t r = kelo::FINDSECT(units, mat, mf, mt);
      if (r != -1) {
        kelo::SectKey key;
        FUZZ_CHECK(tape.has_line(r) && kelo::section_key(tape.line(r), key));
        FUZZ_CHECK(key == (kelo::SectKey{mat, mf, mt}));
      }
      return r;
    };
    for (const auto& d : dir) {
      FUZZ_CHECK(d.IREC >= 2 && tape.has_line(d.IREC));
      (void)found(d.MAT, d.MF, d.MT);
    }
    (void)found(99999, 99, 999);

    auto fine = std::make_unique<Fine>(units);
    units.open_seq(kelo::kUnitSc1, "KELO.SC1", io::Status::Scratch);
    int read = 0;
    for (const auto& d : dir) {
      if (d.MF != 3 || read == 3) continue;
      const std::int32_t r = found(d.MAT, d.MF, d.MT);
      if (r < 1) continue;
      read_section(*fine, 2, r, d.MAT, d.MT);
      read_section(*fine, 1, r, d.MAT, d.MT);
      ++read;
    }
    read_section(*fine, 2, c, 2600, 102);
    read_section(*fine, 2, static_cast<std::int32_t>(tape.lines()) - (c % 8), 2600, 102);
  } catch (const io::IoFailure&) {
    // A tape whose key columns are no numbers ends the run.
  }
  return 0;
}
