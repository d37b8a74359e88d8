// The deck reader: the blocks after the detector section, their checks and
// codes, the weighting spectrum from the deck or from the spectrum dialog.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "kelodeck_support.h"
#include "libprep/deck_reader.h"

namespace {

using kelodeck_test::contains;
using kelodeck_test::Job;

// The 640 values 1, 2, ... 640, ten to a line.
std::string spectrum_values() {
  std::string s;
  for (int i = 1; i <= 640; ++i) s += std::to_string(i) + (i % 10 == 0 ? ".0\n" : ".0 ");
  return s;
}

struct DeckRun {
  common::ErrorLevel level;
  kelo::DeckData d;
  std::array<float, kelo::kMaxGroups + 1> egrp{};
  std::string wspttl;
  std::array<float, kelo::kSandGroups> wsp{};
  bool lbuo = false;
  int dialog_calls = 0;
};

// Reads the deck (title and size record already taken) with the input log on
// ilog; the spectrum dialog, when called, gives the title FROM FILE, values
// 2.0 and LBUO true.
void read_deck(Job& j, DeckRun& r, const std::string& deck, int nd, int ng,
               int ilog = Job::kLogUnit) {
  j.deck(deck, true);
  r.egrp.fill(-5.0f);
  r.wsp.fill(-5.0f);
  kelo::WspDialog dlg = [&r](std::string& ttl, std::array<float, kelo::kSandGroups>& w,
                             bool& lbuo) {
    ++r.dialog_calls;
    ttl = "FROM FILE";
    w.fill(2.0f);
    lbuo = true;
    return common::ErrorLevel(0);
  };
  r.level = kelo::READDECK(j.job, ilog, nd, ng, ng + 1, r.d, r.egrp, r.wspttl, r.wsp, r.lbuo,
                           kelo::kUnitDeck, dlg);
}

const std::string kHead = "TEST DECK\n 2 2\n";
const std::string kDet = "AU197G 1.0E-8\nFEG 2.0E-8\n";
const std::string kActStd = "STD\n5.0 3.0\nUPPER\n1.0 0.5 1.0\n";
const std::string kEnlim = "ENLIM\n1.0E-10 1.0 20.0\n";
const std::string kFlux = "DFIDE\n2.0 3.0\n";
const std::string kFluxMix = "MIX\nLOWER\n15.0 100 50 20.0 100\n";

TEST(KelodeckDeck, CompleteDeckWithSpectrum) {
  Job j("complete");
  DeckRun r;
  read_deck(j, r,
            kHead + kDet + kActStd + kEnlim + kFlux + kFluxMix + "WSP\n* SPECTRUM TITLE\n" +
                spectrum_values() + "END\nanything after END is never read\n",
            2, 2);
  EXPECT_EQ(r.level.value(), 0);
  EXPECT_TRUE(j.messages().empty());
  EXPECT_EQ(r.dialog_calls, 0);
  EXPECT_FALSE(r.lbuo);

  EXPECT_EQ(r.d.RNAME[0], kelo::Name8::of("AU197G"));
  EXPECT_EQ(r.d.AMEAS[1], 2.0e-8f);
  EXPECT_EQ(r.d.ASTD[0], 5.0f);
  EXPECT_EQ(r.d.ASTD[1], 3.0f);
  // UPPER over N = 2 given as C(1,1), C(1,2), C(2,2), mirrored below.
  const std::vector<float> acor(r.d.ACOR.begin(), r.d.ACOR.begin() + 4);
  EXPECT_EQ(acor, (std::vector<float>{1.0f, 0.5f, 0.5f, 1.0f}));
  // Boundaries unchanged in MeV; DFIDE values times the group widths in
  // 32 bits: 2 x (1.0 - 1.0E-10) = 2 x 1.0, 3 x (20 - 1) = 57.
  EXPECT_EQ(r.egrp[0], 1.0e-10f);
  EXPECT_EQ(r.egrp[2], 20.0f);
  EXPECT_EQ(r.egrp[3], -5.0f);
  EXPECT_EQ(r.d.PHI[0], 2.0f);
  EXPECT_EQ(r.d.PHI[1], 57.0f);
  // MIX over LOWER: per column S(I) and rows I .. N; a diagonal of 100
  // normalises to 1, the 50 to 0.5.
  EXPECT_EQ(r.d.FSTD[0], 15.0f);
  EXPECT_EQ(r.d.FSTD[1], 20.0f);
  const std::vector<float> fcor(r.d.FCOR.begin(), r.d.FCOR.begin() + 4);
  EXPECT_EQ(fcor, (std::vector<float>{1.0f, 0.5f, 0.5f, 1.0f}));
  // The spectrum title is the record after WSP whatever it holds.
  EXPECT_EQ(r.wspttl, common::pad("* SPECTRUM TITLE", 80));
  EXPECT_EQ(r.wsp[0], 1.0f);
  EXPECT_EQ(r.wsp[639], 640.0f);

  const auto log = j.input_log();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
            (std::vector<std::string>{" \f", "", " INPUT LOG:", "", "    2    2"}));
  // Keyword echoes and the values as read.
  EXPECT_TRUE(contains(log, " STD"));
  EXPECT_TRUE(contains(log, "     5.000     3.000"));
  EXPECT_TRUE(contains(log, " UPPER"));
  EXPECT_TRUE(contains(log, "     0.500     1.000"));  // column 2 as given
  EXPECT_TRUE(contains(log, " 1.000E-10 1.000E+00 2.000E+01"));
  EXPECT_TRUE(contains(log, " 2.000E+00 3.000E+00"));  // the flux as read
  EXPECT_TRUE(contains(log, "    15.000"));            // MIX: S(1) on its own record
  EXPECT_TRUE(contains(log, "   100.000    50.000"));  // then its column
  EXPECT_TRUE(contains(log, " " + common::pad("* SPECTRUM TITLE", 80)));
  EXPECT_TRUE(contains(log, " END"));
}

TEST(KelodeckDeck, OptionalBlocksAndTheSpectrumDialog) {
  struct Case {
    const char* what;
    std::string body;
    int dialog_calls;
  };
  const Case cases[] = {
      {"only detectors, ENLIM and END", kDet + kEnlim + "END\n", 1},
      {"flux block without its uncertainties", kDet + kEnlim + kFlux + "END\n", 1},
      {"flux uncertainties without a flux block", kDet + kEnlim + kFluxMix + "END\n", 1},
      {"flux block, then WSP", kDet + kEnlim + kFlux + "WSP\nTITLE\n" + spectrum_values() + "END\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job j("optional");
    DeckRun r;
    read_deck(j, r, kHead + c.body, 2, 2);
    EXPECT_EQ(r.level.value(), 0);
    EXPECT_TRUE(j.messages().empty());
    EXPECT_EQ(r.dialog_calls, c.dialog_calls);
    EXPECT_EQ(r.lbuo, c.dialog_calls == 1);
    EXPECT_EQ(r.egrp[1], 1.0f);
    if (c.dialog_calls == 1) {
      EXPECT_EQ(r.wspttl, common::pad("FROM FILE", 80));
      EXPECT_EQ(r.wsp[639], 2.0f);
      // The spectrum from the file goes to the input log as well.
      const auto log = j.input_log();
      EXPECT_TRUE(contains(log, " " + common::pad("FROM FILE", 80)));
      EXPECT_TRUE(contains(log, std::string(" 2.000E+00 2.000E+00 2.000E+00 2.000E+00")));
    }
  }
}

TEST(KelodeckDeck, DfiduFluxIsPerUnitLethargy) {
  Job j("dfidu");
  DeckRun r;
  read_deck(j, r, kHead + kDet + "ENLIM\n1.0 10.0 100.0\nDFIDU\n2.0 3.0\nEND\n", 2, 2);
  EXPECT_EQ(r.level.value(), 0);
  // 2 x LN(10) and 3 x LN(10).
  EXPECT_NEAR(r.d.PHI[0], 4.605170, 2e-6);
  EXPECT_NEAR(r.d.PHI[1], 6.907755, 3e-6);
}

// A failure case: the deck after the size record, ND and NG, the level, the
// "???" records of the listing in order.
struct Fail {
  const char* what;
  std::string body;
  int nd, ng;
  int level;
  std::vector<std::string> msgs;
};

TEST(KelodeckDeck, ChecksAndTheirCodes) {
  const std::string one = "AU197G 1.0E-8\n";
  // The value messages: I3, 3X, the name as A8, then the value (F12.5 of
  // 0.5 is five blanks and 0.50000).
  const std::vector<Fail> cases = {
      {"activity of zero",
       "AU197G 0.0\nFEG 1.0\n" + kEnlim + "END\n",
       2,
       2,
       21,
       {"  1   AU197G     0.0000E+00 ??? 21 ??? MEANINGLESS ACTIVITY!"}},
      {"activity never given",
       "AU197G\nFEG 1.0\n" + kEnlim + "END\n",
       2,
       2,
       22,
       // FEG took the place AU197G gave back; place 2 stays blank.
       {" ??? 22 ??? EXPECTED NO OF REACTIONS:   2",
        "  2" + std::string(14, ' ') + "0.0000E+00 ??? 21 ??? MEANINGLESS ACTIVITY!"}},
      {"activity deviations",
       kDet + "STD\n0.5 12.0\nUPPER\n1 0 1\n" + kEnlim + "END\n",
       2,
       2,
       11,
       {"  1   AU197G       0.50000 ??? 11 ??? CHECK THE ACTIVITY STD VALUE!",
        "  2   FEG         12.00000 ??? 11 ??? CHECK THE ACTIVITY STD VALUE!"}},
      {"activity deviation of zero",
       kDet + "STD\n0.0 5.0\nUPPER\n1 0 1\n" + kEnlim + "END\n",
       2,
       2,
       22,
       {"  1   AU197G       0.00000 ??? 22 ??? MEANINGLESS ACTIVITY STD!"}},
      {"correlation above 1",
       kDet + "MIX\nUPPER\n5.0 1.0 5.0 1.5 1.0\n" + kEnlim + "END\n",
       2,
       2,
       21,
       {"  2  1   1.50000 ??? 21 ??? MEANINGLESS CORRELATION COEFFICIENT!"}},
      {"REL diagonal of zero",
       kDet + "REL\nUPPER\n25.0 0.0 0.0\n" + kEnlim + "END\n",
       2,
       2,
       22,
       {"  2   FEG          0.00000 ??? 22 ??? MEANINGLESS ACTIVITY STD!"}},
      {"equal boundaries",
       kDet + "ENLIM\n1.0E-10 1.0E-10 20.0\n" + kFlux + "END\n",
       2,
       2,
       22,
       {"  2  1.000E-10 ??? 22 ??? MEANINGLESS ENERGY!"}},
      {"zero boundary",
       kDet + "ENLIM\n0.0 1.0 2.0\n" + kFlux + "END\n",
       2,
       2,
       22,
       {"  1  0.000E+00 ??? 22 ??? MEANINGLESS ENERGY!"}},
      {"flux of zero",
       kDet + kEnlim + "FIGRP\n0.0 3.0\nEND\n",
       2,
       2,
       21,
       {"  1  0.000E+00 ??? 21 ??? MEANINGLESS FLUX!"}},
      {"flux deviations at the limits",
       kDet + kEnlim + kFlux + "STD\n10.0 25.0\nLOWER\n1 0 1\nEND\n",
       2,
       2,
       0,
       {}},
      {"flux deviations beyond the limits",
       kDet + kEnlim + kFlux + "STD\n9.99 25.01\nLOWER\n1 0 1\nEND\n",
       2,
       2,
       11,
       {"  1   9.99000 ??? 11 ??? CHECK THE FLUX STD VALUE!",
        "  2  25.01000 ??? 11 ??? CHECK THE FLUX STD VALUE!"}},
      {"flux deviation below zero",
       kDet + kEnlim + kFlux + "STD\n-1.0 15.0\nQUADR\n1 0 0 1\nEND\n",
       2,
       2,
       21,
       {"  1  -1.00000 ??? 21 ??? MEANINGLESS FLUX STD!"}},
      {"layout record FULL",
       kDet + "STD\n5.0 5.0\nFULL\n1 0 1\n" + kEnlim + "END\n",
       2,
       2,
       23,
       {" ??? 23 ??? KEYWORD ERROR: FULL "}},
      // (Without a keyword that ends the detector section DFIDE would be a request.)
      {"ENLIM missing",
       kDet + kActStd + "DFIDE\n1.0 2.0\nEND\n",
       2,
       2,
       23,
       {" ??? 23 ??? KEYWORD ERROR: DFIDE"}},
      {"a last section of its own",
       kDet + kEnlim + kFlux + "PLOT\n",
       2,
       2,
       23,
       {" ??? 23 ??? KEYWORD ERROR: PLO"}},
      {"WSP section ended by ENDE",
       kDet + kEnlim + "WSP\nT\n" + spectrum_values() + "ENDE\n",
       2,
       2,
       0,
       {}},
      {"WSP section without END",
       kDet + kEnlim + "WSP\nT\n" + spectrum_values() + "XYZ\n",
       2,
       2,
       23,
       {" ??? 23 ??? KEYWORD ERROR: XYZ"}},
      {"end of the deck after ENLIM",
       kDet + kEnlim,
       2,
       2,
       45,
       {" ??? 45 ??? DOS ERROR READING THE USER'S INPUT"}},
      {"end of the deck in the boundaries",
       kDet + "ENLIM\n1.0 2.0\n",
       2,
       2,
       45,
       {" ??? 45 ??? DOS ERROR READING THE USER'S INPUT"}},
      {"a value that is no number",
       kDet + "ENLIM\n1.0 2.0 X3\nEND\n",
       2,
       2,
       45,
       {" ??? 45 ??? DOS ERROR READING THE USER'S INPUT"}},
      {"too many reactions",
       one,
       51,
       2,
       23,
       {" ??? 23 ??? ILLEGAL NO OF REACTIONS:    51 (AT MOST 50)"}},
      {"too many groups",
       one,
       1,
       101,
       23,
       {" ??? 23 ??? ILLEGAL NO OF ENERGY GROUPS:   101 (AT MOST 100)"}},
  };
  for (const Fail& c : cases) {
    SCOPED_TRACE(c.what);
    Job j("checks");
    DeckRun r;
    read_deck(j, r, kHead + c.body, c.nd, c.ng);
    EXPECT_EQ(r.level.value(), c.level);
    EXPECT_EQ(j.messages(), c.msgs);
    if (c.level >= 23) {
      EXPECT_EQ(r.dialog_calls, 0);
      EXPECT_EQ(j.log.count(c.level), 1);
    }
  }
}

TEST(KelodeckDeck, KeywordErrorStopsTheReading) {
  Job j("stop");
  DeckRun r;
  read_deck(j, r, kHead + kDet + "STD\n5.0 5.0\nFULL\n1 0 1\n" + kEnlim + "END\n", 2, 2);
  EXPECT_EQ(r.level.value(), 23);
  EXPECT_EQ(r.egrp[0], -5.0f);  // no boundaries read
  EXPECT_EQ(r.wsp[0], -5.0f);
  EXPECT_EQ(r.dialog_calls, 0);
}

TEST(KelodeckDeck, ValueMessagesGetTheirOwnPageWithoutInputLog) {
  const std::string body = kDet + "STD\n0.5 12.0\nUPPER\n1 0 1\n" + kEnlim + "END\n";
  for (int ilog : {kelo::kUnitNull, Job::kLogUnit}) {
    SCOPED_TRACE(ilog);
    Job j("page");
    DeckRun r;
    read_deck(j, r, kHead + body, 2, 2, ilog);
    const auto lst = j.listing();
    std::vector<std::string> want;
    if (ilog == kelo::kUnitNull) want.push_back(" \f");
    for (const char* m : {"  1   AU197G       0.50000 ??? 11 ??? CHECK THE ACTIVITY STD VALUE!",
                          "  2   FEG         12.00000 ??? 11 ??? CHECK THE ACTIVITY STD VALUE!"}) {
      want.push_back("");
      want.push_back(m);
    }
    EXPECT_EQ(lst, want);
  }
}

TEST(KelodeckDeck, SpectrumShownOnTheListingBeforeItsKeywordError) {
  Job j("wspend");
  DeckRun r;
  read_deck(j, r, kHead + kDet + kEnlim + "WSP\nMY SPECTRUM\n" + spectrum_values() + "STOP\n", 2, 2,
            kelo::kUnitNull);
  EXPECT_EQ(r.level.value(), 23);
  const auto lst = j.listing();
  // The title record, 54 records of 12 values (the last holding 4), then the
  // keyword error.
  ASSERT_EQ(lst.size(), 1u + 54u + 2u);
  EXPECT_EQ(lst[0], " " + common::pad("MY SPECTRUM", 80));
  EXPECT_EQ(lst[54], " 6.370E+02 6.380E+02 6.390E+02 6.400E+02");
  EXPECT_EQ(lst[56], " ??? 23 ??? KEYWORD ERROR: STO");
}

TEST(KelodeckDeck, TenActivitiesFillTheQuadrMatrix) {
  std::string det;
  for (int i = 0; i < 10; ++i) det += "FEG 1.0\n";
  // C(R,I) = 100 on the diagonal, 50 above it and 0 below it: the given lower
  // triangle is ignored, the normalised upper one mirrored.
  std::string quadr;
  for (int i = 1; i <= 10; ++i) {
    for (int r = 1; r <= 10; ++r) quadr += r == i ? "100 " : r < i ? "50 " : "0 ";
    quadr += "\n";
  }
  Job j("quadr");
  DeckRun r;
  read_deck(j, r,
            kHead + det + "STD\n" + std::string("5 5 5 5 5 5 5 5 5 5\n") + "QUADR\n" + quadr +
                kEnlim + "END\n",
            10, 2);
  EXPECT_EQ(r.level.value(), 0);
  for (int i = 1; i <= 10; ++i)
    for (int row = 1; row <= 10; ++row)
      EXPECT_EQ(r.d.ACOR[static_cast<std::size_t>((i - 1) * 10 + row - 1)], row == i ? 1.0f : 0.5f)
          << row << "," << i;
}

TEST(KelodeckDeck, CardNumbersSwitchToTheCopy) {
  auto card = [](const std::string& text, int n) {
    char num[16];
    std::snprintf(num, sizeof num, "%08d", n);
    return common::pad(text, 72) + num + "\n";
  };
  // Card numbers from the first detector record on. Read from the deck
  // itself, the boundary block would take the card number of its first
  // record as its third value.
  const std::string deck = kHead + card("AU197G 1.0E-8", 3) + card("FEG 2.0E-8", 4) +
                           card("ENLIM", 5) + card("1.0 2.0", 6) + card("3.0", 7) + card("END", 8);
  Job j("cards");
  DeckRun r;
  read_deck(j, r, deck, 2, 2);
  EXPECT_EQ(r.level.value(), 0);
  EXPECT_TRUE(j.messages().empty());
  EXPECT_EQ(r.egrp[2], 3.0f);
  EXPECT_EQ(r.dialog_calls, 1);
  EXPECT_EQ(j.rl.val.NREQ, 2);
  const auto copy = Job::lines_of(j.dir / "KELO.SC3");
  ASSERT_EQ(copy.size(), 6u);
  EXPECT_EQ(copy[0], common::pad("AU197G 1.0E-8", 72));
}

}  // namespace
