/*
 * Runs LIBCARDS on a default-built system and returns its code.
 */
#include "common/io/io.h"
#include "utils/libcards/libcards.h"

int main() {
  io::System sys;
  return libcards::run(sys);
}
