// LIBCARDS: library entries of taskname.XSL as 80-column card images in
// taskname.XSX, appended to an existing file in front of its end card.
//
// taskname.XSX:
//   title   (A)                      the library description, 80 characters
//   size    (I11)                    NG
//   grid    (1P,7E11.3)              ELIB(1 .. NG+1)
//   per block:
//     identification (2(A8,3X,1P,2E11.3))  NAME, DETSIZ, COVNAM, COVTHC
//     numbers        (1P,E11.3,4I11)       ANISOT, MAT, MT, ITHR, ICOV
//     kinds 0, 1     (1P,7E11.3)           XS(ITHR .. NG); one empty card for none
//     kind 2         identification of the referred reaction, then COVFLAG alone
//     kinds 1, 2     (1P,7E11.3)           one row RELCOV(I, ITHR .. NG) per I
//   end     ("***")
#pragma once

namespace io {
class System;
}

namespace libcards {

// The whole run; returns the process's return code.
int run(const io::System& sys);

}  // namespace libcards
