// PLOTIN's main flow: the dialog, the three optional inputs in their fixed
// order, the table of library blocks, and the frame of taskname.NDF.
#include "utils/plotin/plotin.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/dialog_util.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/sand_grid.h"
#include "common/text.h"
#include "common/xsl.h"
#include "utils/plotin/endf_writer.h"
#include "utils/plotin/plotin_dims.h"

namespace plotin {

namespace {

namespace xsl = common::xsl;

constexpr std::string_view kBanner =
    "(10(/),13X,\"PLOTIN utility to generate problem dependent input\""
    "/13X,\"for the plotting programs of the ENDF pre-processing\""
    "/13X,\"code package (see: the documentation of the ENDF pre-processing codes).\")";
constexpr std::string_view kPrompt = "(///\" [drive:] [path] taskname ? \")";

constexpr std::string_view kDuplicate =
    "(//\" WARNING: REACTION: \",A/\" TWO CROSS SECTIONS HAVE THE SAME ENDF-6 IDENTIFICATION:\","
    "\" MAT=\",I4,\" MT=\",I3/\" BUT THEIR GEOMETRY IS DIFFERENT:\"/"
    "\" DETECTOR: FIRST ONE:  \",1P,2E11.3/\"           SECOND ONE: \",1P,2E11.3/"
    "\" COVER: FIRST ONE:  \",A2,1X,1P,2E11.3/\"        SECOND ONE: \",A2,1X,1P,2E11.3/"
    "\" THE FILE taskname.NDF HAS TO BE MANUALLY EDITED\"/"
    "\" (MODIFY THE MAT-NUMBER OF ONE OF THESE CROSS SECTIONS)\"/"
    "\" (HIT THE ENTER KEY TO CONTINUE)\"/)";

// The failures of opening: one fixed text (common::stop_with_text).
constexpr std::string_view kOpenOut = "DOS OPEN ERROR, FILE=taskname.OUT";
constexpr std::string_view kOpenNdfOld = "DOS OPEN ERROR, FILE=taskname.NDF STATUS=OLD";
constexpr std::string_view kOpenNdfNew = "DOS OPEN ERROR, FILE=taskname.NDF STATUS=NEW";
constexpr std::string_view kOpenDat = "DOS OPEN ERROR, FILE=taskname.DAT";
constexpr std::string_view kOpenWsp = "DOS OPEN ERROR, FILE=taskname.WSP";
constexpr std::string_view kOpenXsl = "DOS OPEN ERROR, FILE=taskname.XSL";

// The pseudo-materials of the result file's spectra (MAT = MT - 990) and of
// the weighting spectrum.
constexpr std::array<std::int32_t, 3> kSpectrumMT = {991, 992, 993};
constexpr std::int32_t kWeightingMAT = 4;
constexpr std::int32_t kWeightingMT = 994;

using common::trimmed;

// Columns a to b (from 1) of an 80-column record.
std::string columns(const std::string& rec, std::size_t a, std::size_t b) {
  return rec.substr(a - 1, b - a + 1);
}

class Job {
 public:
  explicit Job(io::Units& units)
      : units_(units), con_(units.text(unit::kConsole)), kbd_(units.text(unit::kKeyboard)) {}

  int run();

 private:
  // TASK(1..L) followed by the extension, as an 80-character name.
  std::string file(std::string_view ext) const {
    return common::pad(TASK.substr(0, static_cast<std::size_t>(L)) + std::string(ext), kNameWidth);
  }
  // The existence test of an input with its console line.
  bool present(const std::string& name) {
    if (!units_.system().exists(trimmed(name))) {
      layout::write(con_, "(1X,A,A)", name, " DOES NOT EXIST");
      return false;
    }
    return true;
  }
  void processing(const std::string& name) { layout::write(con_, "(1X,A,A)", "PROCESSING ", name); }
  [[noreturn]] void stop(std::string_view text) { common::stop_with_text(con_, text); }
  void open_input(const std::string& name, std::string_view failure) {
    if (!common::succeeds(
            [&] { units_.open_text(unit::kInput, trimmed(name), io::Status::Old); })) {
      stop(failure);
    }
    processing(name);
  }

  // The next record of a text input as 80 columns; its end is a failure.
  std::string record(io::TextUnit& f, std::string_view what) {
    std::string line;
    if (!f.next_line(line)) f.fail("READ OF " + std::string(what) + ": END OF FILE");
    return common::pad(line, kLineWidth);
  }
  template <class T>
  void values(io::TextUnit& f, T& v, std::string_view what) {
    const layout::FreeStatus st = layout::read_free(f, v);
    if (st == layout::FreeStatus::End) {
      f.fail("FREE-FORM READ OF " + std::string(what) + ": END OF FILE");
    }
    if (st == layout::FreeStatus::Bad) {
      f.fail("FREE-FORM READ OF " + std::string(what) + ": NOT A NUMBER");
    }
  }

  // Boundaries in MeV to eV, each a value of the file f that must stay
  // within the 32-bit range.
  void to_ev(const io::Unit& f, std::span<float> e, std::string_view what) {
    for (std::size_t j = 0; j < e.size(); ++j) {
      const double v = static_cast<double>(e[j]) * 1.0e6;
      if (!fits_32(v)) {
        f.fail(std::string(what) + " " + std::to_string(j + 1) +
               " IN EV IS BEYOND THE RANGE OF A 32-BIT REAL");
      }
      e[j] = static_cast<float>(v);
    }
  }
  // Every value of a spectrum read from f must have its value per unit
  // lethargy in the 32-bit range: one that has not is refused with the file.
  void check_lethargy(const io::Unit& f, std::int32_t MT, std::span<const float> y,
                      std::span<const float> e, std::string_view what) {
    for (std::size_t i = 0; i < y.size(); ++i) {
      if (!LETHVAL(MT, y[i], e[i], e[i + 1])) {
        f.fail(std::string(what) + " OF GROUP " + std::to_string(i + 1) +
               " IS BEYOND THE RANGE OF A 32-BIT REAL PER UNIT LETHARGY");
      }
    }
  }
  void check_weighting(const io::Unit& f, const std::array<float, kSandGroups>& W) {
    std::array<float, kSandPoints> EB{};
    common::SANDGRID(EB);
    check_lethargy(f, kWeightingMT, W, EB, "THE WEIGHTING VALUE");
  }

  void ask_task();
  void create_ndf();
  void result_file();
  bool deck_spectrum(std::array<float, kSandGroups>& W);
  bool file_spectrum(std::array<float, kSandGroups>& W);
  void weighting_spectrum();
  xsl::XslFile open_library(const std::string& name);
  void library();
  void duplicate(const xsl::BlockHead& h, const ReacEntry& first, const ReacEntry& second);

  EndfWriter& writer() { return *writer_; }

  io::Units& units_;
  io::TextUnit& con_;
  io::TextUnit& kbd_;

  std::string TASK;
  int L = 0;
  std::string TASKBASE;
  bool NDFOPEN = false;
  std::string LINE;  // the TPID source
  std::optional<EndfWriter> writer_;
  std::int32_t NS = 0;
  float ZA = 0.0f;
  float AWR = 0.0f;

  std::array<ReacEntry, kMaxBlocks> REACTAB{};
  std::int32_t NBLK = 0;
};

void Job::ask_task() { TASK = common::ask_task(con_, kbd_, kPrompt, kTaskWidth, L); }

// Done by the first input that is present, and only once: an old file is
// replaced, and the TPID line comes from LINE as that input set it.
void Job::create_ndf() {
  const std::string name = trimmed(file(".NDF"));
  if (units_.system().exists(name)) {
    if (!common::succeeds([&] { units_.open_text(unit::kNdf, name, io::Status::Old); })) {
      stop(kOpenNdfOld);
    }
    units_.close(unit::kNdf, false);
  }
  if (!common::succeeds([&] { units_.open_text(unit::kNdf, name, io::Status::New); })) {
    stop(kOpenNdfNew);
  }
  NDFOPEN = true;
  writer_.emplace(units_, units_.text(unit::kNdf));
  TPIDLINE(units_.text(unit::kNdf), LINE);
}

void Job::result_file() {
  const std::string name = file(".OUT");
  if (!present(name)) return;
  open_input(name, kOpenOut);
  io::TextUnit& f = units_.text(unit::kInput);

  (void)record(f, "THE VERSION RECORD");
  LINE = record(f, "THE FIRST BLOCK HEADER");
  create_ndf();

  // The INPUT spectrum block's header, from the first block header on.
  std::string rec = LINE;
  while (columns(rec, 74, 78) != "INPUT") rec = record(f, "THE INPUT SPECTRUM HEADER");
  std::int32_t NG = 0;
  values(f, NG, "THE GROUP COUNT");
  if (NG < 1 || NG > kMaxGroups) {
    f.fail("THE SPECTRA HAVE " + std::to_string(NG) + " GROUPS; PLOTIN TAKES 1 TO " +
           std::to_string(kMaxGroups));
  }
  const std::int32_t NP = NG + 1;
  std::array<float, kMaxGroups> Y{};
  std::array<float, kMaxPoints> E{};
  const auto y = std::span<float>(Y).first(static_cast<std::size_t>(NG));
  const auto e = std::span<float>(E).first(static_cast<std::size_t>(NP));

  // The three blocks in file order: INPUT, NORM-D, OUTPUT. Their
  // uncertainties are passed over.
  for (const std::int32_t MT : kSpectrumMT) {
    const std::int32_t MAT = MT - 990;
    while (columns(record(f, "A SPE RECORD"), 1, 3) != "SPE") {
    }
    values(f, y, "THE GROUP FLUXES");
    while (columns(record(f, "AN END RECORD"), 1, 3) != "END") {
    }
    values(f, e, "THE GROUP BOUNDARIES");
    to_ev(f, e, "GROUP BOUNDARY");
    check_lethargy(f, MT, y, e,
                   MT == 991   ? "THE INPUT FLUX"
                   : MT == 992 ? "THE NORM-D FLUX"
                               : "THE OUTPUT FLUX");
    writer().MF1HEAD(MAT, MT, NP, TASKBASE, {}, 0, 0, NS, ZA, AWR);
    writer().MF3HEAD(MAT, MT, NP, ZA, AWR, NS);
    writer().SPECTAB(MT, y, NG, e, NP, NS);
    MENDLINE(units_.text(unit::kNdf), NS);
  }
  units_.close(unit::kInput, true);
}

// The WSP section of the deck, found by its keyword in columns 1 to 3 as
// written (upper or lower case); the deck's other sections are not read.
bool Job::deck_spectrum(std::array<float, kSandGroups>& W) {
  const std::string name = file(".DAT");
  if (!present(name)) return false;
  open_input(name, kOpenDat);
  io::TextUnit& f = units_.text(unit::kInput);

  std::string rec;
  bool more = true;
  if (!NDFOPEN) {
    LINE = record(f, "THE DECK TITLE");
    create_ndf();
  } else {
    more = f.next_line(rec);  // the title: never the keyword
  }
  bool found = false;
  while (more && !found) {
    more = f.next_line(rec);
    if (more) {
      const std::string key = columns(common::pad(rec, kLineWidth), 1, 3);
      found = key == "WSP" || key == "wsp";
    }
  }
  if (found) {
    (void)record(f, "THE SPECTRUM TITLE");
    values(f, W, "THE 640 VALUES OF THE WEIGHTING SPECTRUM");
    check_weighting(f, W);
  }
  units_.close(unit::kInput, true);
  return found;
}

// taskname.WSP: its title on record 1, the 640 values from record 2 on.
bool Job::file_spectrum(std::array<float, kSandGroups>& W) {
  const std::string name = file(".WSP");
  if (!present(name)) return false;
  open_input(name, kOpenWsp);
  io::TextUnit& f = units_.text(unit::kInput);
  LINE = record(f, "THE SPECTRUM TITLE");
  if (!NDFOPEN) create_ndf();
  values(f, W, "THE 640 VALUES OF THE WEIGHTING SPECTRUM");
  check_weighting(f, W);
  units_.close(unit::kInput, true);
  return true;
}

void Job::weighting_spectrum() {
  std::array<float, kSandGroups> W{};
  if (!deck_spectrum(W) && !file_spectrum(W)) return;
  std::array<float, kSandPoints> EB{};
  common::SANDGRID(EB);
  writer().MF1HEAD(kWeightingMAT, kWeightingMT, kSandPoints, TASKBASE, {}, 0, 0, NS, ZA, AWR);
  writer().MF3HEAD(kWeightingMAT, kWeightingMT, kSandPoints, ZA, AWR, NS);
  writer().SPECTAB(kWeightingMT, W, kSandGroups, EB, kSandPoints, NS);
  MENDLINE(units_.text(unit::kNdf), NS);
}

// The readers' opening protocol. A library that cannot be opened shows the
// fixed text; one that opens but whose group count cannot be read stays an
// input/output failure.
xsl::XslFile Job::open_library(const std::string& name) {
  try {
    return xsl::XslFile::open_reader(units_, unit::kLibrary, trimmed(name));
  } catch (const io::IoFailure&) {
    if (!common::succeeds(
            [&] { units_.open_direct(unit::kLibrary, trimmed(name), 1, io::Status::Old); })) {
      stop(kOpenXsl);
    }
    units_.close(unit::kLibrary, true);
    throw;
  }
}

void Job::duplicate(const xsl::BlockHead& h, const ReacEntry& first, const ReacEntry& second) {
  layout::write(con_, kDuplicate, h.name, second.MAT, second.MT, first.DETSIZ, second.DETSIZ,
                first.COVNAM, first.COVTHC, second.COVNAM, second.COVTHC);
  std::string line;
  kbd_.next_line(line);
}

void Job::library() {
  const std::string name = file(".XSL");
  if (!present(name)) return;
  xsl::XslFile lib = open_library(name);
  processing(name);

  const std::int32_t NG = lib.ng();
  if (NG < 1 || NG > kMaxGroups) {
    lib.unit().fail("THE LIBRARY HAS " + std::to_string(NG) + " GROUPS; PLOTIN TAKES 1 TO " +
                    std::to_string(kMaxGroups));
  }
  const std::int32_t NP = NG + 1;

  NBLK = lib.read_head4().nblk;
  if (NBLK < 0 || NBLK > kMaxBlocks) {
    lib.unit().fail("THE LIBRARY HOLDS " + std::to_string(NBLK) + " BLOCKS; PLOTIN TAKES 0 TO " +
                    std::to_string(kMaxBlocks));
  }

  std::int32_t IREC = xsl::kFirstBlock;
  for (std::int32_t K = 1; K <= NBLK; ++K) {
    const xsl::BlockHead h = lib.read_blkhead(IREC);
    if (h.ithr < 1 || h.ithr > NG + 1) {
      lib.unit().fail("BLOCK AT RECORD " + std::to_string(IREC) + ": THRESHOLD GROUP " +
                      std::to_string(h.ithr) + " OUTSIDE 1 TO " + std::to_string(NG + 1));
    }
    ReacEntry& e = REACTAB[static_cast<std::size_t>(K - 1)];
    e.MAT = h.icov == 2 ? -2 : h.mat;
    e.MT = h.mt;
    e.IREC = IREC;
    e.DETSIZ = h.detsiz;
    e.COVTHC = h.covthc;
    e.COVNAM = h.covnam;
    IREC += 2 + (h.icov > 0 ? NG - h.ithr + 1 : 0);
  }
  const auto table = std::span<ReacEntry>(REACTAB).first(static_cast<std::size_t>(NBLK));
  REACSORT(table);

  if (!NDFOPEN) {
    LINE = lib.read_description();
    create_ndf();
  }

  std::array<float, kMaxPoints> E{};
  const auto e = std::span<float>(E).first(static_cast<std::size_t>(NP));
  lib.read_elib(e);
  to_ev(lib.unit(), e, "GROUP BOUNDARY");

  const auto at = [&table](std::int32_t k) -> const ReacEntry& {
    return table[static_cast<std::size_t>(k - 1)];
  };
  std::array<float, kMaxPoints> XS{};
  for (std::int32_t K = 1; K <= NBLK; ++K) {
    const ReacEntry& r = at(K);
    // Cross-covariance blocks and pseudo-detectors have no section.
    if (r.MAT < 0) continue;
    const xsl::BlockHead h = lib.read_blkhead(r.IREC);
    if (K > 1 && r.MAT == at(K - 1).MAT && r.MT == at(K - 1).MT) duplicate(h, at(K - 1), r);
    for (std::int32_t i = 1; i <= h.ithr; ++i) XS[static_cast<std::size_t>(i - 1)] = 0.0f;
    lib.read_values(r.IREC + 1, h.ithr, std::span<float>(XS).first(static_cast<std::size_t>(NG)));
    for (std::int32_t g = h.ithr; g <= NG; ++g) {
      if (!std::isfinite(XS[static_cast<std::size_t>(g - 1)])) {
        lib.unit().fail("BLOCK AT RECORD " + std::to_string(r.IREC) +
                        ": THE CROSS SECTION OF GROUP " + std::to_string(g) + " IS NOT A NUMBER");
      }
    }
    if (K == 1 || r.MAT != at(K - 1).MAT) {
      writer().MF1HEAD(r.MAT, r.MT, NP, TASKBASE, table, K, NBLK, NS, ZA, AWR);
    }
    writer().MF3HEAD(r.MAT, r.MT, NP, ZA, AWR, NS);
    writer().XSTAB(r.MAT, r.MT, XS, NG, e, NP, NS);
    if (K == NBLK || at(K + 1).MAT != r.MAT) MENDLINE(units_.text(unit::kNdf), NS);
  }
  units_.close(unit::kLibrary, true);
}

int Job::run() {
  layout::write(con_, kBanner);
  ask_task();
  TASKBASE = BASENAME(TASK, L);

  result_file();
  weighting_spectrum();
  library();

  if (NDFOPEN) {
    io::TextUnit& ndf = units_.text(unit::kNdf);
    TENDLINE(ndf);
    ndf.endfile();
    units_.close(unit::kNdf, true);
  }
  layout::write(con_, "(\" Stop - Program terminated.\")");
  return 0;
}

}  // namespace

std::string BASENAME(std::string_view TASK, int L) {
  const std::string_view t = TASK.substr(0, static_cast<std::size_t>(L));
  // The DOS separators, and the slash of the paths of this system.
  const std::size_t i = t.find_last_of("\\:/");
  const std::string_view base = i == std::string_view::npos ? t : t.substr(i + 1);
  return common::pad(base, kBaseWidth);
}

void REACSORT(std::span<ReacEntry> REACTAB) {
  const std::size_t n = REACTAB.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const ReacEntry& a = REACTAB[i];
      const ReacEntry& b = REACTAB[j];
      if (b.MAT < a.MAT || (b.MAT == a.MAT && b.MT < a.MT)) std::swap(REACTAB[i], REACTAB[j]);
    }
  }
}

int run(const io::System& sys) {
  return common::run_console_job(sys, unit::kConsole, unit::kKeyboard, [](io::Units& units) {
    Job job(units);
    return job.run();
  });
}

}  // namespace plotin
