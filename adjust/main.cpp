/*
 * Runs the program on one io::System and returns its result as exit status.
 */
#include "adjust/fluxad.h"
#include "common/io/io.h"

int main() {
  io::System sys;
  return fluxad::run(sys);
}
