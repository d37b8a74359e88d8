// The detector section: every kind of request, name resolution against a
// small master library, geometry conversion, and the section's error codes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/deck_scanner.h"
#include "common/text.h"
#include "kelodeck_support.h"
#include "libprep/request_list.h"

namespace {

using kelo::Name8;
using kelodeck_test::Job;

struct Section {
  common::ErrorLevel level;
  std::array<Name8, kelo::kRnameStore> rname{};
  std::array<float, kelo::kActStore> ameas{};
};

// Runs READDET on the deck (title and size records already read) with ND.
Section read_section(Job& j, const std::string& deck, int nd) {
  j.deck(deck, true);
  Section s;
  for (auto& n : s.rname) n = Name8::of("XXXXXXXX");
  s.ameas.fill(-99.0f);
  s.level = kelo::READDET(j.job, Job::kLogUnit, kelo::kUnitDeck, nd, s.ameas, s.rname);
  return s;
}

// The record the caller reads next.
std::string next_record(Job& j) {
  std::string line;
  bool leof = false;
  common::NEXTREC(common::ScanVariant::Kelo, j.units, kelo::kUnitDeck, line, kelo::kUnitNull, leof);
  return leof ? std::string("<EOF>") : line.substr(0, common::LENTRIM(line));
}

struct Expect {
  const char* name;
  int mat, mt;
  std::array<float, 2> det;
  const char* cov;
  std::array<float, 2> covthc;
  std::array<int, 3> ipos;  // -2: the record of the section named below
};

TEST(KelodeckDetectors, EveryKindOfRequest) {
  Job j("kinds");
  const std::string deck =
      "TEST DECK\n"
      " 16 5\n"
      "AU197G 1.234E-8 =0.0025 CD 0.1\n"  // 1
      "AU197G 1.234E-8 =0.0025 CD 0.1\n"  // 2 its twin
      "  ni58np 3.0E-9\n"                 // 3 lower case, shifted
      "NI58P 4.0E-9 @0.01\n"              // 4
      "B10-HE 1.0\n"                      // 5
      "HE3-H 1.0\n"                       // 6
      "LI6-T 1.0\n"                       // 7
      "B10-XY 1.0\n"                      // 8
      "FEG 1.0\n"                         // 9
      "* a comment, and a blank record\n"
      "\n"
      "HG\n"                          // 10 no mercury in the library
      "CD\n"                          // 11 counted, no activity
      "7925.102 5.0\n"                // 12
      "2631.016 1.0\n"                // 13 not in the index
      "125.001\n"                     // 14 counted, no activity
      "<0.5 7.0\n"                    // 15
      ">1.0\n"                        // 16
      "AL27A 2.0 %5.0 =1.0E20\n"      // 17
      "CO59G 1.0,=0.1,'CD' 1.0E21\n"  // 18
      "U235F 1.0 =0.001\n"            // 19
      "U236G 1.0 =0.01\n"             // 20
      "FEG 1.0 =1.0E20\n"             // 21
      "STD\n";
  const Section s = read_section(j, deck, 16);
  EXPECT_EQ(s.level.value(), 0);
  EXPECT_EQ(next_record(j), "STD");

  const auto& m = j.master;
  // Worked-out geometry (32-bit results, compared to 2 parts in 10^6):
  //  1, 2  Au 0.0025 cm: 19.3 x 1.0 / 196.967 x 0.0025 x 0.6023 = 1.475424E-4;
  //        Cd 0.1 cm, AWR 111.44: 8.642 / 111.44 x 0.1 x 0.6023 = 4.670744E-3.
  //  4     Ni-58 (67.76 %) 0.01 cm: 8.91 x 0.6776 / 58.7 x 0.01 x 0.6023 = 6.194780E-4.
  //  17    Al 1.0E20 /cm2: N = 2.698 / 26.9815 x 6.023E23 = 6.022665E22,
  //        thickness 1.660394E-3 cm, size 1.0E-4.
  //  18    Co 0.1 cm: 8.9 / 58.9332 x 0.1 x 0.6023 = 9.095841E-3; Cd 1.0E21 /cm2:
  //        N = 4.670744E22, thickness 2.140987E-2 cm, size 1.0E-3.
  //  19    U-235 (0.72 %) 0.001 cm: 19.1 x 0.0072 / 238.029 x 0.001 x 0.6023 = 3.479757E-7.
  //  20    U-236 (no abundance) 0.01 cm: size 0.
  //  21    natural iron (A = 0) 1.0E20 /cm2: size 1.0E-4, no thickness.
  const Expect want[] = {
      {"AU197G",
       7925,
       102,
       {1.475424e-4f, 0.0025f},
       "CD",
       {4.670744e-3f, 0.1f},
       {m.rec(7925, 3, 102), m.rec(7925, 33, 102), m.rec(4800, 3, 1)}},
      {"AU197G",
       7925,
       102,
       {1.475424e-4f, 0.0025f},
       "CD",
       {4.670744e-3f, 0.1f},
       {m.rec(7925, 3, 102), m.rec(7925, 33, 102), m.rec(4800, 3, 1)}},
      {"NI58NP", 2825, 28, {0, 0}, "  ", {0, 0}, {m.rec(2825, 3, 28), -1, -1}},
      {"NI58P",
       2825,
       103,
       {6.194780e-4f, 0.01f},
       "  ",
       {0, 0},
       {m.rec(2825, 3, 103), m.rec(2825, 33, 103), -1}},
      {"B10-HE", 525, 207, {0, 0}, "  ", {0, 0}, {m.rec(525, 3, 207), -1, -1}},
      {"HE3-H", 225, 203, {0, 0}, "  ", {0, 0}, {m.rec(225, 3, 203), -1, -1}},
      {"LI6-T", 325, 205, {0, 0}, "  ", {0, 0}, {m.rec(325, 3, 205), -1, -1}},
      {"B10-XY", 525, -1, {0, 0}, "  ", {0, 0}, {-1, -1, -1}},
      {"FEG", 2600, 102, {0, 0}, "  ", {0, 0}, {m.rec(2600, 3, 102), -1, -1}},
      {"HG", 0, 1, {0, 0}, "  ", {0, 0}, {-1, -1, -1}},
      {"CD", 4800, 1, {0, 0}, "  ", {0, 0}, {-1, -1, m.rec(4800, 3, 1)}},
      {"AU197G", 7925, 102, {0, 0}, "  ", {0, 0}, {m.rec(7925, 3, 102), m.rec(7925, 33, 102), -1}},
      {"2631.016", 2631, 16, {0, 0}, "  ", {0, 0}, {-1, -1, -1}},
      {"0125.001", 125, 1, {0, 0}, "  ", {0, 0}, {-1, -1, -1}},
      {"<0.5", -1, -1, {0, 0}, "  ", {0, 0}, {-1, -1, -1}},
      {">1.0", -1, -1, {0, 0}, "  ", {0, 0}, {-1, -1, -1}},
      {"AL27A", 1325, 107, {1.0e-4f, 1.660394e-3f}, "  ", {0, 0}, {m.rec(1325, 3, 107), -1, -1}},
      {"CO59G",
       2725,
       102,
       {9.095841e-3f, 0.1f},
       "CD",
       {1.0e-3f, 2.140987e-2f},
       {m.rec(2725, 3, 102), m.rec(2725, 33, 102), m.rec(4800, 3, 1)}},
      {"U235F",
       9228,
       18,
       {3.479757e-7f, 0.001f},
       "  ",
       {0, 0},
       {m.rec(9228, 3, 18), m.rec(9228, 33, 18), -1}},
      {"U236G", 9231, 102, {0.0f, 0.01f}, "  ", {0, 0}, {m.rec(9231, 3, 102), -1, -1}},
      {"FEG", 2600, 102, {1.0e-4f, 0.0f}, "  ", {0, 0}, {m.rec(2600, 3, 102), -1, -1}},
  };
  const auto& v = j.rl.val;
  const auto& n = j.rl.nam;
  ASSERT_EQ(v.NREQ, 21);
  for (int i = 1; i <= 21; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const Expect& e = want[i - 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(n.NAME[k], Name8::of(e.name));
    EXPECT_EQ(v.MAT[k], e.mat);
    EXPECT_EQ(v.MT[k], e.mt);
    for (int p = 0; p < 2; ++p) {
      const auto q = static_cast<std::size_t>(p);
      EXPECT_NEAR(v.DETSIZ[k][q], e.det[q], std::fabs(e.det[q]) * 2e-6);
      EXPECT_NEAR(v.COVTHC[k][q], e.covthc[q], std::fabs(e.covthc[q]) * 2e-6);
    }
    EXPECT_EQ(n.COVNAM[k].view(), e.cov);
    EXPECT_EQ(v.ANISOT[k], 100.0f);
    EXPECT_EQ(v.IPOS[k], e.ipos);
    EXPECT_EQ(v.IGNCOD[k], 0);
  }
  // The twins share their identification after the conversion.
  EXPECT_TRUE(kelo::same_ident(j.rl, 1, 2));
  EXPECT_FALSE(kelo::same_ident(j.rl, 1, 12));

  // The counted reactions: CD and 125.001 gave their places back, HG and the
  // pseudo-detectors never had one; 7925.102 is known by the earlier name.
  const char* names[] = {"AU197G", "AU197G", "NI58NP", "NI58P",  "B10-HE",   "HE3-H",
                         "LI6-T",  "B10-XY", "FEG",    "AU197G", "2631.016", "AL27A",
                         "CO59G",  "U235F",  "U236G",  "FEG"};
  const float act[] = {1.234e-8f, 1.234e-8f, 3.0e-9f, 4.0e-9f, 1, 1, 1, 1, 1, 5, 1, 2, 1, 1, 1, 1};
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(s.rname[k], Name8::of(names[k])) << k + 1;
    EXPECT_EQ(s.ameas[k], act[k]) << k + 1;
  }
  EXPECT_EQ(s.rname[16], Name8::of("XXXXXXXX"));  // beyond ND: untouched

  // The conversion report: one page break, then each request whose pairs
  // changed; requests 3 (no geometry) and 5 to 16 are not shown.
  const std::vector<std::string> lst = j.listing();
  ASSERT_GE(lst.size(), 15u);
  const std::vector<std::string> head(lst.begin(), lst.begin() + 15);
  const std::vector<std::string> want_head = {
      " \f",
      "",
      " USER'S REQUEST No  1 NAME = AU197G   COVER = CD",
      " THE INPUT GEOMETRY DATA: 2.500E-03 0.000E+00 ARE CONVERTED TO:",
      "      DETECTOR \"SIZE\" =              1.475E-04 atom/barn",
      "      DETECTOR THICKNESS/DIAMETER = 2.500E-03 cm",
      " THE INPUT GEOMETRY DATA: 1.000E-01 0.000E+00 ARE CONVERTED TO:",
      "      COVER \"SIZE\" =    4.671E-03 atom/barn",
      "      COVER THICKNESS = 1.000E-01 cm",
      "",
      " USER'S REQUEST No  2 NAME = AU197G   COVER = CD",
      " THE INPUT GEOMETRY DATA: 2.500E-03 0.000E+00 ARE CONVERTED TO:",
      "      DETECTOR \"SIZE\" =              1.475E-04 atom/barn",
      "      DETECTOR THICKNESS/DIAMETER = 2.500E-03 cm",
      " THE INPUT GEOMETRY DATA: 1.000E-01 0.000E+00 ARE CONVERTED TO:",
  };
  EXPECT_EQ(head, want_head);
  int shown = 0;
  for (const auto& l : lst)
    if (l.rfind(" USER'S REQUEST No", 0) == 0) ++shown;
  EXPECT_EQ(shown, 8);  // requests 1, 2, 4, 17, 18, 19, 20, 21
  EXPECT_TRUE(kelodeck_test::contains(
      lst, " THE INPUT GEOMETRY DATA:-1.000E-02 0.000E+00 ARE CONVERTED TO:"));
  EXPECT_TRUE(j.messages().empty());

  // The input log echoes every record read, the comment and the blank one too.
  const auto log = j.input_log();
  EXPECT_TRUE(kelodeck_test::contains(
      log, " READ IN    : \"  ni58np 3.0E-9" + std::string(65, ' ') + "\""));
  EXPECT_TRUE(
      kelodeck_test::contains(log, " REFORMATTED: \"NI58NP 3.0E-9" + std::string(67, ' ') + "\""));
  EXPECT_TRUE(kelodeck_test::contains(log, " READ IN    : \"" + std::string(80, ' ') + "\""));
}

// A case of the section's failures: the deck after the size record, ND, the
// level, the "???" lines of the listing, and what else to look at.
struct FailCase {
  const char* what;
  std::string deck;
  int nd;
  int level;
  std::vector<std::string> msgs;
  std::function<void(Job&, const Section&)> check;
};

TEST(KelodeckDetectors, SectionFailures) {
  const std::string pad10(10, ' ');
  std::string many;
  for (int i = 0; i < 50; ++i) many += "FEG 1.0\n";
  many += "AU197G 1.0\nENLIM\n";
  const std::vector<FailCase> cases = {
      {"cover symbol at the end",
       "AU197G CD\nENLIM\n",
       0,
       13,
       {" ??? 13 ??? ILLEGAL COVER DATA: CD" + pad10},
       [](Job& j, const Section&) {
         EXPECT_EQ(j.rl.nam.COVNAM[1].view(), "CD");
         EXPECT_EQ(j.rl.val.IPOS[1][2], j.master.rec(4800, 3, 1));
         EXPECT_EQ(j.log.count(13), 1);
       }},
      {"cover value not a number",
       "AU197G CD =0.1 1.0\nENLIM\n",
       1,
       13,
       {" ??? 13 ??? ILLEGAL COVER DATA: =0.1        "},
       [](Job& j, const Section& s) {
         EXPECT_EQ(j.rl.val.DETSIZ[1][0], 0.0f);  // the =0.1 was skipped
         EXPECT_EQ(j.rl.val.COVTHC[1][0], 0.0f);
         EXPECT_EQ(s.ameas[0], 1.0f);
       }},
      {"second cover symbol",
       "AU197G cd cd 0.1\nENLIM\n",
       1,
       13,
       {" ??? 13 ??? ILLEGAL COVER DATA: CD" + pad10},
       [](Job& j, const Section& s) {
         EXPECT_EQ(s.ameas[0], 0.1f);  // classified afresh: the activity
         EXPECT_EQ(j.rl.val.COVTHC[1][0], 0.0f);
       }},
      {"long token",
       "AU197G XYZ 1.0E-8\nENLIM\n",
       1,
       13,
       {" ??? 13 ??? ILLEGAL COVER DATA: XYZ         "},
       [](Job&, const Section& s) { EXPECT_EQ(s.ameas[0], 1.0e-8f); }},
      {"fewer reactions than ND",
       "AU197G 1.0\nFEG 2.0\nCD\nENLIM\n",
       3,
       22,
       {" ??? 22 ??? EXPECTED NO OF REACTIONS:   3"},
       [](Job& j, const Section& s) {
         const std::vector<std::string> want = {" ??? 22 ??? EXPECTED NO OF REACTIONS:   3",
                                                "            ACTUAL NO OF REACTIONS:     2"};
         EXPECT_EQ(j.listing(), want);
         EXPECT_EQ(next_record(j), "ENLIM");
         EXPECT_EQ(s.rname[1], Name8::of("FEG"));
         // CD took place 3 and gave it back: its name stays, its activity 0.
         EXPECT_EQ(s.rname[2], Name8::of("CD"));
         EXPECT_EQ(s.ameas[2], 0.0f);
       }},
      {"end of the file in the section",
       "AU197G 1.0\n",
       2,
       12,
       {},
       [](Job& j, const Section&) {
         EXPECT_EQ(j.log.count(12), 1);
         EXPECT_EQ(next_record(j), "<EOF>");
       }},
      {"51 requests",
       many,
       51,
       12,
       {" ??? 12 ??? NO OF DETECTORS INCORRECT"},
       [](Job& j, const Section& s) {
         EXPECT_EQ(j.rl.val.NREQ, 50);
         EXPECT_EQ(j.rl.nam.NAME[50], Name8::of("AU197G"));
         EXPECT_EQ(j.log.count(12), 1);
         EXPECT_EQ(s.rname[49], Name8::of("FEG"));  // only 50 are kept
       }},
      {"keyword-like names",
       "STD1 1.0\nSTD X\n",
       0,
       0,
       {},
       [](Job& j, const Section&) {
         EXPECT_EQ(j.rl.val.NREQ, 1);
         EXPECT_EQ(j.rl.nam.NAME[1], Name8::of("STD1"));
         EXPECT_EQ(j.rl.val.MAT[1], 0);
         EXPECT_EQ(next_record(j), "STD X");
       }},
      {"unstable detector",
       "TC99G 1.0 =0.01\nENLIM\n",
       1,
       14,
       {" ??? 14 ??? THE DETECTOR: Z= 43 MAT = 4325 MT =102"},
       [](Job& j, const Section&) {
         EXPECT_EQ(j.rl.val.IGNCOD[1], 14);
         EXPECT_EQ(j.rl.val.DETSIZ[1][0], 0.01f);  // the deck's value stays
         EXPECT_EQ(j.log.count(14), 1);
         int conv = 0;
         for (const auto& l : j.listing())
           if (l.find("CONVERTED") != std::string::npos) ++conv;
         EXPECT_EQ(conv, 0);
       }},
      {"unstable cover",
       "AU197G 1.0 =0.01 RA 0.1\nENLIM\n",
       1,
       15,
       {" ??? 15 ??? THE COVER MATERIAL: RA MAT = 8800"},
       [](Job& j, const Section&) {
         EXPECT_EQ(j.rl.val.IGNCOD[1], 15);
         EXPECT_EQ(j.rl.val.COVTHC[1][0], 0.1f);
       }},
      {"cover without data",
       "AU197G 1.0 =0.01 RN 0.1\nFEG 1.0\nENLIM\n",
       2,
       0,
       {" ??? 31 ??? FOR THE COVER MATERIAL: RN THE FILE MF=3 IS LACKING, MAT = 8600 MT =  1"},
       [](Job& j, const Section&) {
         EXPECT_EQ(j.rl.val.IGNCOD[1], 31);
         EXPECT_EQ(j.rl.val.IGNCOD[2], 0);
         EXPECT_EQ(j.log.count(31), 0);
       }},
      {"bad activity",
       "AU197G 1.0.0\nENLIM\n",
       1,
       45,
       {" ??? 45 ??? DOS ERROR READING THE USER'S INPUT"},
       nullptr},
      {"bad MAT.MT",
       "12AB 1.0\nENLIM\n",
       1,
       45,
       {" ??? 45 ??? DOS ERROR READING THE USER'S INPUT"},
       nullptr},
      {"bad pseudo-detector energy",
       "<A\nENLIM\n",
       0,
       45,
       {" ??? 45 ??? DOS ERROR READING THE USER'S INPUT"},
       nullptr},
      {"bad geometry",
       "AU197G 1.0 =0.0.1\nENLIM\n",
       1,
       45,
       {" ??? 45 ??? DOS ERROR READING THE USER'S INPUT"},
       nullptr},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    Job j("fail");
    const Section s = read_section(j, "TITLE\n 1 1\n" + c.deck, c.nd);
    EXPECT_EQ(s.level.value(), c.level);
    EXPECT_EQ(j.messages(), c.msgs);
    if (c.check) c.check(j, s);
  }
}

}  // namespace
