/*
 * Hands a default io::System to resptab::run and returns its code.
 */
#include "common/io/io.h"
#include "utils/resptab/resptab.h"

int main() {
  io::System sys;
  return resptab::run(sys);
}
