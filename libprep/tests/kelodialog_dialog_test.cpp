// The job dialog and the weighting-spectrum dialog, driven by a scripted
// keyboard in a temporary working directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "libprep/dialog.h"
#include "libprep/directory.h"
#include "libprep/tests/kelodialog_fixture.h"

namespace {

using kelodialog_test::Job;

// The screen lines of the prompts, as the console shows them (column 1 of
// each record is carriage control and not shown).
const std::string kMasterScreen =
    "\nNAME OF THE MASTER CROSS SECTION LIBRARY (ENDF-6):\n([D:] [PATH] FILENAME)\n\n";
const std::string kTaskScreen = "\nNAME OF THE TASK: \n\n";
const std::string kListingScreen =
    "\nSELECT THE STANDARD OUTPUT {S|P|D}:\n"
    "   ENTER \"S\" FOR THE SCREEN\n"
    "   ENTER \"P\" FOR THE PRINTER\n"
    "   ENTER \"D\" FOR THE DISK FILE TASK_NAME.PRN\n\n";
const std::string kScratchScreen = "\nTYPE [DRIVE:][PATH\\] FOR THE SCRATCH FILES:\n\n";
// Unlike the question for an existing listing file, which offers {D|N}, this one also has U for
// updating.
const std::string kLibraryScreen =
    "\nHOW TO CONTINUE ? {D|U|N}\n"
    "   ENTER \"D\" FOR DELETING THE OLD VERSION\n"
    "   ENTER \"U\" FOR UPDATING THE OLD VERSION\n"
    "   ENTER \"N\" FOR SELECTING A NEW NAME \n\n";
const std::string kDebugScreen = "\nDO YOU WANT TO GET DEBUGGING INFORMATION {Y|N} ? \n\n";
// Has no leading newline, because it follows text that already ended its line: the "IS NOT IN"
// message, or the blank line after a question answered with N.
const std::string kFileSpecScreen = "TYPE THE FILE-SPEC ([DRIVE:][PATH]FILENAME.EXTENSION):\n\n";

// A name of 84 characters as the messages show it.
std::string name84(const std::string& n) { return n + std::string(84 - n.size(), ' '); }

// Leaves the last line open, so callers add "\n" before the question that follows.
std::string exists_screen(const std::string& n) {
  return "\n" + name84(n) + "\nEXISTS IN THE CURRENT DIRECTORY.";
}

// The usual job: master library LIB.DAT (the small tape), deck TASK.DAT.
struct DialogCase {
  // The parameter ng is the group count written into the deck. It hides the member of the same
  // name, which stays 0 until the dialog fills it. A test may put LIB.DAT or TASK.DAT again before
  // run() to replace these contents.
  explicit DialogCase(const std::string& keys, int ng = 12) : job(keys) {
    job.put("LIB.DAT", kelodialog_test::join_lines(kelodialog_test::small_tape()));
    job.put("TASK.DAT", kelodialog_test::deck(ng));
  }
  // Passes the member ng as an output and returns the job's error number, 0 for success. The
  // numbers the tests expect are 41 to 45.
  int run() { return job.dlg.JOBDIALOG(res, ng).value(); }
  Job job;
  kelo::DialogResults res;
  std::int32_t ng = 0;
};

// A library file of ng groups as KELO writes its head: NG as (I3), blanks,
// CR LF in a record of max(4 x (ng + 1), 54) bytes.
std::string library_head(int ng) {
  // The floor of 54 holds up to 12 groups: 4 x 13 = 52 gives 54, while 13 groups need 4 x 14 = 56.
  const int lrecl = std::max(4 * (ng + 1), 54);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%3d", ng);
  std::string r1 = buf;
  // Two bytes are left free for CR LF, so the head fills exactly one record. For 12 groups that is
  // 52 characters plus 2.
  r1.resize(static_cast<std::size_t>(lrecl - 2), ' ');
  return r1 + "\r\n";
}

// The four answers are the master name, the task name, the listing choice and a blank for the
// scratch path. LIB is typed without an extension and must find LIB.DAT.
TEST(KeloDialog, ScreenListingNewLibraryBuildsDirectory) {
  DialogCase c("LIB\nTASK\nS\n\n");
  ASSERT_EQ(c.run(), 0);
  // The comparison covers the whole screen, so it also proves that neither the debugging question
  // nor the existing-library question is asked here.
  EXPECT_EQ(c.job.screen.str(), kMasterScreen + kTaskScreen + kListingScreen + kScratchScreen);
  EXPECT_FALSE(c.res.LPRT);
  EXPECT_FALSE(c.res.LDISK);
  EXPECT_EQ(c.res.IDBG, 13);
  EXPECT_EQ(c.res.TITLE, "TEST DECK TITLE" + std::string(65, ' '));
  EXPECT_EQ(c.res.ND, 2);
  EXPECT_EQ(c.ng, 12);
  EXPECT_FALSE(c.res.LDIR);
  EXPECT_FALSE(c.res.LUPD);
  // 12 groups need 4 x 13 = 52 bytes, which is below the floor of 54.
  EXPECT_EQ(c.res.LRECL, 54);
  EXPECT_EQ(c.job.dlg.IUSE(), 8);
  EXPECT_EQ(c.job.dlg.LTASK(), 4);
  // Every unit of the job is open; the listing writes on the screen.
  for (int u : {2, 3, 4, 6, 8, 9, 10, 11, 12, 13}) {
    EXPECT_TRUE(c.job.units.connected(u)) << "unit " << u;
  }
  EXPECT_FALSE(c.job.units.connected(7));
  for (const char* f : {"KELO.SC1", "KELO.SC2", "KELO.SC3", "KELO.SC4", "LIB.DIR"}) {
    EXPECT_TRUE(c.job.has(f)) << f;
  }
  // The new library takes its name only once written: the dialog leaves no
  // file of that name, but the job sees it as there.
  EXPECT_FALSE(c.job.has("TASK.XSL"));
  EXPECT_TRUE(c.job.units.exists("TASK.XSL"));
  EXPECT_EQ(c.job.units.direct(4).lrecl(), 54);
  // The deck stands after its size record.
  std::string next;
  ASSERT_TRUE(c.job.units.text(8).next_line(next));
  EXPECT_EQ(next, "END");
  // KELO.SC2 holds the directory, rewound.
  EXPECT_EQ(kelo::FINDSECT(c.job.units, 100, 3, 2), 9);
  // The comparison goes through the file itself, so unit 2 is closed before LIB.DIR is read back.
  c.job.units.close(2);
  EXPECT_EQ(c.job.read("LIB.DIR"), kelodialog_test::small_tape_dir());
}

TEST(KeloDialog, DirectoryFileIsReusedAndFcdPreferred) {
  struct Case {
    const char* what;
    bool fcd, dir;
    int expect_rec;  // FINDSECT (100, 3, 1) after the dialog
  };
  // The files hold records the tape does not have, so the answer shows which
  // one was read (and that the tape was not).
  const std::vector<Case> cases = {
      {"DIR only", false, true, 77},
      {"FCD and DIR", true, true, 88},
      {"FCD only", true, false, 88},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DialogCase c("LIB\nTASK\nS\n\n");
    // The columns are the record number on the tape, then MAT, MF and MT, so this line places
    // section (100, 3, 1) at record 77.
    if (k.dir) c.job.put("LIB.DIR", "    77  100  3   1\r\n");
    if (k.fcd) c.job.put("LIB.FCD", "    88  100  3   1\r\n");
    ASSERT_EQ(c.run(), 0);
    EXPECT_TRUE(c.res.LDIR);
    EXPECT_EQ(kelo::FINDSECT(c.job.units, 100, 3, 1), k.expect_rec);
    // The small tape does have (100, 3, 2), at record 9. An answer of -1 therefore shows that no
    // directory was built from the tape.
    EXPECT_EQ(kelo::FINDSECT(c.job.units, 100, 3, 2), -1);
    // With LIB.FCD alone, the dialog must not create a LIB.DIR beside it.
    EXPECT_EQ(c.job.has("LIB.DIR"), k.dir);
  }
}

TEST(KeloDialog, SecondRunReusesTheBuiltDirectory) {
  DialogCase first("LIB\nTASK\nS\n\n");
  ASSERT_EQ(first.run(), 0);
  EXPECT_FALSE(first.res.LDIR);
  // Closes the directory unit so that the finished file can be read and handed to the second job.
  first.job.units.close(2);
  const std::string built = first.job.read("LIB.DIR");

  // The question about the existing library comes before the listing question, so D stands ahead
  // of S in the keys.
  DialogCase second("LIB\nTASK\nD\nS\n\n");  // TASK.XSL exists now: D deletes it
  second.job.put("LIB.DIR", built);
  // A tape whose sections are all elsewhere: only a new build would see it.
  second.job.put("LIB.DAT",
                 kelodialog_test::join_lines({kelodialog_test::endf_line(" T", 1, 0, 0, 0),
                                              kelodialog_test::endf_line("", 900, 3, 1, 1)}));
  // An empty file is enough to bring up the question that D answers.
  second.job.put("TASK.XSL", "");
  ASSERT_EQ(second.run(), 0);
  EXPECT_TRUE(second.res.LDIR);
  // Record 20 comes from the directory of the first job's tape. The replaced tape has just two
  // lines, so a new build could not give this number.
  EXPECT_EQ(kelo::FINDSECT(second.job.units, 200, 3, 1), 20);
  EXPECT_EQ(kelo::FINDSECT(second.job.units, 900, 3, 1), -1);
}

// A missing file gets one replacement name. If that is missing too, the dialog ends with 41
// instead of asking a third time. A blank answer does not count as a replacement and brings the
// message back.
TEST(KeloDialog, MissingFileDialogue) {
  struct Case {
    const char* what;
    std::string keys;
    int ier;
    std::string screen_part;  // a piece the screen must hold
  };
  const std::string not_in = "\nIS NOT IN THE CURRENT DIRECTORY.\n" + kFileSpecScreen;
  // Names given at the first prompts are shown with .DAT added, while a replacement is taken as
  // typed. In the message for a missing replacement its trailing blanks are dropped but leading
  // ones stay, as "  GONE.DAT  " shows. In the last case two blank master answers give three
  // master prompts, and one blank task answer gives two task prompts.
  const std::vector<Case> cases = {
      {"master typed after a blank answer", "NOPE\n\nLIB.DAT\nTASK\nS\n\n", 0,
       "\n" + name84("NOPE.DAT") + not_in + "\n" + name84("NOPE.DAT") + not_in},
      {"master and its replacement missing", "NOPE\nALSO.DAT\n", 41,
       "\nALSO.DAT\nDOES NOT EXIST.\n\n??? 41 ??? SORRY.\n\n"},
      {"deck typed", "LIB\nOTHER\nTASK.DAT\nS\n\n", 0, "\n" + name84("OTHER.DAT") + not_in},
      {"deck and its replacement missing", "LIB\nOTHER\n  GONE.DAT  \n", 41,
       "\n  GONE.DAT\nDOES NOT EXIST.\n\n??? 41 ??? SORRY.\n\n"},
      {"blank master and task answers are asked again", "\n   \nLIB\n\nTASK\nS\n\n", 0,
       kMasterScreen + kMasterScreen + kMasterScreen + kTaskScreen + kTaskScreen},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DialogCase c(k.keys);
    EXPECT_EQ(c.run(), k.ier);
    EXPECT_NE(c.job.screen.str().find(k.screen_part), std::string::npos) << c.job.screen.str();
    // The error must reach the log exactly once, and a successful run must leave no 41 there.
    EXPECT_EQ(c.job.log.count(41), k.ier == 41 ? 1 : 0);
  }
}

// Takes the dialog through its answers for an existing TASK.XSL, then writes one record on unit 4
// and closes it to see which file the library ends up in.
TEST(KeloDialog, ExistingLibraryDeleteUpdateNew) {
  struct Case {
    const char* what;
    std::string keys;
    // A deck of 13 groups against a library head of 12 gives the mismatch that ends in 43.
    int deck_ng;
    int ier;
    bool lupd;
    const char* new_file;  // where the library's first write goes, or null
  };
  const std::vector<Case> cases = {
      {"delete", "LIB\nTASK\nd\nS\n\n", 12, 0, false, "TASK.XSL"},
      {"update, same group count", "LIB\nTASK\nU\nS\n\n", 12, 0, true, nullptr},
      {"update, other group count", "LIB\nTASK\nu\nS\n\n", 13, 43, true, nullptr},
      {"new name", "LIB\nTASK\nN\n\nNEW.XSL\nS\n\n", 12, 0, false, "NEW.XSL"},
      {"new name that exists", "LIB\nTASK\nn\nOTHER.XSL\n", 12, 42, false, nullptr},
      {"other answers repeat the question", "LIB\nTASK\nX\n\nDelete\nS\n\n", 12, 0, false,
       "TASK.XSL"},
  };
  // A head for 12 groups followed by three more records of 54 bytes, so that a change anywhere in
  // the old library would show.
  const std::string old = library_head(12) + std::string(54 * 3, 'x');
  const std::string record = "NEW RECORD";
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DialogCase c(k.keys, k.deck_ng);
    c.job.put("TASK.XSL", old);
    c.job.put("OTHER.XSL", "x");
    EXPECT_EQ(c.run(), k.ier) << c.job.screen.str();
    const std::string s = c.job.screen.str();
    EXPECT_NE(s.find(exists_screen("TASK.XSL") + "\n" + kLibraryScreen), std::string::npos) << s;
    // LUPD is compared for successful runs; the value in the rows that end in 42 or 43 is not
    // checked.
    if (k.ier == 0) {
      EXPECT_EQ(c.res.LUPD, k.lupd);
    }
    // Whatever the answer, the dialog leaves the old library as it was.
    EXPECT_EQ(c.job.read("TASK.XSL"), old);
    if (k.new_file != nullptr) {
      if (std::string(k.new_file) != "TASK.XSL") {
        // A new name must not appear on disk before the library is written and closed.
        EXPECT_FALSE(c.job.has(k.new_file));
      }
      const auto* b = reinterpret_cast<const std::uint8_t*>(record.data());
      // The record has 10 bytes and the unit's record length is 54. The other 44 bytes are
      // expected as zeros once the file is read back.
      c.job.units.direct(4).write(1, std::span<const std::uint8_t>(b, record.size()));
    }
    // Closing is the step that gives the new library its name. It has to come before the files are
    // read, and for D it is also the moment when the old TASK.XSL is replaced.
    c.job.units.close(4);
    if (k.new_file != nullptr) {
      // Written and closed: the new library has taken its name.
      EXPECT_EQ(c.job.read(k.new_file), record + std::string(54 - record.size(), '\0'));
    }
    // Unless the new library is itself called TASK.XSL, the old file must survive the close
    // unchanged, also after an update without writes or a failed dialog.
    if (k.new_file == nullptr || std::string(k.new_file) != "TASK.XSL") {
      EXPECT_EQ(c.job.read("TASK.XSL"), old);
    }
    if (k.ier == 43) {
      EXPECT_NE(s.find("??? 43 ???  INCOMPATIBLE LIBRARY: REQUESTED GROUP STRUCTURE:  13\n"
                       " THE SELECTED LIBRARY HAS BEEN GENERATED USING:    12  GROUP STRUCTURE "
                       "(FATAL ERROR)"),
                std::string::npos)
          << s;
    }
    if (k.ier == 42) {
      EXPECT_NE(s.find("\nOTHER.XSL\nALREADY EXISTS.\n\n??? 42 ??? SORRY.\n\n"), std::string::npos)
          << s;
    }
    // X and the blank answer are refused, so the question stands three times in a row without the
    // "EXISTS" message between. "Delete" is then accepted as D.
    if (std::string(k.what).find("repeat") != std::string::npos) {
      EXPECT_NE(s.find(kLibraryScreen + kLibraryScreen + kLibraryScreen), std::string::npos);
    }
    EXPECT_EQ(c.job.log.count(k.ier), k.ier == 0 ? 0 : 1);
  }
}

TEST(KeloDialog, UpdateKeepsTheLibraryAndOpensItWithTheDeckRecordLength) {
  struct Case {
    int ng;
    int lrecl;
  };
  // The lengths follow max(4 x (ng + 1), 54): 52 is raised to 54, then 56, 80 and 404 are taken as
  // they come.
  for (const Case k : {Case{12, 54}, Case{13, 56}, Case{19, 80}, Case{100, 404}}) {
    SCOPED_TRACE(k.ng);
    DialogCase c("LIB\nTASK\nU\nS\n\n", k.ng);
    // The library head carries the same group count as the deck; otherwise the update would end
    // with 43.
    c.job.put("TASK.XSL", library_head(k.ng) + std::string(200, 'y'));
    ASSERT_EQ(c.run(), 0) << c.job.screen.str();
    EXPECT_TRUE(c.res.LUPD);
    EXPECT_EQ(c.res.LRECL, k.lrecl);
    EXPECT_EQ(c.job.units.direct(4).lrecl(), k.lrecl);
  }
}

TEST(KeloDialog, ListingChoices) {
  struct Case {
    const char* what;
    std::string keys;  // after the task name
    bool prn_exists;
    int ier;
    // LPRT is set for both the printer and the disk file, LDISK for the disk file alone. When the
    // new name already exists, the dialog ends with LPRT set and LDISK still false.
    bool lprt, ldisk;
    // 6 when debugging is asked for, which is the listing's own unit, and 13 otherwise. In the 42
    // case it is already 13, because the debugging question comes before the one about the old
    // file.
    int idbg;
    const char* listing_file;  // where unit 6 writes (null: not a disk file)
  };
  const std::vector<Case> cases = {
      {"screen", "s\n\n", false, 0, false, false, 13, nullptr},
      {"printer, debugging", "P\nY\n\n\n", false, 0, true, false, 6, "PRN.TXT"},
      {"disk, no debugging", "D\nn\n\n", false, 0, true, true, 13, "TASK.PRN"},
      {"disk, old file overwritten", "D\nY\nD\n\n", true, 0, true, true, 6, "TASK.PRN"},
      {"disk, new name after a blank one", "D\nN\nX\nN\n\nN\nMY.LST\n\n", true, 0, true, true, 13,
       "MY.LST"},
      {"disk, new name exists", "D\nN\nN\nOTHER.XSL\n", true, 42, true, false, 13, nullptr},
      {"other answers repeat", "Q\n\nd\nmaybe\ny\n\n", false, 0, true, true, 6, "TASK.PRN"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DialogCase c("LIB\nTASK\n" + k.keys);
    if (k.prn_exists) c.job.put("TASK.PRN", "old listing\r\n");
    // Gives the "new name exists" case a name that is already taken.
    c.job.put("OTHER.XSL", "x");
    ASSERT_EQ(c.run(), k.ier) << c.job.screen.str();
    const std::string s = c.job.screen.str();
    EXPECT_EQ(c.res.LPRT, k.lprt);
    EXPECT_EQ(c.res.LDISK, k.ldisk);
    EXPECT_EQ(c.res.IDBG, k.idbg);
    // The checks below write on the listing unit, so the case that ends in 42 stops after the
    // result fields.
    if (k.ier != 0) continue;
    if (k.lprt) {
      EXPECT_NE(s.find(kListingScreen + kDebugScreen), std::string::npos) << s;
    }
    // The leading blank of the record is its carriage control in column 1, which the checks below
    // expect to be kept or dropped depending on the device.
    layout::write(c.job.units.text(6), "(\" LISTING LINE\")");
    c.job.units.close(6);
    if (k.listing_file != nullptr) {
      const std::string body = c.job.read(k.listing_file);
      // The printer interprets column 1; a disk file keeps it and ends with CR LF.
      EXPECT_EQ(body,
                std::string(k.listing_file) == "PRN.TXT" ? "LISTING LINE\n" : " LISTING LINE\r\n");
    } else {
      // s was taken before the line was written and ends with the scratch prompt. Cutting at
      // s.size() minus the prompt's length leaves that prompt and whatever came after it.
      const std::string after = c.job.screen.str();
      // Closing the screen unit ends its line.
      EXPECT_EQ(after.substr(s.size() - kScratchScreen.size()), kScratchScreen + "LISTING LINE\n");
    }
    // The printer path stops for ENTER before it asks for the scratch path, which is why its keys
    // end in two blank answers.
    if (std::string(k.what).find("printer") != std::string::npos) {
      EXPECT_NE(s.find(kDebugScreen +
                       "PUT WIDE PAPER INTO PRINTER OR SET \"CONDENSED\" MODE\n"
                       "HIT ENTER WHEN READY\n" +
                       kScratchScreen),
                std::string::npos)
          << s;
    }
    if (k.prn_exists) {
      const std::string q =
          "\nHOW TO CONTINUE ? {D|N}\n   ENTER \"D\" FOR DELETING THE OLD VERSION\n"
          "   ENTER \"N\" FOR SELECTING A NEW NAME \n\n";
      EXPECT_NE(s.find(exists_screen("TASK.PRN") + "\n" + q), std::string::npos) << s;
      // The keys after the debugging answer are X, N, blank, N and MY.LST, which gives the
      // question twice, the file-spec prompt, and then the message with the question again.
      if (std::string(k.what).find("blank") != std::string::npos) {
        // An unknown answer repeats the question; a blank name goes back to
        // the message naming the same file.
        EXPECT_NE(s.find(q + q + kFileSpecScreen + exists_screen("TASK.PRN") + "\n" + q),
                  std::string::npos)
            << s;
        // The listing went to MY.LST, so the old file must be unchanged.
        EXPECT_EQ(c.job.read("TASK.PRN"), "old listing\r\n");
      }
    }
    // Q and a blank give three listing prompts, and "maybe" gives two debugging prompts.
    // Lower-case d and y are accepted.
    if (std::string(k.what).find("repeat") != std::string::npos) {
      EXPECT_NE(
          s.find(kListingScreen + kListingScreen + kListingScreen + kDebugScreen + kDebugScreen),
          std::string::npos)
          << s;
    }
  }
}

// The answer is put in front of KELO with no separator added: "sub/" gives sub/KELO.SC1, while
// "sub" gives subKELO.SC1 in the working directory.
TEST(KeloDialog, ScratchDirectoryIsUsedAsTyped) {
  DialogCase c("LIB\nTASK\nS\nsub/\n");
  // The folder is made before the dialog runs, since the scratch files are opened inside it.
  std::filesystem::create_directories(c.job.file("sub"));
  ASSERT_EQ(c.run(), 0);
  EXPECT_EQ(c.job.dlg.scratch_base(), "sub/KELO");
  for (const char* f : {"sub/KELO.SC1", "sub/KELO.SC2", "sub/KELO.SC3", "sub/KELO.SC4"}) {
    EXPECT_TRUE(c.job.has(f)) << f;
  }
  DialogCase d("LIB\nTASK\nS\nsub\n");
  ASSERT_EQ(d.run(), 0);
  EXPECT_TRUE(d.job.has("subKELO.SC1"));
}

TEST(KeloDialog, ScratchFilesAreEmptied) {
  DialogCase c("LIB\nTASK\nS\n\n");
  c.job.put("KELO.SC1", "old scratch");
  c.job.put("KELO.SC3", "old copy\r\n");
  ASSERT_EQ(c.run(), 0);
  c.job.units.close(9);
  c.job.units.close(11);
  EXPECT_EQ(c.job.read("KELO.SC3"), "");
  // Asks only that the old text is gone, not that the file has no bytes.
  EXPECT_NE(c.job.read("KELO.SC1"), "old scratch");
}

TEST(KeloDialog, DeckHead) {
  struct Case {
    const char* what;
    std::string deck;
    int ier;
    // iuse is 8 for a plain deck and 11 for the deck with card numbers.
    int nd, ng, iuse;
    std::string title;
  };
  // The size record is read as a list that may run over several lines up to the slash, so " 3" and
  // " 15 /" give ND 3 and 15 groups. In the card-number case 18 + 54 = 72 columns stand before the
  // number, which must not end up in the title.
  const std::vector<Case> cases = {
      {"size record over two lines", "T\n 3\n 15 /\n", 0, 3, 15, 8, "T"},
      {"card numbers on the title",
       "TITLE WITH NUMBERS" + std::string(54, ' ') + "00000001\n" + " 2 12" + std::string(67, ' ') +
           "00000002\n",
       0, 2, 12, 11, "TITLE WITH NUMBERS"},
      {"empty deck", "", 45, 0, 0, 8, ""},
      {"title only", "TITLE\n", 45, 0, 0, 8, ""},
      {"size record not numbers", "TITLE\n A B\n", 45, 0, 0, 8, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DialogCase c("LIB\nTASK\nS\n\n");
    c.job.put("TASK.DAT", k.deck);
    EXPECT_EQ(c.run(), k.ier);
    // The message comes right after the scratch prompt, so a bad deck shows up once the questions
    // are answered. The results are not compared for these cases.
    if (k.ier == 45) {
      EXPECT_NE(
          c.job.screen.str().find(kScratchScreen + "??? 45 ??? DOS ERROR READING THE USER'S INPUT"),
          std::string::npos);
      EXPECT_EQ(c.job.log.count(45), 1);
      continue;
    }
    EXPECT_EQ(c.res.ND, k.nd);
    EXPECT_EQ(c.ng, k.ng);
    EXPECT_EQ(c.job.dlg.IUSE(), k.iuse);
    EXPECT_EQ(c.res.TITLE, k.title + std::string(80 - k.title.size(), ' '));
  }
}

// ---------------------------------------------------------------------------
// WSPDLG

std::string spectrum_values(int first, const std::string& card = "") {
  std::string s;
  // Writes 80 lines of 8 values. With first = 1 they run from 1.5 to 640.5; halves are exact in a
  // float, so the tests can compare with equality.
  for (int i = 0; i < 640; i += 8) {
    std::string line;
    for (int j = 0; j < 8; ++j) line += " " + std::to_string(first + i + j) + ".5";
    // Fills the line to 72 columns so that the card number lands in columns 73 to 80. The values
    // must not take more than 72, or the subtraction wraps.
    if (!card.empty()) line = line + std::string(72 - line.size(), ' ') + card;
    s += line + "\n";
  }
  return s;
}

std::string without_last_line(const std::string& s) {
  // The search starts before the final newline and so finds the one ending the previous line:
  // "a\nb\n" gives "a\n". The text needs at least two characters.
  return s.substr(0, s.rfind('\n', s.size() - 2) + 1);
}

// Runs the job dialog first and WSPDLG after it on the same job. The order matters, because WSPDLG
// works with the task name and the units that the dialog has set up.
struct WspCase {
  // xsl_answer goes between the task name and the listing choice, where the existing-library
  // question is asked. more_keys stay unread by the job dialog and are left for WSPDLG.
  explicit WspCase(const std::string& more_keys, const std::string& xsl_answer = "")
      : c("LIB\nTASK\n" + xsl_answer + "S\n\n" + more_keys) {}
  int dialog() { return c.run(); }
  int wsp() { return c.job.dlg.WSPDLG(title, values, lbuo).value(); }
  DialogCase c;
  std::string title;
  std::array<float, kelo::kSandGroups> values{};
  // Starts as true, so the cases that expect false show that WSPDLG sets it.
  bool lbuo = true;
};

TEST(KeloWspDialog, SpectrumFiles) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string keys;
    bool lbuo;
    std::string title;
    float first, last;
  };
  std::string buo = "BUO TITLE\n";
  // With the title these make 114 records before the first value. Their nines would show up in
  // values[0] if too few were skipped.
  for (int i = 0; i < 113; ++i) buo += " 9 9 9 skipped record\n";
  buo += spectrum_values(1000);
  const std::string card = "00000001";
  // TASK.WSP is preferred to TASK.BUO when both exist, and the name is asked for when neither
  // does. LBUO is true for the BUO file alone.
  const std::vector<Case> cases = {
      {"taskname.WSP",
       {{"TASK.WSP", "WSP TITLE\n" + spectrum_values(1)}, {"TASK.BUO", buo}},
       "",
       false,
       "WSP TITLE",
       1.5f,
       640.5f},
      {"taskname.BUO", {{"TASK.BUO", buo}}, "", true, "BUO TITLE", 1000.5f, 1639.5f},
      {"typed file",
       {{"SPEC.TXT", "TYPED\n" + spectrum_values(2)}},
       "\nSPEC.TXT\n",
       false,
       "TYPED",
       2.5f,
       641.5f},
      {"typed file after a missing one",
       {{"SPEC.TXT", "TYPED\n" + spectrum_values(2)}},
       "NONE.TXT\n\nSPEC.TXT\n",
       false,
       "TYPED",
       2.5f,
       641.5f},
      {"card numbers in columns 73 to 80",
       {{"TASK.WSP", "CARDS" + std::string(67, ' ') + card + "\n" + spectrum_values(3, card)}},
       "",
       false,
       "CARDS",
       3.5f,
       642.5f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WspCase w(k.keys);
    for (const auto& [name, body] : k.files) w.c.job.put(name, body);
    ASSERT_EQ(w.dialog(), 0);
    ASSERT_EQ(w.wsp(), 0) << w.c.job.screen.str();
    EXPECT_EQ(w.lbuo, k.lbuo);
    EXPECT_EQ(w.title, k.title + std::string(80 - k.title.size(), ' '));
    EXPECT_EQ(w.values[0], k.first);
    EXPECT_EQ(w.values[639], k.last);
  }
  // The prompts of the typed-file path.
  WspCase w("NONE.TXT\n\nSPEC.TXT\n");
  w.c.job.put("SPEC.TXT", "TYPED\n" + spectrum_values(2));
  ASSERT_EQ(w.dialog(), 0);
  // Remembers where the job dialog's output ends, so that the comparison below sees WSPDLG's
  // prompts alone.
  const std::size_t from = w.c.job.screen.str().size();
  ASSERT_EQ(w.wsp(), 0);
  // The name is padded to 80 characters here (8 + 72), not to the 84 of the job dialog's messages.
  const std::string not_in = "\n" + std::string("NONE.TXT") + std::string(72, ' ') +
                             "\nIS NOT IN THE CURRENT DIRECTORY.\n" + kFileSpecScreen;
  // The message stands twice: once for the missing NONE.TXT and once more for the blank answer
  // after it.
  EXPECT_EQ(w.c.job.screen.str().substr(from),
            "\nTYPE [D:] [PATH] FILENAME.EXTENSION FOR THE 640 GROUP WEIGHTING SPECTRUM:\n\n" +
                not_in + not_in);
}

TEST(KeloWspDialog, MissingSpectrumClosesTheJob) {
  struct Case {
    const char* what;
    std::string xsl_answer;  // answer for an existing TASK.XSL, empty: none
    bool xsl_kept;
  };
  for (const auto& k : {Case{"new library", "", false}, Case{"updated library", "U\n", true}}) {
    SCOPED_TRACE(k.what);
    WspCase w("A.TXT\nB.TXT\n", k.xsl_answer);
    // The head has 12 groups like the deck, so the update is accepted and the job gets as far as
    // the spectrum.
    if (!k.xsl_answer.empty()) w.c.job.put("TASK.XSL", library_head(12));
    ASSERT_EQ(w.dialog(), 0) << w.c.job.screen.str();
    EXPECT_EQ(w.wsp(), 41);
    EXPECT_NE(w.c.job.screen.str().find("\nB.TXT\nDOES NOT EXIST.\n\n??? 41 ??? SORRY.\n\n"),
              std::string::npos);
    EXPECT_EQ(w.c.job.log.count(41), 1);
    // A new library that was never written leaves no file behind, while an updated one must stay.
    EXPECT_EQ(w.c.job.has("TASK.XSL"), k.xsl_kept);
    EXPECT_FALSE(w.c.job.has("KELO.SC1"));
    for (int u : {3, 4, 8, 9}) EXPECT_FALSE(w.c.job.units.connected(u)) << u;
    // Closing the job removes scratch files but keeps the inputs and the directory that was built.
    EXPECT_TRUE(w.c.job.has("LIB.DAT"));
    EXPECT_TRUE(w.c.job.has("TASK.DAT"));
    EXPECT_TRUE(w.c.job.has("LIB.DIR"));
  }
}

TEST(KeloWspDialog, ShortSpectrumIsReadError) {
  struct Case {
    const char* what;
    const char* file;
    std::string body;
  };
  std::string buo_short = "BUO TITLE\n";
  // 101 records with the title, so the file ends inside the part that is skipped before the
  // values.
  for (int i = 0; i < 100; ++i) buo_short += " 1\n";
  // Dropping the last line leaves 79 x 8 = 632 values, one line short of 640.
  const std::vector<Case> cases = {
      {"BUO with fewer than 114 records", "TASK.BUO", buo_short},
      {"WSP with 632 values", "TASK.WSP", "T\n" + without_last_line(spectrum_values(1))},
      {"empty WSP", "TASK.WSP", ""},
      {"WSP value not a number", "TASK.WSP", "T\n 1.0 X\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WspCase w("");
    w.c.job.put(k.file, k.body);
    ASSERT_EQ(w.dialog(), 0);
    EXPECT_EQ(w.wsp(), 44);
    // The error follows the scratch prompt directly, so WSPDLG asked nothing: a file that exists
    // but cannot be read through is not replaced by a typed one.
    EXPECT_NE(w.c.job.screen.str().find(kScratchScreen + "??? 44 ???\n" + name84(k.file) +
                                        "\nREAD ERROR\n\nSORRY"),
              std::string::npos)
        << w.c.job.screen.str();
    EXPECT_EQ(w.c.job.log.count(44), 1);
    EXPECT_TRUE(w.c.job.units.connected(4));  // no unit is closed
  }
}

}  // namespace

namespace {

TEST(KeloDialog, LibraryThatCannotBeOpened) {
  struct Case {
    const char* what;
    std::string keys;
    bool xsl_is_folder;
    std::string name;  // as the message shows it
  };
  // A folder called TASK.XSL fails with no answer about an old version in its keys. A typed name
  // is padded to 80 characters in the message (13 + 67), the default name to 84.
  const std::vector<Case> cases = {
      {"existing library is a folder", "LIB\nTASK\n", true, name84("TASK.XSL")},
      {"new name in a missing folder", "LIB\nTASK\nN\nnodir/NEW.XSL\nS\n\n", false,
       "nodir/NEW.XSL" + std::string(67, ' ')},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DialogCase c(k.keys);
    if (k.xsl_is_folder) {
      std::filesystem::create_directories(c.job.file("TASK.XSL"));
    } else {
      // The old library brings up the question whose answer N leads to the new name.
      c.job.put("TASK.XSL", "old");
    }
    EXPECT_EQ(c.run(), 44);
    EXPECT_NE(
        c.job.screen.str().find("??? 44 ???   FATAL DOS ERROR PROCESSING THE FILE: " + k.name),
        std::string::npos)
        << c.job.screen.str();
    EXPECT_EQ(c.job.log.count(44), 1);
  }
}

}  // namespace
