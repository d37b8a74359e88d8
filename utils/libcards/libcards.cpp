// LIBCARDS: the dialog, the card-image file and the copy of the selected
// library blocks.
#include "utils/libcards/libcards.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "common/dialog_util.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/xsl.h"
#include "utils/libcards/libcards_dims.h"

namespace libcards {

namespace {

namespace xsl = common::xsl;

constexpr char DQ = '"';

constexpr std::string_view kIdentLayout = "(2(A8,3X,1P,2E11.3))";
constexpr std::string_view kValuesLayout = "(1P,7E11.3)";

// The failures that end the run with a fixed text (common::stop_with_text).
constexpr std::string_view kXslOpenError = "DOS OPEN ERROR, FILE=taskname.XSL";
constexpr std::string_view kXsxInquireError = "DOS INQUIRE ERROR, FILE=taskname.XSX";
constexpr std::string_view kXsxOpenError = "DOS OPEN ERROR, FILE=taskname.XSX";
constexpr std::string_view kXsxCreateError = "DOS CREATE ERROR, FILE=taskname.XSX";

class Job {
 public:
  explicit Job(io::Units& units)
      : units_(units), con_(units.text(unit::kConsole)), kbd_(units.text(unit::kKeyboard)) {}

  int run();

 private:
  [[noreturn]] void stop_text(std::string_view text) { common::stop_with_text(con_, text); }
  bool library_openable(const std::string& name) const;
  bool open_existing_cards(const std::string& name);
  bool create_cards(const std::string& name, const std::string& title, std::span<const float> elib);
  void copy_block(xsl::XslFile& lib, std::int32_t& irec, std::int32_t i, std::int32_t nblk,
                  bool show);

  io::Units& units_;
  io::TextUnit& con_;
  io::TextUnit& kbd_;
};

// A library that is there as a file is opened by the readers' protocol; what
// fails after that is a failure of its reading.
bool Job::library_openable(const std::string& name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(units_.system().resolve(name), ec);
}

// An existing card file: its first card (the title, whatever it begins
// with) passed over, then the cards up to the end card; the file is left in
// front of the end card, so that the next card written replaces it.
//
// The opening of taskname.XSX is one of the failures this program reports
// itself: the platform layer raises an input/output failure for an open or a
// read it cannot do, which is taken here as the answer "not opened". Every
// other failure still ends the run as an input/output failure.
bool Job::open_existing_cards(const std::string& name) {
  return common::without_io_failure([&] {
    units_.open_text(unit::kCards, name, io::Status::Old);
    io::TextUnit& xsx = units_.text(unit::kCards);
    std::string card;
    if (!xsx.next_line(card)) return false;
    do {
      if (!xsx.next_line(card)) return false;
    } while (card.substr(0, 3) != "***");
    xsx.backspace();
    return true;
  });
}

// A new card file: the title, size and grid cards.
bool Job::create_cards(const std::string& name, const std::string& title,
                       std::span<const float> elib) {
  if (!common::succeeds([&] { units_.open_text(unit::kCards, name, io::Status::New); })) {
    return false;
  }
  io::TextUnit& xsx = units_.text(unit::kCards);
  layout::write(xsx, "(A)", title);
  layout::write(xsx, "(I11)", static_cast<std::int32_t>(elib.size()) - 1);
  layout::write(xsx, kValuesLayout, elib);
  return true;
}

// The block whose header is record irec; irec becomes the next block's. A
// block not shown has its covariance rows skipped by their count.
void Job::copy_block(xsl::XslFile& lib, std::int32_t& irec, std::int32_t i, std::int32_t nblk,
                     bool show) {
  const std::int32_t ng = lib.ng();
  const xsl::BlockHead h = lib.read_blkhead(irec);
  // The records of a block follow from ITHR: one outside 1 .. NG + 1 cannot
  // belong to a block laid out as the library's blocks are.
  if (h.ithr < 1 || h.ithr > ng + 1) {
    lib.unit().fail("BLOCK AT RECORD " + std::to_string(irec) + ": THRESHOLD GROUP " +
                    std::to_string(h.ithr) + " OUTSIDE 1 TO " + std::to_string(ng + 1));
  }
  ++irec;
  std::array<float, kMaxGroups> XS{};
  const std::span<float> xs = std::span<float>(XS).first(static_cast<std::size_t>(ng));
  xsl::RefHead ref;
  if (h.icov < 2) {
    if (irec > lib.unit().records()) {
      lib.unit().fail("READ OF RECORD " + std::to_string(irec) + " BEYOND THE END OF THE FILE");
    }
    lib.read_values(irec, h.ithr, xs);
  } else {
    ref = lib.read_refhead(irec);
  }
  ++irec;

  const std::span<const float> stored = xs.subspan(static_cast<std::size_t>(h.ithr - 1));
  if (show) {
    layout::write(con_,
                  "(//\" Serial No of the block =\",I4,\"  of\",I4/\" Reaction =\",A,A,A,"
                  "\" geometry =\",1P,2E11.3/\" Cover    =\",A,A,A,\"       geometry =\",1P,2E11.3/"
                  "\" Anisotropy =\",0P,F8.2,\" %\"/\" MAT,MT=\",2I6/"
                  "\" Group No of the threshold =\",I4)",
                  i, nblk, DQ, h.name, DQ, h.detsiz, DQ, h.covnam, DQ, h.covthc, h.anisot, h.mat,
                  h.mt, h.ithr);
    io::TextUnit& xsx = units_.text(unit::kCards);
    layout::write(xsx, kIdentLayout, h.name, h.detsiz, h.covnam, h.covthc);
    layout::write(xsx, "(1P,E11.3,4I11)", h.anisot, h.mat, h.mt, h.ithr, h.icov);
    if (h.icov < 2) {
      layout::write(xsx, kValuesLayout, stored);
    } else {
      layout::write(con_,
                    "(\" Cross-covariance data, the referred reaction:\"/\" Reaction =\",A,A,A,"
                    "\" geometry =\",1P,2E11.3/\" Cover    =\",A,A,7X,A,\"geometry =\",1P,2E11.3)",
                    DQ, ref.name, DQ, ref.detsiz, DQ, ref.covnam, DQ, ref.covthc);
      layout::write(xsx, kIdentLayout, ref.name, ref.detsiz, ref.covnam, ref.covthc);
      layout::write(xsx, kValuesLayout, ref.covflag);
    }
  }

  if (h.icov != 0) {
    std::array<float, kMaxGroups> row{};
    const std::span<float> r = std::span<float>(row).first(static_cast<std::size_t>(ng));
    for (std::int32_t g = h.ithr; g <= ng; ++g) {
      if (show) {
        lib.read_values(irec, h.ithr, r);
        layout::write(units_.text(unit::kCards), kValuesLayout,
                      r.subspan(static_cast<std::size_t>(h.ithr - 1)));
      }
      ++irec;
    }
  }
}

int Job::run() {
  layout::write(con_,
                "(10(/),17X,\"LIBCARDS utility to extract cross sections\"/"
                "17X,\"from the binary cross section libraries *.XSL\"/"
                "17X,\"to generate *.XSX in card-image form\",11(/))");

  int l = 0;
  const std::string task =
      common::ask_task(con_, kbd_, "(///\" [drive:] [path] taskname ? \")", kTaskLen, l);
  const std::string base = task.substr(0, static_cast<std::size_t>(l));
  const std::string xslname = base + ".XSL";
  const std::string xsxname = base + ".XSX";

  if (!library_openable(xslname)) stop_text(kXslOpenError);
  xsl::XslFile lib = xsl::XslFile::open_reader(units_, unit::kLibrary, xslname);
  const std::int32_t ng = lib.ng();

  const std::string title = lib.read_description();
  layout::write(con_, "(1X,A)", title);
  if (ng < 1 || ng > kMaxGroups) {
    lib.unit().fail("THE LIBRARY HAS " + std::to_string(ng) + " GROUPS, OUTSIDE 1 TO " +
                    std::to_string(kMaxGroups) + " THAT THIS PROGRAM HOLDS");
  }
  std::array<float, kMaxGroups + 1> ELIB{};
  const std::span<float> elib = std::span<float>(ELIB).first(static_cast<std::size_t>(ng + 1));
  lib.read_elib(elib);
  layout::write(con_, "(//\" The user's energy grid (No of groups =\",I4,\", unit = MeV):\")", ng);
  layout::write(con_, kValuesLayout, elib);

  // The enquiry itself fails when the system cannot tell (a part of the path
  // that may not be searched); a missing file is an answer, not a failure.
  std::error_code ec;
  const auto status = std::filesystem::status(units_.system().resolve(xsxname), ec);
  if (!std::filesystem::status_known(status)) stop_text(kXsxInquireError);
  if (std::filesystem::exists(status)) {
    if (!open_existing_cards(xsxname)) stop_text(kXsxOpenError);
  } else if (!create_cards(xsxname, title, elib)) {
    stop_text(kXsxCreateError);
  }

  const std::int32_t nblk = lib.read_head4().nblk;
  while (true) {
    layout::write(con_,
                  "(///\" Number of taskname.XSL data blocks =\",I4//"
                  "\" Enter the serial No of the block to be extracted\"/\"   -1: EXIT\"/"
                  "\"    0: ALL of them\"/\"   >0: ONE block (see the list in taskname.PRN)\"/"
                  "\" Your selection? \")",
                  nblk);
    std::int32_t nsel = 0;
    if (layout::read_free(kbd_, nsel) != layout::FreeStatus::Ok) {
      kbd_.fail("READ OF THE SELECTION: NOT AN INTEGER");
    }
    if (nsel < 0) break;
    // A block beyond the last is not there to copy: the question again.
    if (nsel > nblk) continue;
    const std::int32_t last = nsel == 0 ? nblk : nsel;
    std::int32_t irec = xsl::kFirstBlock;
    for (std::int32_t i = 1; i <= last; ++i) {
      copy_block(lib, irec, i, nblk, i == last || nsel == 0);
    }
  }

  units_.close(unit::kLibrary, true);
  io::TextUnit& xsx = units_.text(unit::kCards);
  layout::write(xsx, "(\"***\")");
  xsx.endfile();
  units_.close(unit::kCards, true);
  layout::write(con_, "(\" Stop - Program terminated.\")");
  return 0;
}

}  // namespace

int run(const io::System& sys) {
  return common::run_console_job(sys, unit::kConsole, unit::kKeyboard, [](io::Units& units) {
    Job j(units);
    return j.run();
  });
}

}  // namespace libcards
