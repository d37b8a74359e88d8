/*
 * Checks how classify_detector_record splits an 80-column detector record into its first word and
 * the tokens after it. A table pairs records with the expected kind of first word, the 8-character
 * name, the MAT and MT numbers and the token list. Each record is padded to 80 columns and
 * classified, and the result is compared field by field. Further tests pin down token columns and
 * lengths, and the 32-bit reading of the MAT.MT number.
 */
#include "common/detector_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"

namespace {

using common::DetRecord;
using common::DetToken;
using common::pad;

// A token as the test expects it: its kind, its 12-character TOKEN, and the
// number (the value for numbers and for a cover with a value).
struct Tok {
  DetToken::Kind kind;
  std::string text;
  double value = 0.0;
  // A cover without a value still yields a token, so this flag, not a value of 0.0, tells the two
  // cases apart.
  bool has_value = false;                     // Cover only
  DetToken::Kind meant = DetToken::Activity;  // BadNumber only
};

// mat and mt are compared only when first is MatMt; the zeros in other rows are fillers.
struct RecordCase {
  std::string line;
  DetRecord::First first;
  std::string name8;
  int mat;
  int mt;
  std::vector<Tok> tokens;
};

// Short names keep the token lists of the table readable; the comparison loop uses them too.
constexpr auto A = DetToken::Activity;
constexpr auto DV = DetToken::DetValue;
constexpr auto DN = DetToken::DetNegValue;
constexpr auto AN = DetToken::Anisotropy;
constexpr auto CV = DetToken::Cover;
constexpr auto IL = DetToken::IllegalCover;
constexpr auto BN = DetToken::BadNumber;

// A cover makes the next token its value if that is a number: "CD 0.1" gives one token. If the
// next token is no number, it is reported as illegal and the cover stays without a value. A cover
// that ends the record is followed by an illegal token with the cover's own text, as in "1.0E5 N".
// A number with a bad character becomes BadNumber, and meant records the role it would have had.
TEST(DetectorRecord, Classification) {
  // In MAT.MT the three decimals are MT, so 2631.016 gives 16, 125.001 gives 1 and 2631.1 gives
  // 100, not 1. Keywords must match as whole words: STD ends the section and what follows it
  // yields no tokens, while STDX and ENLIMITS are names. "@0.5" is stored with its sign turned, as
  // -0.5, and a lone "=" counts as 0.0.
  const RecordCase cases[] = {
      {"AU197G 1.23E5 =0.01 CD 0.1",
       DetRecord::Name,
       "AU197G",
       0,
       0,
       {{A, "1.23E5", 1.23e5}, {DV, "=0.01", 0.01}, {CV, "CD", 0.1, true}}},
      {"9237.102 5.0E3", DetRecord::MatMt, "9237.102", 9237, 102, {{A, "5.0E3", 5000.0}}},
      {"2631.016", DetRecord::MatMt, "2631.016", 2631, 16, {}},
      {"125.001", DetRecord::MatMt, "125.001", 125, 1, {}},
      {"2631.1", DetRecord::MatMt, "2631.1", 2631, 100, {}},
      // The second CD is no number: reported and skipped; 0.1 is then taken
      // afresh as the activity and the cover keeps no value.
      {"AU197G CD CD 0.1",
       DetRecord::Name,
       "AU197G",
       0,
       0,
       {{CV, "CD"}, {IL, "CD"}, {A, "0.1", 0.1}}},
      {"AU197G 1.0E5 N",
       DetRecord::Name,
       "AU197G",
       0,
       0,
       {{A, "1.0E5", 1.0e5}, {CV, "N"}, {IL, "N"}}},
      {"AU197G CD =0.1", DetRecord::Name, "AU197G", 0, 0, {{CV, "CD"}, {IL, "=0.1"}}},
      {"AU197G -5 1.0", DetRecord::Name, "AU197G", 0, 0, {{CV, "-5", 1.0, true}}},
      {"AU197G -50 1.0", DetRecord::Name, "AU197G", 0, 0, {{IL, "-50"}, {A, "1.0", 1.0}}},
      {"AU197G XYZ 1.0E-8", DetRecord::Name, "AU197G", 0, 0, {{IL, "XYZ"}, {A, "1.0E-8", 1.0e-8}}},
      {"AU197G @0.5 %5 +2 .5",
       DetRecord::Name,
       "AU197G",
       0,
       0,
       {{DN, "@0.5", -0.5}, {AN, "%5", 5.0}, {A, "+2", 2.0}, {A, ".5", 0.5}}},
      {"AU197G = 7", DetRecord::Name, "AU197G", 0, 0, {{DV, "=", 0.0}, {A, "7", 7.0}}},
      // A token longer than 12 characters is read from its first 12.
      {"AU197G 1.00000000000009", DetRecord::Name, "AU197G", 0, 0, {{A, "1.0000000000", 1.0}}},
      {"AU197G 1.2X", DetRecord::Name, "AU197G", 0, 0, {{BN, "1.2X", 0.0, false, A}}},
      {"AU197G =0.1Q CD 0.1X",
       DetRecord::Name,
       "AU197G",
       0,
       0,
       {{BN, "=0.1Q", 0.0, false, DV}, {CV, "CD"}, {BN, "0.1X", 0.0, false, CV}}},
      {"9237.X 1.0", DetRecord::BadMatMt, "9237.X", 0, 0, {{A, "1.0", 1.0}}},
      {"<0.5 1.0E3", DetRecord::Pseudo, "<0.5", 0, 0, {{A, "1.0E3", 1000.0}}},
      {">1.0", DetRecord::Pseudo, ">1.0", 0, 0, {}},
      {"STD", DetRecord::EndOfSection, "STD", 0, 0, {}},
      {"STD UPPER", DetRecord::EndOfSection, "STD", 0, 0, {}},
      {"MIX", DetRecord::EndOfSection, "MIX", 0, 0, {}},
      {"REL", DetRecord::EndOfSection, "REL", 0, 0, {}},
      {"ENLIM", DetRecord::EndOfSection, "ENLIM", 0, 0, {}},
      {"STDX 1.0", DetRecord::Name, "STDX", 0, 0, {{A, "1.0", 1.0}}},
      {"ENLIMITS", DetRecord::Name, "ENLIMITS", 0, 0, {}},
      {"NI58NPXYZ", DetRecord::Name, "NI58NPXY", 0, 0, {}},
      {"AU197G 1.0 2.0", DetRecord::Name, "AU197G", 0, 0, {{A, "1.0", 1.0}, {A, "2.0", 2.0}}},
      // Tokens reaching column 80 end the record.
      {pad("AU197G", 74) + "1.0E+5", DetRecord::Name, "AU197G", 0, 0, {{A, "1.0E+5", 1.0e5}}},
      {pad("AU197G", 78) + "CD", DetRecord::Name, "AU197G", 0, 0, {{CV, "CD"}, {IL, "CD"}}},
      {pad("AU197G CD", 77) + "0.1", DetRecord::Name, "AU197G", 0, 0, {{CV, "CD", 0.1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The padding gives the classifier the full 80 columns that the scanner delivers.
    const DetRecord r = common::classify_detector_record(pad(c.line, 80));
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.name8, pad(c.name8, 8));
    if (c.first == DetRecord::MatMt) {
      EXPECT_EQ(r.mat, c.mat);
      EXPECT_EQ(r.mt, c.mt);
    }
    // Must stop the case on a mismatch, since the loop indexes r.tokens by the expected count.
    ASSERT_EQ(r.tokens.size(), c.tokens.size());
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
      SCOPED_TRACE(i);
      const DetToken& t = r.tokens[i];
      const Tok& e = c.tokens[i];
      EXPECT_EQ(t.kind, e.kind);
      EXPECT_EQ(t.text, pad(e.text, 12));
      if (e.kind == CV) {
        EXPECT_EQ(t.cover, pad(e.text, 2));
        EXPECT_EQ(t.has_value, e.has_value);
      }
      if (e.kind == BN) {
        EXPECT_EQ(t.meant, e.meant);
      }
      // Illegal covers, bad numbers and covers without a value are left out, as their number is
      // not part of what is tested.
      if (e.kind == A || e.kind == DV || e.kind == DN || e.kind == AN || e.has_value) {
        EXPECT_DOUBLE_EQ(t.value, e.value);
        EXPECT_EQ(t.value32, static_cast<float>(e.value));
      }
    }
  }
}

TEST(DetectorRecord, TokenPositionsForTheReadersMessages) {
  const DetRecord r = common::classify_detector_record(pad("AU197G   CDX  1.0E5", 80));
  ASSERT_EQ(r.tokens.size(), 2U);
  // Columns count from 1: the name fills 1 to 6, three blanks follow, and CDX starts in 10.
  EXPECT_EQ(r.tokens[0].icol, 10);
  EXPECT_EQ(r.tokens[0].len, 3);
  EXPECT_EQ(r.tokens[1].icol, 15);
  EXPECT_EQ(r.tokens[1].len, 5);
  // A long token keeps its full length though TOKEN holds 12 characters.
  const DetRecord l = common::classify_detector_record(pad("X 1234567890123456", 80));
  ASSERT_EQ(l.tokens.size(), 1U);
  EXPECT_EQ(l.tokens[0].len, 16);
  EXPECT_EQ(l.tokens[0].text, "123456789012");
}

TEST(DetectorRecord, MatMtIsReadIn32Bits) {
  // 9237.102 is 9237.1015625 as a 32-bit real: AMOD gives 0.1015625, so MT
  // is 102 only after rounding to the nearest integer.
  const DetRecord r = common::classify_detector_record(pad("9237.102", 80));
  EXPECT_EQ(r.x, 9237.102F);
  // The fraction times 1000 is 101.5625, which truncation would turn into 101.
  EXPECT_EQ(r.mt, 102);
  // 1E30 fits a 32-bit real but is far beyond the range of an int, so it must be refused before
  // any conversion to MAT.
  const DetRecord big = common::classify_detector_record(pad("1E30", 80));
  EXPECT_EQ(big.first, DetRecord::BadMatMt);
}

}  // namespace
