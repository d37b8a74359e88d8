// The detector section of the deck: READDET builds the request list, resolves
// reaction names against the master library's directory and converts the
// geometry of every request.
#include "libprep/request_list.h"

#include <cmath>
#include <string>
#include <string_view>

#include "common/deck_scanner.h"
#include "common/detector_record.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "libprep/directory.h"
#include "libprep/geometry.h"

namespace kelo {

namespace {

using common::kPageBreak;

// Marks of the record just read.
enum class Mark { NotCounted, Counted, CountedWithActivity };

// The read error of the user's input: a number token that is no number.
common::ErrorLevel read_error(DeckJob& job) {
  return job.log.raise(45, job.units.text(kUnitList),
                       "(\" ??? 45 ??? DOS ERROR READING THE USER'S INPUT\")");
}

// Slot i as a detector record starts it: its name, no geometry, no cover,
// no section found yet, in the work.
void start_request(RequestList& rl, std::size_t i, std::string_view name) {
  REQVAL& v = rl.val;
  REQNAM& n = rl.nam;
  v.DETSIZ[i] = {0.0f, 0.0f};
  v.COVTHC[i] = {0.0f, 0.0f};
  v.ANISOT[i] = 100.0f;
  v.IPOS[i] = {-1, -1, -1};
  v.IGNCOD[i] = 0;
  n.COVNAM[i].assign("  ");
  n.NAME[i].assign(name);
}

// The tokens after the name of the detector record in slot i: its activity
// (into activity, when the record's reaction is counted and kept), the
// detector's number, the anisotropy, the cover. Returns the level raised: 13
// for illegal cover data (the tokens go on), 45 for a number token that is no
// number (the reading stops there).
common::ErrorLevel take_tokens(DeckJob& job, const common::DetRecord& rec, std::size_t i,
                               Mark& mark, float* activity) {
  common::ErrorLevel ier;
  REQVAL& v = job.rl.val;
  REQNAM& n = job.rl.nam;
  layout::Sink& out = job.units.text(kUnitList);
  for (const common::DetToken& t : rec.tokens) {
    switch (t.kind) {
      case common::DetToken::Activity:
        if (mark != Mark::NotCounted) {
          if (activity != nullptr) *activity = t.value32;
          mark = Mark::CountedWithActivity;
        }
        break;
      case common::DetToken::DetValue:
      case common::DetToken::DetNegValue:
        v.DETSIZ[i][0] = t.value32;
        break;
      case common::DetToken::Anisotropy:
        v.ANISOT[i] = 100.0f;  // must read as a number, but is not kept
        break;
      case common::DetToken::Cover: {
        n.COVNAM[i].assign(t.cover);
        std::int32_t mat = 0, mt = 0;
        RESOLVREQ(job.units, n.COVNAM[i].view(), v.IPOS[i][0], v.IPOS[i][1], v.IPOS[i][2], mat, mt);
        if (t.has_value) v.COVTHC[i][0] = t.value32;
        break;
      }
      case common::DetToken::IllegalCover:
        ier |= job.log.raise(13, out, "(\" ??? 13 ??? ILLEGAL COVER DATA: \",A)",
                             common::pad(t.text, kTokenLen));
        break;
      case common::DetToken::BadNumber:
        return ier | read_error(job);
    }
  }
  return ier;
}

// The count of reactions against the deck's size record: at the section's
// end keyword a difference is the failure 22 (and the keyword is read again
// by the next section); the end of the file inside the section is counted
// as 12 without a message.
common::ErrorLevel check_reaction_count(DeckJob& job, std::int32_t IUNIT, std::int32_t ND,
                                        std::int32_t nreac, bool at_keyword) {
  layout::Sink& out = job.units.text(kUnitList);
  common::ErrorLevel ier;
  if (at_keyword) {
    if (nreac != ND) {
      ier = job.log.raise(22, out,
                          "(\" ??? 22 ??? EXPECTED NO OF REACTIONS:\",I4/"
                          "\"            ACTUAL NO OF REACTIONS:\",I6)",
                          ND, nreac);
    }
    job.units.text(IUNIT).backspace();
  } else if (nreac != ND) {
    job.log.ERRREC(12);
    ier = common::ErrorLevel(12);
  }
  return ier;
}

// The geometry conversion of every request of the list (CONVGEOM), each
// conversion that changes a request's numbers written on the listing, after
// a page break before the first.
common::ErrorLevel convert_geometry(DeckJob& job) {
  common::ErrorLevel ier;
  REQVAL& v = job.rl.val;
  const REQNAM& n = job.rl.nam;
  layout::Sink& out = job.units.text(kUnitList);
  bool first_change = true;
  for (std::int32_t k = 1; k <= v.NREQ; ++k) {
    const auto i = static_cast<std::size_t>(k);
    float sized = 0.0f, thkd = 0.0f, sizec = 0.0f, thkc = 0.0f;
    std::int32_t ifail = kGeomOk;
    ier |= CONVGEOM(job.units, job.log, v.MAT[i], v.MT[i], v.DETSIZ[i], n.COVNAM[i], v.COVTHC[i],
                    sized, thkd, sizec, thkc, ifail);
    v.IGNCOD[i] = ifail;
    const bool det_changed = sized != v.DETSIZ[i][0] || thkd != v.DETSIZ[i][1];
    const bool cov_changed = sizec != v.COVTHC[i][0] || thkc != v.COVTHC[i][1];
    if (det_changed || cov_changed) {
      if (first_change) {
        layout::write(out, "(A)", kPageBreak);
        first_change = false;
      }
      auto request_line = [&]() {
        layout::write(out, "(/\" USER'S REQUEST No\",I3,\" NAME = \",A8,\" COVER = \",A2)", k,
                      n.NAME[i].view(), n.COVNAM[i].view());
      };
      if (det_changed) {
        request_line();
        layout::write(out, "(\" THE INPUT GEOMETRY DATA:\",1P,2E10.3,\" ARE CONVERTED TO:\")",
                      v.DETSIZ[i][0], v.DETSIZ[i][1]);
        layout::write(out,
                      "(5X,A,1P,E23.3,\" atom/barn\"/5X,\" DETECTOR THICKNESS/DIAMETER =\",1P,"
                      "E10.3,\" cm\")",
                      std::string_view(" DETECTOR \"SIZE\" ="), sized, thkd);
      }
      if (cov_changed) {
        if (!det_changed) request_line();
        layout::write(out, "(\" THE INPUT GEOMETRY DATA:\",1P,2E10.3,\" ARE CONVERTED TO:\")",
                      v.COVTHC[i][0], v.COVTHC[i][1]);
        layout::write(out,
                      "(5X,A,1P,E13.3,\" atom/barn\"/5X,\" COVER THICKNESS =\",1P,E10.3,\" cm\")",
                      std::string_view(" COVER \"SIZE\" ="), sizec, thkc);
      }
    }
    v.DETSIZ[i] = {sized, thkd};
    v.COVTHC[i] = {sizec, thkc};
  }
  return ier;
}

}  // namespace

void MATMTPOS(io::Units& units, std::int32_t MAT, std::int32_t MT, std::int32_t& IPOS1,
              std::int32_t& IPOS2) {
  io::SeqUnit& sc2 = units.seq(kUnitSc2);
  sc2.rewind();
  SC2SECT s;
  while (read_sc2sect(sc2, s)) {
    if (s.MAT < MAT) continue;
    if (s.MAT > MAT) break;
    if (s.MT != MT) continue;
    if (s.MF == 3) IPOS1 = s.IREC;
    if (s.MF == 33) IPOS2 = s.IREC;
  }
}

void RESOLVREQ(io::Units& units, std::string_view NAME, std::int32_t& IPOS1, std::int32_t& IPOS2,
               std::int32_t& IPOS3, std::int32_t& MAT, std::int32_t& MT) {
  std::string w = common::pad(NAME, kNameLen);
  common::NORMLINE(w, static_cast<int>(kNameLen));
  const int l = common::LENTRIM(w);

  float za = 0.0f;
  std::int32_t iperr = 0;
  const std::size_t minus = w.find('-');
  const bool suffix = minus != std::string::npos && static_cast<int>(minus) < l;
  if (suffix) {
    PARSENAME(std::string_view(w).substr(0, minus + 1), za, MT, iperr);
    MT = GASMT(std::string_view(w).substr(minus + 1, static_cast<std::size_t>(l) - minus - 1));
  } else {
    PARSENAME(w, za, MT, iperr);
  }
  if (iperr != (suffix ? -1 : 0)) return;

  // The material: the first MT=451 head whose ZA is the name's.
  io::SeqUnit& sc2 = units.seq(kUnitSc2);
  io::TapeUnit& tape = units.tape(kUnitMaster);
  sc2.rewind();
  SC2SECT s;
  bool found = false;
  while (read_sc2sect(sc2, s)) {
    if (s.MT != 451) continue;
    float zah = 0.0f;
    std::int32_t mat = 0, mf = 0, mt = 0, nseq = 0;
    if (!layout::read(tape.line(s.IREC), "(F11.0,55X,I4,I2,I3,I5)", layout::Blanks::Zero, zah, mat,
                      mf, mt, nseq))
      continue;
    if (std::fabs(za - zah) < 0.001f) {
      MAT = mat;
      found = true;
      break;
    }
  }
  if (!found) return;

  // Its sections, up to the first record of another material.
  while (read_sc2sect(sc2, s)) {
    if (s.MAT != MAT) return;
    if (s.MT != MT) continue;
    if (MT == 1) {
      if (s.MF == 3) IPOS3 = s.IREC;
      return;
    }
    if (s.MF == 3) IPOS1 = s.IREC;
    if (s.MF == 33) IPOS2 = s.IREC;
  }
}

common::ErrorLevel READDET(DeckJob& job, std::int32_t ILOG, std::int32_t IUNIT, std::int32_t ND,
                           std::span<float> AMEAS, std::span<Name8> RNAME) {
  common::ErrorLevel ier;
  REQVAL& v = job.rl.val;
  REQNAM& n = job.rl.nam;
  layout::Sink& out = job.units.text(kUnitList);

  v.NREQ = 0;
  std::int32_t nreac = 0;
  Mark mark = Mark::NotCounted;
  // Only the entries the caller's arrays and the reaction limit allow.
  const auto nclear = static_cast<std::size_t>(std::max<std::int32_t>(
      0, std::min<std::int32_t>({ND, kMaxReac, static_cast<std::int32_t>(RNAME.size()),
                                 static_cast<std::int32_t>(AMEAS.size())})));
  for (std::size_t k = 0; k < nclear; ++k) {
    RNAME[k].assign("");
    AMEAS[k] = 0.0f;
  }
  auto stored = [&](std::int32_t k) {
    return k >= 1 && k <= kMaxReac && static_cast<std::size_t>(k) <= RNAME.size() &&
           static_cast<std::size_t>(k) <= AMEAS.size();
  };

  std::string line;
  bool leof = false;
  bool at_keyword = false;
  while (true) {
    common::NEXTREC(common::ScanVariant::Kelo, job.units, IUNIT, line, ILOG, leof);
    if (leof) break;
    if (mark == Mark::Counted) --nreac;  // the record before carried no activity
    mark = Mark::NotCounted;

    const common::DetRecord rec = common::classify_detector_record(line);
    if (rec.first == common::DetRecord::EndOfSection) {
      at_keyword = true;
      break;
    }

    // A new request; beyond the limit the record replaces the last one.
    if (v.NREQ < kMaxReq) {
      ++v.NREQ;
    } else {
      ier |= job.log.raise(12, out, "(\" ??? 12 ??? NO OF DETECTORS INCORRECT\")");
    }
    const auto i = static_cast<std::size_t>(v.NREQ);
    start_request(job.rl, i, rec.name8);

    auto count_reaction = [&]() {
      ++nreac;
      if (stored(nreac)) RNAME[static_cast<std::size_t>(nreac - 1)] = n.NAME[i];
      mark = Mark::Counted;
    };

    switch (rec.first) {
      case common::DetRecord::MatMt:
        v.MAT[i] = rec.mat;
        v.MT[i] = rec.mt;
        n.NAME[i] = XSNAME(job.rl, rec.mat, rec.mt);
        count_reaction();
        MATMTPOS(job.units, v.MAT[i], v.MT[i], v.IPOS[i][0], v.IPOS[i][1]);
        break;
      case common::DetRecord::BadMatMt:
        ier |= read_error(job);
        return ier;
      case common::DetRecord::Pseudo: {
        v.MAT[i] = -1;
        v.MT[i] = -1;
        // Its energy is read when the step response is made; a sign followed
        // by no number is a bad number of the deck, like any other.
        char sign = ' ';
        float e = 0.0f;
        if (!PSEUDOEN(n.NAME[i], sign, e)) {
          ier |= read_error(job);
          return ier;
        }
        break;
      }
      default:
        v.MAT[i] = 0;
        v.MT[i] = 0;
        RESOLVREQ(job.units, n.NAME[i].view(), v.IPOS[i][0], v.IPOS[i][1], v.IPOS[i][2], v.MAT[i],
                  v.MT[i]);
        if (v.MAT[i] != 0) count_reaction();
        break;
    }

    float* activity = stored(nreac) ? &AMEAS[static_cast<std::size_t>(nreac - 1)] : nullptr;
    const common::ErrorLevel t = take_tokens(job, rec, i, mark, activity);
    ier |= t;
    if (t.at_least(45)) return ier;  // a number that is no number
  }

  ier |= check_reaction_count(job, IUNIT, ND, nreac, at_keyword);
  ier |= convert_geometry(job);
  return ier;
}

}  // namespace kelo
