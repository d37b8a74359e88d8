/*
 * Checks how NEXTREC turns raw deck records into 80-column upper-case lines, and how DECKUNIT
 * chooses the unit that later reads go on with. The tests write a deck file on a scratch machine,
 * connect it to a unit, run the routines and compare the returned lines and the files left behind.
 * One table of records runs through both scanner variants, because they treat separators ahead of
 * the text differently. For DECKUNIT the position of the deck matters: the record it tests is the
 * next one on the unit, so several tests first read past the title and size record.
 */
#include "common/deck_scanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "fixture.h"

namespace {

using common::DECKUNIT;
using common::NEXTREC;
using common::pad;
using common::ScanVariant;
using shared_test::crlf;

constexpr int kDeck = 8;
constexpr int kLog = 6;

// What each scanner makes of one record; nullopt: skipped.
struct ScanCase {
  const char* what;
  std::string record;
  std::optional<std::string> fluxad;
  std::optional<std::string> kelo;
};

// Four blanks, ten letters, 65 dashes and Z make exactly 80 characters, so Z sits in column 80 and
// shows that the last column survives the shift to the left. The string must stay defined ahead of
// kScanCases, whose initializer uses it at start-up.
const std::string kFrom5 = "    " + std::string("ABCDEFGHIJ") + std::string(65, '-') + "Z";

// The variants differ on separators in front of the text. Fluxad moves the text to column 1 even
// past a comma, so ",*note" counts as a comment and is skipped. Kelo removes only blanks that open
// the raw record and leaves a blank for the separator: "' au197g" becomes two blanks and AU197G,
// and ",*note" survives as " *NOTE".
const ScanCase kScanCases[] = {
    {"blank columns 1 to 80", std::string(80, ' '), std::nullopt, std::nullopt},
    {"an empty line", "", std::nullopt, std::nullopt},
    {"text after column 80 only", std::string(80, ' ') + "CARD0001", std::nullopt, std::nullopt},
    {"a comment", "   *a comment", std::nullopt, std::nullopt},
    {"two blanks and std", "  std", "STD", "STD"},
    {"text in columns 5 to 80", kFrom5, kFrom5.substr(4), kFrom5.substr(4)},
    {"a comma before STD", ",STD", "STD", " STD"},
    {"a comma before an asterisk", ",*note", std::nullopt, " *NOTE"},
    {"an apostrophe and a blank before a name", "' au197g", "AU197G", "  AU197G"},
    {"a detector record in lower case", "au197g 1.23e5,=0.01 'cd' 0.1",
     "AU197G 1.23E5 =0.01  CD  0.1", "AU197G 1.23E5 =0.01  CD  0.1"},
    {"a tab is not a blank", "\tenlim", "\tENLIM", "\tENLIM"},
    {"text beyond column 80 is cut", "  " + std::string(78, 'a') + "bbb", std::string(78, 'A'),
     std::string(78, 'A')},
};

struct Scanned {
  std::vector<std::string> lines;
  std::string log;
};

// Runs one variant over the whole table as a single deck. Skipped records yield no line, so the
// returned lines do not match the table index by index.
Scanned scan(ScanVariant v) {
  shared_test::Machine m;
  std::vector<std::string> records;
  for (const auto& c : kScanCases) records.push_back(c.record);
  m.write_lines("DECK.DAT", records);
  m.units().open_text(kDeck, "DECK.DAT", io::Status::Old);
  m.units().open_text(kLog, "LOG.LST", io::Status::New);
  Scanned out;
  std::string line;
  bool leof = false;
  // Twelve records give at most twelve lines before the end, so 100 rounds are ample. A scanner
  // that never set leof would fail the check below instead of looping forever.
  for (int guard = 0; guard < 100; ++guard) {
    NEXTREC(v, m.units(), kDeck, line, kLog, leof);
    if (leof) break;
    out.lines.push_back(line);
  }
  EXPECT_TRUE(leof);
  // At the end of the deck the scanner reports it again and echoes nothing.
  NEXTREC(v, m.units(), kDeck, line, kLog, leof);
  EXPECT_TRUE(leof);
  m.close_all_and_screen();
  out.log = m.read_file("LOG.LST");
  return out;
}

TEST(Nextrec, BothVariantsOnTheSameRecords) {
  for (ScanVariant v : {ScanVariant::Fluxad, ScanVariant::Kelo}) {
    const bool kelo = v == ScanVariant::Kelo;
    SCOPED_TRACE(kelo ? "library preparation scanner" : "adjustment scanner");
    std::vector<std::string> lines;
    std::vector<std::string> log;
    for (const auto& c : kScanCases) {
      const std::string read_in =
          (kelo ? " READ IN    : \"" : " READ IN:     \"") + pad(c.record, 80) + "\"";
      // Skipped records are echoed as read too; only accepted ones add a REFORMATTED line after
      // it.
      log.push_back(read_in);
      const auto& expected = kelo ? c.kelo : c.fluxad;
      if (expected) {
        lines.push_back(pad(*expected, 80));
        log.push_back(" REFORMATTED: \"" + pad(*expected, 80) + "\"");
      }
    }
    const Scanned got = scan(v);
    // A wrong number of lines ends the test here, before the loop indexes both vectors.
    ASSERT_EQ(got.lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(got.lines[i].size(), 80U);
      EXPECT_EQ(got.lines[i], lines[i]);
    }
    EXPECT_EQ(got.log, crlf(log));
  }
}

TEST(Nextrec, EchoLineLayout) {
  // One echo pair written out in full: the 15-column label, the 80 columns
  // between double quotes.
  shared_test::Machine m;
  m.write_lines("DECK.DAT", {"  std"});
  m.units().open_text(kDeck, "DECK.DAT", io::Status::Old);
  m.units().open_text(kLog, "LOG.LST", io::Status::New);
  std::string line;
  // Starts as true so that the check below proves NEXTREC clears the flag when it delivers a
  // record.
  bool leof = true;
  NEXTREC(ScanVariant::Fluxad, m.units(), kDeck, line, kLog, leof);
  EXPECT_FALSE(leof);
  m.close_all_and_screen();
  EXPECT_EQ(m.read_file("LOG.LST"),
            " READ IN:     \"  std                                                        "
            "                   \"\r\n"
            " REFORMATTED: \"STD                                                          "
            "                   \"\r\n");
}

// ---------------------------------------------------------------------------
// DECKUNIT

const std::string kCopyName = "DECKCOPY.SCR";

// The number starts in column 73, so an eight-digit number fills the card to column 80, while
// card("AU197G", "1") is 73 columns long.
std::string card(std::string_view text, std::string_view number) {
  return pad(text, 72) + std::string(number);
}

// Reads the next record of unit iu as NEXTREC hands it over.
std::string next(io::Units& units, int iu) {
  std::string line;
  bool leof = false;
  // Unit 13 takes the scanner's echo; open() connects it to the null device.
  NEXTREC(ScanVariant::Fluxad, units, iu, line, 13, leof);
  return leof ? "<EOF>" : line;
}

class DeckUnit : public ::testing::Test {
 protected:
  void open(const std::vector<std::string>& deck) {
    m.write_lines("DECK.DAT", deck);
    m.units().open_text(kDeck, "DECK.DAT", io::Status::Old);
    // Unknown lets the unit open with or without a copy file already there; one test puts an old
    // copy in place before it calls open().
    m.units().open_text(common::kDeckCopyUnit, kCopyName, io::Status::Unknown);
    m.units().open_null(13);
  }
  // Title and size record, read before the test as the main routines do.
  void skip_head() {
    std::string s;
    ASSERT_TRUE(m.units().text(kDeck).next_line(s));
    ASSERT_TRUE(m.units().text(kDeck).next_line(s));
  }
  shared_test::Machine m;
};

// The copy begins with the tested record, so title and size record stay out of it. Copied records
// are cut or filled to 72 columns: 90 x become 72, and "short" gets 67 blanks. The comment card is
// copied as well and disappears only when NEXTREC skips it. The copy keeps lower case, since the
// scanner makes the upper case.
TEST_F(DeckUnit, CardNumbersSendTheReadersToTheCopy) {
  const std::string longline = std::string(90, 'x');
  open({"TITLE", "2 3", card("AU197G 1.0E5", "00000030"), card("*comment", "00000040"), "short",
        longline, card("STD", "12345678")});
  skip_head();
  int iuse = 0;
  DECKUNIT(m.units(), false, kDeck, iuse);
  EXPECT_EQ(iuse, common::kDeckCopyUnit);
  // The readers go on with the tested record, from the copy, columns 73 to
  // 80 blank.
  EXPECT_EQ(next(m.units(), iuse), pad("AU197G 1.0E5", 80));
  EXPECT_EQ(next(m.units(), iuse), pad("SHORT", 80));
  EXPECT_EQ(next(m.units(), iuse), pad(std::string(72, 'X'), 80));
  EXPECT_EQ(next(m.units(), iuse), pad("STD", 80));
  EXPECT_EQ(next(m.units(), iuse), "<EOF>");
  m.close_all_and_screen();
  EXPECT_EQ(m.read_file(kCopyName), crlf({pad("AU197G 1.0E5", 72), pad("*comment", 72),
                                          pad("short", 72), std::string(72, 'x'), pad("STD", 72)}));
}

TEST_F(DeckUnit, ALongerOldCopyLeavesNoTail) {
  // The copy unit has been read from before (its position is not at the
  // start) and its file is longer than the new copy.
  m.write_lines(kCopyName, std::vector<std::string>(10, std::string(72, 'o')));
  // Ten old records face two new ones, so the final comparison holds only if the copy is written
  // from the start and the old remainder is gone.
  open({"TITLE", "2 3", card("AU197G", "1"), "END"});
  std::string s;
  ASSERT_TRUE(m.units().text(common::kDeckCopyUnit).next_line(s));
  skip_head();
  int iuse = 0;
  DECKUNIT(m.units(), false, kDeck, iuse);
  EXPECT_EQ(iuse, common::kDeckCopyUnit);
  EXPECT_EQ(next(m.units(), iuse), pad("AU197G", 80));
  m.close_all_and_screen();
  EXPECT_EQ(m.read_file(kCopyName), crlf({pad("AU197G", 72), pad("END", 72)}));
}

TEST_F(DeckUnit, WithoutCardNumbersTheDeckStays) {
  // Card numbers after the tested record do not count: the test is made on
  // that record alone.
  open({"TITLE", "2 3", "AU197G 1.0E5", card("END", "00000050")});
  skip_head();
  int iuse = 0;
  DECKUNIT(m.units(), false, kDeck, iuse);
  EXPECT_EQ(iuse, kDeck);
  // The tested record must come again here, so DECKUNIT may not leave the deck positioned behind
  // it. The END card keeps its number, because columns 73 to 80 are blanked only in a copy.
  EXPECT_EQ(next(m.units(), iuse), pad("AU197G 1.0E5", 80));
  EXPECT_EQ(next(m.units(), iuse), pad("END", 72) + "00000050");
  m.close_all_and_screen();
  EXPECT_EQ(m.read_file(kCopyName), "");
}

TEST_F(DeckUnit, CardNumbersStoppingAfterTheTestedRecord) {
  // The decision falls on the third record; the unnumbered ones behind it are copied all the same.
  open({"TITLE", "2 3", card("AU197G", "00000030"), "IN115N 2.0", "ENLIM"});
  skip_head();
  int iuse = 0;
  DECKUNIT(m.units(), false, kDeck, iuse);
  EXPECT_EQ(iuse, common::kDeckCopyUnit);
  EXPECT_EQ(next(m.units(), iuse), pad("AU197G", 80));
  EXPECT_EQ(next(m.units(), iuse), pad("IN115N 2.0", 80));
  EXPECT_EQ(next(m.units(), iuse), pad("ENLIM", 80));
  EXPECT_EQ(next(m.units(), iuse), "<EOF>");
}

TEST_F(DeckUnit, SkipReadsNothing) {
  // The title carries a number, so without the skip flag this deck would be switched to the copy.
  open({card("TITLE", "00000010"), "2 3"});
  int iuse = 0;
  DECKUNIT(m.units(), true, kDeck, iuse);
  EXPECT_EQ(iuse, kDeck);
  std::string s;
  ASSERT_TRUE(m.units().text(kDeck).next_line(s));
  EXPECT_EQ(s, card("TITLE", "00000010"));
}

TEST_F(DeckUnit, EndOfTheDeckAtTheTestedRecord) {
  open({"TITLE", "2 3"});
  skip_head();
  int iuse = 0;
  // There is no record left to test: the deck stays in use, and the end must still be reported to
  // the next reader.
  DECKUNIT(m.units(), false, kDeck, iuse);
  EXPECT_EQ(iuse, kDeck);
  EXPECT_EQ(next(m.units(), iuse), "<EOF>");
}

TEST_F(DeckUnit, SecondTestOnTheCopyFindsItBlank) {
  // The library preparation program: tested at the title, switched to the
  // copy, tested again after the size record on the copy.
  open({card("TITLE", "00000010"), card("1 3", "00000020"), card("AU197G 1.0", "00000030"),
        card("ENLIM", "00000040")});
  int iuse = 0;
  DECKUNIT(m.units(), false, kDeck, iuse);
  ASSERT_EQ(iuse, common::kDeckCopyUnit);
  std::string s;
  ASSERT_TRUE(m.units().text(iuse).next_line(s));
  EXPECT_EQ(s, pad("TITLE", 72));
  ASSERT_TRUE(m.units().text(iuse).next_line(s));
  int iuse2 = 0;
  // Here the input unit is the copy itself. Its records have no columns 73 to 80, so the same unit
  // comes back, and the four records compared at the end show that it was not overwritten.
  DECKUNIT(m.units(), false, iuse, iuse2);
  EXPECT_EQ(iuse2, common::kDeckCopyUnit);
  EXPECT_EQ(next(m.units(), iuse2), pad("AU197G 1.0", 80));
  EXPECT_EQ(next(m.units(), iuse2), pad("ENLIM", 80));
  m.close_all_and_screen();
  EXPECT_EQ(m.read_file(kCopyName),
            crlf({pad("TITLE", 72), pad("1 3", 72), pad("AU197G 1.0", 72), pad("ENLIM", 72)}));
}

}  // namespace
