// KELO: prepares the user's cross-section library from an ENDF-6 master library.
#include "common/io/io.h"
#include "libprep/kelo.h"

int main() {
  io::System sys;
  return kelo::run(sys);
}
