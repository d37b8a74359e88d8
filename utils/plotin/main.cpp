/*
 * Runs the whole job on one io::System, its result becoming the exit code.
 */
#include "common/io/io.h"
#include "utils/plotin/plotin.h"

int main() {
  io::System sys;
  return plotin::run(sys);
}
