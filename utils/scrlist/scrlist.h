// SCRLIST: the listing KELOSCR.LOG of KELO's four scratch files KELO.SC1 to
// KELO.SC4, read by their fixed names in the working directory.
#pragma once

namespace io {
class System;
}

namespace scrlist {

// The whole run: the group-count question, the four listings and the normal
// end; returns the process's return code.
int run(const io::System& sys);

}  // namespace scrlist
