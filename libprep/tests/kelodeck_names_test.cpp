// Reaction names: element symbols, name parsing, gas suffixes, entry names,
// reaction labels and pseudo-detector energies.
#include <gtest/gtest.h>

#include <string>

#include "libprep/requests.h"

namespace {

using kelo::Name8;

TEST(KelodeckSymbols, TableOrderAndLookup) {
  struct Case {
    const char* sym;
    int z;
  };
  const Case cases[] = {{"H ", 1},  {"HE", 2},  {"B ", 5},  {"FE", 26}, {"CD", 48}, {"TC", 43},
                        {"AU", 79}, {"HG", 80}, {"U ", 92}, {"NP", 93}, {"LR", 103}};
  for (const Case& c : cases) {
    EXPECT_EQ(kelo::ZOFSYMB(c.sym), c.z) << c.sym;
    EXPECT_EQ(kelo::SYMTAB[static_cast<std::size_t>(c.z - 1)].view(), std::string_view(c.sym, 2));
  }
  // Both characters are compared: a one-letter symbol wants its blank.
  EXPECT_EQ(kelo::ZOFSYMB("H"), -1);
  EXPECT_EQ(kelo::ZOFSYMB("HX"), -1);
  EXPECT_EQ(kelo::ZOFSYMB("h "), -1);

  kelo::Cov2 sym;
  std::int32_t iz = 79;
  kelo::ELSYMB(2, sym, iz);
  EXPECT_EQ(sym.view(), "AU");
  iz = 104;
  kelo::ELSYMB(2, sym, iz);
  EXPECT_EQ(sym.view(), "??");
  iz = 0;
  kelo::ELSYMB(2, sym, iz);
  EXPECT_EQ(sym.view(), "??");
  sym.assign("W ");
  kelo::ELSYMB(1, sym, iz);
  EXPECT_EQ(iz, 74);
}

TEST(KelodeckNames, ParseName) {
  struct Case {
    const char* name;
    float za;
    int mt;
    int iperr;
  };
  // ZA and MT start as -7 / -7 so that "unchanged" shows.
  const Case cases[] = {
      {"AU197G", 79197.0f, 102, 0},
      {"U235F", 92235.0f, 18, 0},
      {"NI58NP", 28058.0f, 28, 0},
      {"NI58P", 28058.0f, 103, 0},
      {"AL27A", 13027.0f, 107, 0},
      {"NB93N", 41093.0f, 51, 0},
      {"ZR902", 40090.0f, 16, 0},
      {"LI6T", 3006.0f, 105, 0},
      {"FEG", 26000.0f, 102, 0},
      {"HG", 80000.0f, 1, 0},
      {"CD", 48000.0f, 1, 0},
      {"B", 5000.0f, 1, 0},
      // The dash form: the part up to and with the minus sign.
      {"B10-", 5010.0f, 0, -1},
      {"HE3-", 2003.0f, 0, -1},
      // Letter not in LETTAB.
      {"AU197X", 79197.0f, 0, 1},
      // Symbol not in SYMTAB (JX; QQ alone keeps ZA and MT).
      {"JX197G", 0.0f, 102, 2},
      {"JX197X", 0.0f, 0, 3},
      {"QQ", -7.0f, -7, 3},
      {"XX1-", 0.0f, 0, 1},
      // A mass number that is no number leaves the name unresolved.
      {"AU1X7G", 79000.0f, 102, 1},
  };
  for (const Case& c : cases) {
    float za = -7.0f;
    std::int32_t mt = -7, iperr = -9;
    kelo::PARSENAME(c.name, za, mt, iperr);
    EXPECT_EQ(iperr, c.iperr) << c.name;
    EXPECT_EQ(mt, c.mt) << c.name;
    if (c.iperr <= 0 || c.iperr >= 2) {
      EXPECT_EQ(za, c.za) << c.name;
    }
  }
}

TEST(KelodeckNames, GasSuffixAndLetters) {
  struct Case {
    const char* suffix;
    int mt;
  };
  const Case cases[] = {{"H", 203},  {"D", 204},   {"T", 205},   {"3", 206}, {"E", 207},
                        {"HE", 207}, {"HE3", 206}, {"HEH", 203}, {"X", -1},  {"XY", -1},
                        {"HD", -1},  {"ABT", -1},  {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(kelo::GASMT(c.suffix), c.mt) << c.suffix;

  EXPECT_EQ(kelo::MTOFLET('2'), 16);
  EXPECT_EQ(kelo::MTOFLET('G'), 102);
  EXPECT_EQ(kelo::MTOFLET('X'), -1);
  char c = ' ';
  std::int32_t mt = 105;
  kelo::MTLETTER(2, c, mt);
  EXPECT_EQ(c, 'T');
  mt = 4;
  kelo::MTLETTER(2, c, mt);
  EXPECT_EQ(c, '?');
}

TEST(KelodeckNames, ReactionLabels) {
  struct Case {
    int mt;
    const char* label;
  };
  const Case cases[] = {{1, "TO)"},   {28, "NP)"}, {16, "2N)"},  {51, "N')"},
                        {107, "A) "}, {18, "F) "}, {102, "G) "}, {103, "P) "},
                        {105, "T) "}, {4, "?) "},  {207, "?) "}, {-1, "?) "}};
  for (const Case& c : cases) EXPECT_EQ(kelo::MTLABEL(c.mt), c.label) << c.mt;
}

TEST(KelodeckNames, EntryNameOfMatMt) {
  kelo::RequestList rl;
  EXPECT_EQ(kelo::XSNAME(rl, 125, 1).view(), "0125.001");
  EXPECT_EQ(kelo::XSNAME(rl, 2631, 102).view(), "2631.102");
  EXPECT_EQ(kelo::XSNAME(rl, 2631, 16).view(), "2631.016");

  // Slot 2 holds a number name, slot 3 a pseudo-detector, slot 4 an
  // alphabetic name of the same pair: only the alphabetic one is taken.
  rl.val.MAT[2] = 7925;
  rl.val.MT[2] = 102;
  rl.nam.NAME[2] = Name8::of("7925.102");
  rl.val.MAT[3] = 7925;
  rl.val.MT[3] = 102;
  rl.nam.NAME[3] = Name8::of("<0.5");
  EXPECT_EQ(kelo::XSNAME(rl, 7925, 102).view(), "7925.102");
  rl.val.MAT[4] = 7925;
  rl.val.MT[4] = 102;
  rl.nam.NAME[4] = Name8::of("AU197G");
  EXPECT_EQ(kelo::XSNAME(rl, 7925, 102).view(), "AU197G  ");
  // Another MT of the same material does not match.
  EXPECT_EQ(kelo::XSNAME(rl, 7925, 16).view(), "7925.016");
}

TEST(KelodeckNames, PseudoDetectorEnergy) {
  struct Case {
    const char* name;
    char sign;
    float ev;
  };
  const Case cases[] = {
      {"<0.5", '<', 5.0E5f},
      {">1.0", '>', 1.0E6f},
      {">2.5E-7", '>', 0.25f},
      // Outside the grid: clamped to its ends.
      {"<30.0", '<', 2.0E7f},
      {">1.0E-12", '>', 1.0E-4f},
      {"<0", '<', 1.0E-4f},
      {"<", '<', 1.0E-4f},
  };
  for (const Case& c : cases) {
    char sign = ' ';
    float e = -1.0f;
    ASSERT_TRUE(kelo::PSEUDOEN(Name8::of(c.name), sign, e)) << c.name;
    EXPECT_EQ(sign, c.sign);
    EXPECT_FLOAT_EQ(e, c.ev) << c.name;
  }
  char sign = ' ';
  float e = -1.0f;
  EXPECT_FALSE(kelo::PSEUDOEN(Name8::of("<ABC"), sign, e));
  EXPECT_FLOAT_EQ(e, -1.0f);
}

TEST(KelodeckNames, TwinsCompareAllSevenFields) {
  kelo::RequestList rl;
  for (int i : {1, 2}) {
    rl.nam.NAME[static_cast<std::size_t>(i)] = Name8::of("AU197G");
    rl.nam.COVNAM[static_cast<std::size_t>(i)] = kelo::Cov2::of("CD");
    rl.val.DETSIZ[static_cast<std::size_t>(i)] = {1.0e-4f, 0.0025f};
    rl.val.COVTHC[static_cast<std::size_t>(i)] = {4.6e-3f, 0.1f};
    rl.val.ANISOT[static_cast<std::size_t>(i)] = 100.0f;
  }
  EXPECT_TRUE(kelo::same_ident(rl, 1, 2));
  rl.val.COVTHC[2][1] = 0.1000001f;
  EXPECT_FALSE(kelo::same_ident(rl, 1, 2));
  rl.val.COVTHC[2][1] = 0.1f;
  rl.nam.COVNAM[2] = kelo::Cov2::of("IN");
  EXPECT_FALSE(kelo::same_ident(rl, 1, 2));
}

}  // namespace
