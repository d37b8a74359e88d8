// XSLGEN TEXT XSL: writes the user's cross-section library XSL from its text
// form (see testsupport/xsl_text.h), through the package's library writer.
#include <exception>
#include <iostream>

#include "testsupport/xsl_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: XSLGEN TEXT-FORM LIBRARY.XSL\n";
    return 2;
  }
  try {
    testsupport::build_xsl_file(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "XSLGEN: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
