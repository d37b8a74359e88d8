// A file opened to replace another (Status::Replace) takes its name only when
// it was written and closed to be kept; every other ending leaves the old
// file byte for byte and no file of the new one behind. System::remove
// reports a refused delete.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/tests/io/io_test_support.h"

namespace {

using io_test::failure_of;
using io_test::Machine;
using io_test::slurp;
using io_test::spit;
namespace fs = std::filesystem;

enum class Kind { Text, Direct, Seq };

const char* kind_name(Kind k) {
  return k == Kind::Text ? "text" : k == Kind::Direct ? "direct" : "sequential";
}

void open_unit(io::Units& u, Kind k, const std::string& name) {
  switch (k) {
    case Kind::Text:
      u.open_text(7, name, io::Status::Replace);
      break;
    case Kind::Direct:
      u.open_direct(7, name, 4, io::Status::Replace);
      break;
    case Kind::Seq:
      u.open_seq(7, name, io::Status::Replace);
      break;
  }
}

void write_one(io::Units& u, Kind k) {
  const std::uint8_t bytes[] = {'N', 'E', 'W', '!'};
  switch (k) {
    case Kind::Text:
      u.text(7).record("NEW", false);
      break;
    case Kind::Direct:
      u.direct(7).write(1, bytes);
      break;
    case Kind::Seq:
      u.seq(7).write(bytes);
      break;
  }
}

// The bytes one record makes in each kind of file.
std::string one_record(Kind k) {
  switch (k) {
    case Kind::Text:
      return "NEW\r\n";
    case Kind::Direct:
      return "NEW!";
    case Kind::Seq:
      return std::string("\x4b\x04NEW!\x04\x82", 8);
  }
  return {};
}

// Names in the folder, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, TakesTheNameOnlyWhenWrittenAndKept) {
  struct Ending {
    const char* what;
    bool write;
    bool keep;
    bool replaced;
  };
  const std::vector<Ending> endings = {
      {"written, kept", true, true, true},
      {"written, not kept", true, false, false},
      {"nothing written, kept", false, true, false},
      {"nothing written, not kept", false, false, false},
  };
  const std::string old = "THE OLD FILE\r\n";
  for (Kind k : {Kind::Text, Kind::Direct, Kind::Seq}) {
    for (bool had_old : {true, false}) {
      for (const Ending& e : endings) {
        SCOPED_TRACE(std::string(kind_name(k)) + (had_old ? ", old file, " : ", no old file, ") +
                     e.what);
        Machine m;
        if (had_old) {
          spit(m.file("JOB.OUT"), old);
          fs::permissions(m.file("JOB.OUT"), fs::perms(0640));
        }
        {
          io::Units u(m.sys);
          open_unit(u, k, "JOB.OUT ");
          if (e.write) write_one(u, k);
          // While the unit is open the name holds what it held, and the job
          // sees the file as there.
          EXPECT_EQ(fs::exists(m.file("JOB.OUT")), had_old);
          if (had_old) {
            EXPECT_EQ(slurp(m.file("JOB.OUT")), old);
          }
          EXPECT_TRUE(u.exists("JOB.OUT"));
          u.close(7, e.keep);
        }
        const std::vector<std::string> left = listing(m.dir);
        if (e.replaced) {
          EXPECT_EQ(slurp(m.file("JOB.OUT")), one_record(k));
          if (had_old) {
            EXPECT_EQ(fs::status(m.file("JOB.OUT")).permissions() & fs::perms::all,
                      fs::perms(0640));
          }
        } else if (had_old) {
          EXPECT_EQ(slurp(m.file("JOB.OUT")), old);
        }
        const bool file_left = e.replaced || had_old;
        EXPECT_EQ(left,
                  file_left ? std::vector<std::string>{"JOB.OUT"} : std::vector<std::string>{});
      }
    }
  }
}

// How a run ends decides: an input/output failure drops the new file, the
// summary's own end (RunEnd) and a normal return put it in place, also when
// the job leaves the unit open for the table to close.
TEST(ReplaceFile, RunEndingDecides) {
  struct Case {
    const char* what;
    std::function<int()> end;
    int rc;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"returns", [] { return 0; }, 0, true},
      {"summary end", []() -> int { throw io::RunEnd{3}; }, 3, true},
      {"input/output failure", []() -> int { throw io::IoFailure("JOB.DAT", 8, "READ FAILED"); }, 1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    spit(m.file("JOB.OUT"), "OLD\r\n");
    const int rc = io::guarded(m.sys, [&] {
      io::Units u(m.sys);
      u.open_text(7, "JOB.OUT", io::Status::Replace);
      u.text(7).record("NEW", false);
      return c.end();
    });
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(slurp(m.file("JOB.OUT")), c.replaced ? "NEW\r\n" : "OLD\r\n");
    EXPECT_EQ(listing(m.dir), std::vector<std::string>{"JOB.OUT"});
  }
}

// A replacement that cannot take its name (here a folder stands under it, as
// refusing as root as for anyone) is the input/output failure: raised by an
// explicit close, and by the unit table's own close through guarded(); the
// new file goes, the folder stays.
TEST(ReplaceFile, FailureToTakeTheNameIsTheInputOutputFailure) {
  for (bool explicit_close : {true, false}) {
    SCOPED_TRACE(explicit_close ? "closed by the job" : "closed by the unit table");
    Machine m;
    fs::create_directories(m.file("JOB.OUT") / "inside");
    const int rc = io::guarded(m.sys, [&] {
      io::Units u(m.sys);
      u.open_text(7, "JOB.OUT", io::Status::Replace);
      u.text(7).record("NEW", false);
      if (explicit_close) u.close(7, true);
      return 0;
    });
    EXPECT_EQ(rc, 1);
    EXPECT_NE(
        m.screen.str().find("I/O FAILURE ON UNIT 7, FILE JOB.OUT: REPLACING THE FILE FAILED: "),
        std::string::npos)
        << m.screen.str();
    EXPECT_TRUE(fs::is_directory(m.file("JOB.OUT") / "inside"));
    EXPECT_EQ(listing(m.dir), std::vector<std::string>{"JOB.OUT"});
  }
}

// A result file that is a link to a file elsewhere stays that link; the
// file it leads to is the one replaced.
TEST(ReplaceFile, ALinkStaysALink) {
  Machine m;
  fs::create_directories(m.file("results"));
  spit(m.file("results") / "JOB.OUT", "OLD\r\n");
  fs::create_symlink("results/JOB.OUT", m.file("JOB.OUT"));
  {
    io::Units u(m.sys);
    u.open_text(7, "JOB.OUT", io::Status::Replace);
    u.text(7).record("NEW", false);
    u.close(7, true);
  }
  EXPECT_TRUE(fs::is_symlink(m.file("JOB.OUT")));
  EXPECT_EQ(slurp(m.file("results") / "JOB.OUT"), "NEW\r\n");
  EXPECT_EQ(listing(m.file("results")), std::vector<std::string>{"JOB.OUT"});
}

TEST(ReplaceFile, TwoUnitsCannotReplaceOneName) {
  Machine m;
  io::Units u(m.sys);
  u.open_text(6, "JOB.LPT", io::Status::Replace);
  EXPECT_EQ(
      failure_of([&] { u.open_direct(4, "./JOB.LPT", 54, io::Status::Replace); }),
      "I/O FAILURE ON UNIT 4, FILE JOB.LPT: OPEN FAILED: THE FILE IS BEING WRITTEN ON UNIT 6");
  EXPECT_FALSE(u.connected(4));
  // Once closed, the name is free again.
  u.close(6, false);
  EXPECT_FALSE(u.exists("JOB.LPT"));
  u.open_direct(4, "JOB.LPT", 54, io::Status::Replace);
  EXPECT_TRUE(u.exists("JOB.LPT"));
}

TEST(SystemRemove, RefusalIsTheInputOutputFailure) {
  Machine m;
  spit(m.file("KELO.SC1"), "x");
  fs::create_directories(m.file("KELO.SC2") / "inside");
  EXPECT_EQ(failure_of([&] { m.sys.remove("KELO.SC1 ", 9); }), "");
  EXPECT_FALSE(fs::exists(m.file("KELO.SC1")));
  EXPECT_EQ(failure_of([&] { m.sys.remove("KELO.SC1", 9); }), "");  // missing: no error
  EXPECT_EQ(failure_of([&] { m.sys.remove("NUL", 13); }), "");
  const std::string f = failure_of([&] { m.sys.remove("KELO.SC2", 10); });
  EXPECT_EQ(f.rfind("I/O FAILURE ON UNIT 10, FILE KELO.SC2: DELETE FAILED: ", 0), 0u) << f;
  EXPECT_TRUE(fs::is_directory(m.file("KELO.SC2") / "inside"));
}

}  // namespace
