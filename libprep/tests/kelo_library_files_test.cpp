// Whole KELO jobs against damaged or half-made files of a job: the
// master library's directory file of a build that failed, and a user's
// library whose record 4 does not fit its size.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/xsl.h"
#include "libprep/kelo.h"
#include "libprep/tests/kelomain_support.h"
#include "testsupport/golden.h"

namespace {

namespace fs = std::filesystem;
using namespace kelomain_test;

// Aluminium with one reaction, its cross section and a covariance section;
// iron with a total cross section and no covariances.
const char* const kMaster =
    "MAT 1325 13027 26.7497\nMF3 107 4 0.25\nMF33 107\n"
    "MAT 2600 26000 55.367\nMF3 1 641 3.0\nMF3 102 641 0.002\n";

std::string flat_values() {
  std::string s;
  for (int i = 0; i < 64; ++i) s += "1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0\n";
  return s;
}

std::string deck(const std::vector<std::string>& requests) {
  std::string d = "LIBRARY FILES\n" + std::to_string(requests.size()) + " 2\n";
  for (const auto& r : requests) d += r + "\n";
  return d + "ENLIM\n1.0E-10 1.0 20.0\nWSP\nFLAT\n" + flat_values() + "END\n";
}

struct Job {
  fs::path dir = fresh_dir("kelo-files");
  int rc = -1;
  std::string screen;
  long write_fault = 0;  // the write that fails (0: none)

  ~Job() {
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
  }
  void put(const std::string& name, const std::string& bytes) const { spit(dir / name, bytes); }
  std::string file(const std::string& name) const { return slurp(dir / name); }
  bool has(const std::string& name) const { return fs::exists(dir / name); }
  // Every file of the folder whose name holds text.
  std::vector<std::string> files_with(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (n.find(text) != std::string::npos) out.push_back(n);
    }
    return out;
  }
  // Answers for the job JOB on MASTER: the library question when the
  // library exists (D or U), the listing on disk without debugging output,
  // overwriting an old listing, the scratch files here.
  std::string answers(bool update) const {
    std::string a = "MASTER\nJOB\n";
    if (has("JOB.XSL")) a += update ? "U\n" : "D\n";
    a += "D\nN\n";
    if (has("JOB.PRN")) a += "D\n";
    return a + "\n";
  }
  int run(bool update = false) {
    std::istringstream keyboard(answers(update));
    std::ostringstream out;
    io::System sys(keyboard, out, golden::fixed_clock, dir);
    if (write_fault > 0) sys.inject_write_failure(write_fault);
    rc = kelo::run(sys);
    screen = out.str();
    return rc;
  }
};

// The first line of every section of the tape, found by its MAT, MF and MT
// in columns 67 to 75, as the directory lists it: (I6,I5,I3,I4), CR LF.
std::string expected_directory(const std::string& tape) {
  struct Sect {
    int mat, mf, mt;
  };
  const Sect sects[] = {{1325, 1, 451}, {1325, 3, 107}, {1325, 33, 107},
                        {2600, 1, 451}, {2600, 3, 1},   {2600, 3, 102}};
  std::vector<std::string> lines;
  std::istringstream in(tape);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::string dir;
  for (const Sect& s : sects) {
    char key[16], line[40];
    std::snprintf(key, sizeof key, "%4d%2d%3d", s.mat, s.mf, s.mt);
    std::size_t n = 1;
    while (n < lines.size() && lines[n].substr(66, 9) != key) ++n;
    EXPECT_LT(n, lines.size()) << key;
    std::snprintf(line, sizeof line, "%6zu%5d%3d%4d\r\n", n + 1, s.mat, s.mf, s.mt);
    dir += line;
  }
  return dir;
}

// A directory build that fails leaves no directory file, under its name or
// any other; the next run on the mended tape builds it whole and finds
// every section. The build fails on a record whose MF column holds a tab
// (an unreadable tape) or on a write of the directory that fails (a full
// disk).
TEST(KeloDirectoryFile, AFailedBuildLeavesNoneAndTheNextRunFindsEverySection) {
  const std::string tape = master_from_text(kMaster);
  // The tab goes into column 71 of a record in the middle of aluminium's
  // MF=3 section.
  const std::size_t mid = tape.find("1325 3107    5");
  ASSERT_NE(mid, std::string::npos);
  std::string broken = tape;
  broken[mid + 4] = '\t';

  struct Case {
    const char* what;
    bool tab;
    std::string failure;  // what the failure line holds
  };
  const Case cases[] = {
      {"tab in column 71", true, "I/O FAILURE ON UNIT 3, FILE MASTER.DAT: READ OF RECORD "},
      {"a write of the directory fails", false, "WRITE FAILED: INJECTED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.put("MASTER.DAT", c.tab ? broken : tape);
    job.put("JOB.DAT", deck({"AL27A 1.0E-10"}));
    if (!c.tab) {
      // The first write that lands in the directory file: each try ends at
      // its n-th write, until the one that fails is the directory's.
      for (long n = 1; n < 100; ++n) {
        for (const char* f : {"JOB.XSL", "JOB.PRN"}) fs::remove(job.dir / f);
        job.write_fault = n;
        job.run();
        if (job.screen.find("FILE MASTER.DIR") != std::string::npos) break;
      }
    } else {
      job.run();
    }
    EXPECT_EQ(job.rc, 1) << job.screen;
    EXPECT_NE(job.screen.find(c.failure), std::string::npos) << job.screen;
    EXPECT_TRUE(job.files_with(".DIR").empty()) << job.files_with(".DIR").front();

    job.put("MASTER.DAT", tape);
    job.write_fault = 0;
    for (const char* f : {"JOB.XSL", "JOB.PRN"}) fs::remove(job.dir / f);
    EXPECT_EQ(job.run(), 0) << job.screen;
    EXPECT_EQ(job.file("MASTER.DIR"), expected_directory(tape));
    EXPECT_EQ(job.files_with(".DIR"), std::vector<std::string>{"MASTER.DIR"});
    const std::string lib = job.file("JOB.XSL");
    ASSERT_GE(lib.size(), 5u * 54);
    EXPECT_EQ(i32(lib, 3 * 54), 1);          // one block:
    EXPECT_EQ(i32(lib, 4 * 54 + 30), 1325);  // MAT 1325,
    EXPECT_EQ(i32(lib, 4 * 54 + 42), 1);     // with its covariance
    EXPECT_EQ(job.file("JOB.PRN").find("IS LACKING"), std::string::npos);
  }
}

// What a job did in a child process: its return code and how far its
// memory grew beyond what the process held when the job started (kB).
struct ChildRun {
  int rc = -1;
  long grown_kb = -1;
  std::string screen;
};

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(field, 0) == 0) return std::atol(l.c_str() + std::strlen(field));
  }
  return -1;
}

ChildRun run_in_child(Job& job, bool update) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Peak memory counted from here (writing 5 resets the high-water mark).
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kb("VmRSS:");
    // Nothing may leave the child but its report: an exception that the job
    // lets through (an allocation it could not make) ends it here.
    try {
      job.run(update);
    } catch (const std::exception& e) {
      job.rc = -2;
      job.screen = std::string("the job let an exception through: ") + e.what();
    } catch (...) {
      job.rc = -2;
      job.screen = "the job let an exception through";
    }
    const long grown = status_kb("VmHWM:") - before;
    const std::string msg =
        std::to_string(job.rc) + " " + std::to_string(grown) + "\n" + job.screen;
    std::size_t done = 0;
    while (done < msg.size()) {
      const ssize_t w = ::write(fds[1], msg.data() + done, msg.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(r));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildRun out;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out.screen = "the job's process ended abnormally (status " + std::to_string(status) + ")";
    return out;
  }
  std::istringstream in(got);
  in >> out.rc >> out.grown_kb;
  std::getline(in, out.screen);
  out.screen.assign(std::istreambuf_iterator<char>(in), {});
  return out;
}

// An update of a library whose record 4 disagrees with the file's size
// ends at once with the input/output failure naming the library, leaves it
// byte for byte as it was, and never grows memory or the file on the word
// of the damaged record. A record 4 that fits is taken.
TEST(KeloDamagedRecord4, AnUpdateRefusesItAndLeavesTheLibraryAlone) {
  Job made;
  made.put("MASTER.DAT", master_from_text(kMaster));
  made.put("JOB.DAT", deck({"AL27A 1.0E-10"}));
  ASSERT_EQ(made.run(), 0) << made.screen;
  const std::string good = made.file("JOB.XSL");
  constexpr int lrecl = 54;
  ASSERT_EQ(good.size() % lrecl, 0u);
  const auto records = static_cast<std::int32_t>(good.size() / lrecl);
  const std::int32_t nblk = i32(good, 3 * lrecl);
  ASSERT_EQ(i32(good, 3 * lrecl + 4), records + 1);

  struct Case {
    const char* what;
    std::int32_t nblk, nxtrec;
    std::string damage;  // "" for a record 4 that fits
  };
  const std::string end = " BEYOND THE END OF THE FILE (" + std::to_string(records) + " RECORDS)";
  const Case cases[] = {
      {"as written", nblk, records + 1, ""},
      {"one past the end", nblk, records + 2, "NXTREC = " + std::to_string(records + 2) + end},
      {"20,000,000", nblk, 20000000, "NXTREC = 20000000" + end},
      {"2^31-1", nblk, INT_MAX, "NXTREC = 2147483647" + end},
      {"NBLK < 0", -1, records + 1, "NBLK = -1 BELOW 0"},
      {"NXTREC below 5", 0, 4, "NXTREC = 4 BELOW 5"},
      {"more blocks than records", 600000000, records + 1,
       "NBLK = 600000000 BLOCKS IN " + std::to_string(records + 1 - 5) + " RECORDS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.put("MASTER.DAT", master_from_text(kMaster));
    job.put("MASTER.DIR", made.file("MASTER.DIR"));
    // The update adds iron's capture (by MAT and MT), a request that the library lacks.
    job.put("JOB.DAT", deck({"AL27A 1.0E-10", "2600.102 1.0E-10"}));
    std::string lib = good;
    std::memcpy(lib.data() + 3 * lrecl, &c.nblk, 4);
    std::memcpy(lib.data() + 3 * lrecl + 4, &c.nxtrec, 4);
    job.put("JOB.XSL", lib);

    const ChildRun r = run_in_child(job, true);
    EXPECT_LT(r.grown_kb, 64 * 1024) << "kB";
    EXPECT_GE(r.grown_kb, 0) << r.screen;
    const std::string after = job.file("JOB.XSL");
    if (c.damage.empty()) {
      // Taken: iron's entry is appended after the old block.
      EXPECT_EQ(r.rc, 3) << r.screen;
      EXPECT_EQ(i32(after, 3 * lrecl), nblk + 1);
      EXPECT_EQ(after.substr(0, good.size()).substr(4 * lrecl), good.substr(4 * lrecl));
      continue;
    }
    EXPECT_EQ(r.rc, 1) << r.screen;
    EXPECT_NE(r.screen.find("I/O FAILURE ON UNIT 4, FILE JOB.XSL: RECORD 4 OF A DAMAGED LIBRARY: " +
                            c.damage + "\n"),
              std::string::npos)
        << r.screen;
    EXPECT_TRUE(after == lib) << "the library changed: " << after.size() << " bytes";
  }
}

}  // namespace
