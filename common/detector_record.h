// The classification of detector records, shared by both deck readers.
//
// Nothing here writes a coded message: each reader keeps its own messages and
// codes and applies the tokens below in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// One token after the first, classified. Tokens come in the order of the
// record, so a reader that applies them in turn gets "a later token of the
// same kind replaces the earlier value" for free.
struct DetToken {
  enum Kind {
    Activity,      // first character a digit, '.' or '+': value
    DetValue,      // '=' then a number: the detector geometry value x
    DetNegValue,   // '@' then a number: value holds -x (the '@' read as a minus sign)
    Anisotropy,    // '%' then a number
    Cover,         // any other token of 1 or 2 characters: cover = its first 2
                   // characters; has_value and value: the number that followed
    IllegalCover,  // a token of 3 or more characters that is none of the above;
                   // a cover symbol at the end of the record (text = the symbol);
                   // a token after a cover symbol that is not a number (skipped)
    BadNumber,     // a token that must be a number by its first character but does
                   // not read as one (1.2X, =0.1Q, the cover value 0.1X);
                   // meant says what it stood for
  };
  Kind kind = Activity;
  Kind meant = Activity;   // BadNumber: Activity, DetValue, DetNegValue, Anisotropy or Cover
  std::string text;        // TOKEN: the token blank-padded or cut to 12 characters
  int icol = 0;            // the token's first column
  int len = 0;             // its full length (it counts even beyond 12)
  double value = 0.0;      // the number, read with F12.0 into 64 bits
  float value32 = 0.0F;    // the same field read into 32 bits
  std::string cover;       // Cover: the symbol, 2 characters
  bool has_value = false;  // Cover: a number followed the symbol
};

struct DetRecord {
  enum First {
    EndOfSection,  // exactly STD, MIX, REL or ENLIM: no tokens classified
    Pseudo,        // begins with '<' or '>'
    MatMt,         // begins with a digit and reads as MAT.MT
    Name,          // anything else (a blank line gives a blank name)
    BadMatMt,      // begins with a digit but its first 8 characters are no number
  };
  First first = Name;
  std::string token;             // TOKEN of the first token (12 characters)
  std::string name8;             // the first 8 characters of the first token
  float x = 0.0F;                // MatMt: the number X read with F8.0 into 32 bits
  int mat = 0, mt = 0;           // MatMt: MAT = X truncated, MT = nint(AMOD(X, 1) x 1000)
  std::vector<DetToken> tokens;  // the further tokens, in order
};

// Classifies a detector record as the scanner returned it (80 columns).
DetRecord classify_detector_record(std::string_view line80);

}  // namespace common
