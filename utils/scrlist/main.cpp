/*
 * Runs the listing job on a default-constructed io::System and returns its code.
 */
#include "common/io/io.h"
#include "utils/scrlist/scrlist.h"

int main() {
  io::System sys;
  return scrlist::run(sys);
}
