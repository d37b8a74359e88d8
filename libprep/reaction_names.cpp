// Reaction names: element symbols, reaction letters, gas-production suffixes,
// entry names of MAT.MT numbers and the reaction labels of the print-outs.
#include <cmath>
#include <string>

#include "common/layout/layout.h"
#include "common/text.h"
#include "libprep/requests.h"

namespace kelo {

namespace {

constexpr const char* kSymbols103[kSymbols] = {
    "H ", "HE", "LI", "BE", "B ", "C ", "N ", "O ", "F ", "NE", "NA", "MG", "AL", "SI", "P ",
    "S ", "CL", "AR", "K ", "CA", "SC", "TI", "V ", "CR", "MN", "FE", "CO", "NI", "CU", "ZN",
    "GA", "GE", "AS", "SE", "BR", "KR", "RB", "SR", "Y ", "ZR", "NB", "MO", "TC", "RU", "RH",
    "PD", "AG", "CD", "IN", "SN", "SB", "TE", "I ", "XE", "CS", "BA", "LA", "CE", "PR", "ND",
    "PM", "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM", "YB", "LU", "HF", "TA", "W ", "RE",
    "OS", "IR", "PT", "AU", "HG", "TL", "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH",
    "PA", "U ", "NP", "PU", "AM", "CM", "BK", "CF", "ES", "FM", "MD", "NO", "LR"};

std::array<Cov2, kSymbols> make_symtab() {
  std::array<Cov2, kSymbols> t{};
  for (int i = 0; i < kSymbols; ++i) t[static_cast<std::size_t>(i)].assign(kSymbols103[i]);
  return t;
}

// LETTAB: the reaction letter ending a name and its MT.
struct Letter {
  char c;
  std::int32_t mt;
};
constexpr Letter kLettab[] = {{'2', 16}, {'A', 107}, {'F', 18}, {'G', 102},
                              {'N', 51}, {'P', 103}, {'T', 105}};

// GASTAB: the last letter of a gas-production suffix and its MT.
constexpr Letter kGastab[] = {{'H', 203}, {'D', 204}, {'T', 205}, {'3', 206}, {'E', 207}};

std::int32_t gas_letter(char c) {
  for (const Letter& g : kGastab)
    if (g.c == c) return g.mt;
  return -1;
}

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

const std::array<Cov2, kSymbols> SYMTAB = make_symtab();

std::int32_t ZOFSYMB(std::string_view sym) {
  // Exact comparison of both characters: a one-letter symbol must be
  // followed by a blank, so "H" alone (one character) is no symbol.
  if (sym.size() < 2) return -1;
  for (int i = 0; i < kSymbols; ++i) {
    const Cov2& s = SYMTAB[static_cast<std::size_t>(i)];
    if (s[0] == sym[0] && s[1] == sym[1]) return i + 1;
  }
  return -1;
}

void ELSYMB(std::int32_t MODE, Cov2& SYM, std::int32_t& IZ) {
  if (MODE == 1) {
    IZ = ZOFSYMB(SYM.view());
    return;
  }
  if (IZ >= 1 && IZ <= kSymbols)
    SYM = SYMTAB[static_cast<std::size_t>(IZ - 1)];
  else
    SYM.assign("??");
}

void MTLETTER(std::int32_t MODE, char& C, std::int32_t& MT) {
  if (MODE == 1) {
    MT = -1;
    for (const Letter& l : kLettab)
      if (l.c == C) {
        MT = l.mt;
        break;
      }
    return;
  }
  C = '?';
  for (const Letter& l : kLettab)
    if (l.mt == MT) {
      C = l.c;
      break;
    }
}

std::int32_t MTOFLET(char C) {
  std::int32_t mt = -1;
  MTLETTER(1, C, mt);
  return mt;
}

std::int32_t GASMT(std::string_view SUFFIX) {
  const int l = common::LENTRIM(SUFFIX);
  if (l == 1) return gas_letter(SUFFIX[0]);
  if (l == 2) return SUFFIX.substr(0, 2) == "HE" ? 207 : -1;
  if (l >= 3 && SUFFIX.substr(0, 2) == "HE")
    return gas_letter(SUFFIX[static_cast<std::size_t>(l - 1)]);
  return -1;
}

void PARSENAME(std::string_view NAME, float& ZA, std::int32_t& MT, std::int32_t& IPERR) {
  std::string w = common::pad(NAME, kNameLen);
  const int l = common::LENTRIM(w);
  if (l == 0) {  // nothing to parse: treated as an unknown symbol alone
    IPERR = 3;
    return;
  }
  const int ls = is_upper_letter(w[1]) ? 2 : 1;
  const char sym[2] = {w[0], ls == 2 ? w[1] : ' '};
  const std::int32_t z = ZOFSYMB(std::string_view(sym, 2));

  if (l == ls) {  // the symbol alone: a natural element
    if (z > 0) {
      ZA = 1000.0f * static_cast<float>(z);
      MT = 1;
      IPERR = 0;
    } else {
      IPERR = 3;
    }
    return;
  }

  const char c = w[static_cast<std::size_t>(l - 1)];
  const bool dash = c == '-';
  int lmass = l - 1;  // columns 1 .. lmass hold the mass number (after blanking)
  bool letter_known = true;
  std::int32_t mt = 0;
  if (dash) {
    mt = 0;
  } else {
    mt = MTOFLET(c);
    if (mt == 103 && l >= 2 && w[static_cast<std::size_t>(l - 2)] == 'N') {
      mt = 28;
      lmass = l - 2;
    }
    if (mt < 0) {
      letter_known = false;
      mt = 0;
    }
  }

  int e = 0;
  if (z < 0) e += 2;
  if (!letter_known) e += 1;

  std::int32_t a = 0;
  bool mass_ok = true;
  if (e <= 1) {
    // Symbol columns blanked, the mass number read with (Ilmass): blanks
    // ignored, so an empty mass number reads as 0. Only digits may stand
    // there; anything else leaves the name unresolved.
    for (int i = 0; i < ls; ++i) w[static_cast<std::size_t>(i)] = ' ';
    for (int i = 0; i < lmass; ++i) {
      const char d = w[static_cast<std::size_t>(i)];
      if (d == ' ') continue;
      if (d < '0' || d > '9') {
        mass_ok = false;
        a = 0;
        break;
      }
      a = a * 10 + (d - '0');
    }
  }

  MT = mt;
  if (e >= 2) {
    ZA = 0.0f;
  } else {
    ZA = 1000.0f * static_cast<float>(z) + static_cast<float>(a);
  }
  IPERR = dash ? e - 1 : e;
  if (!mass_ok && IPERR <= 0) IPERR = 1;
}

Name8 XSNAME(const RequestList& rl, std::int32_t MAT, std::int32_t MT) {
  for (int i = 1; i <= kMaxReq; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (rl.val.MAT[k] == MAT && rl.val.MT[k] == MT &&
        static_cast<unsigned char>(rl.nam.NAME[k][0]) > 64)
      return rl.nam.NAME[k];
  }
  std::string s = layout::format1("(I4,\".\",I3)", MAT, MT);
  for (char& ch : s)
    if (ch == ' ') ch = '0';
  return Name8::of(s);
}

std::string MTLABEL(std::int32_t MT) {
  if (MT == 1) return "TO)";
  if (MT == 28) return "NP)";
  char c = ' ';
  std::int32_t mt = MT;
  MTLETTER(2, c, mt);
  std::string label = " ) ";
  label[0] = c;
  if (label == "2) ") return "2N)";
  if (label == "N) ") return "N')";
  return label;
}

bool PSEUDOEN(const Name8& NAME, char& sign, float& e_ev) {
  sign = NAME[0];
  double e = 0.0;
  if (!layout::read_real_field(NAME.view().substr(1, 7), 0, layout::Blanks::Null, e)) return false;
  float ev = static_cast<float>(e) * 1.0E6f;
  // Outside the SAND II grid the step would fall outside every group: take
  // the grid's end instead, so that the response is all (or nothing) below.
  if (!(ev >= kGridLowEv)) ev = kGridLowEv;
  if (ev > kGridHighEv) ev = kGridHighEv;
  e_ev = ev;
  return true;
}

common::xsl::ReactionId reaction(const RequestList& rl, int i) {
  const auto k = static_cast<std::size_t>(i);
  common::xsl::ReactionId r;
  r.name = rl.nam.NAME[k].str();
  r.detsiz = rl.val.DETSIZ[k];
  r.covnam = rl.nam.COVNAM[k].str();
  r.covthc = rl.val.COVTHC[k];
  return r;
}

ReqIdent ident(const RequestList& rl, int i) {
  ReqIdent id;
  static_cast<common::xsl::ReactionId&>(id) = reaction(rl, i);
  id.ANISOT = rl.val.ANISOT[static_cast<std::size_t>(i)];
  return id;
}

bool same_ident(const RequestList& rl, int i, int j) { return ident(rl, i) == ident(rl, j); }

}  // namespace kelo
