// The two shared data areas of the library preparation program: the fine
// 640-group SAND II structure with its work vectors (SANDDATA) and the user's
// group structure with the results of the last collapse (USERGRP).
//
// Both are plain structs owned by the main routine and passed by reference to
// the steps that use them. Storage is 0-based: the value that the record
// layouts and algorithms call EB(J), fine group J = 1 .. 640, is EB[J - 1];
// the same for every vector below (EGRP(K) is EGRP[K - 1], SIGU(K) is
// SIGU[K - 1] ...). Routines take and return 1-based group numbers (J, K,
// JFIRST, ITHR, IRES) so that they read like the record layouts.
//
// The numerical kit that works on these areas (SANDGRID, WSPGROUP, GRPFLUX,
// COLLAPSE, GRIDHUNT) is declared in libprep/group_collapse.h; the response
// limits (RESPLIM, PRLIMIT) and the fine-group cross sections of a request
// (DETXS, READXS3, STEPRESP, PRSAND, PRCOVHDR) in libprep/detxs.h; the
// KELO.SC1 records and FINDDONE in libprep/sc1_cache.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/sand_grid.h"
#include "libprep/kelodims.h"
#include "libprep/matrix.h"

namespace kelo {

// Sizes of the SAND II structure, fixed by the structure itself (not tunable
// limits): 641 boundaries, 640 groups. The user's groups are limited by
// kMaxGroups of libprep/kelodims.h.
inline constexpr int kSandPoints = common::kSandIIPoints;
using common::kSandGroups;

// SANDDATA: the 640-group data, all 32-bit.
struct SANDDATA {
  // SAND II boundaries in eV, ascending; fine group J spans EB(J) to EB(J+1).
  // Built once per job by SANDGRID.
  std::array<float, kSandPoints> EB{};
  // Weighting spectrum: per MeV as read (deck, taskname.WSP, typed file),
  // group fluxes after WSPGROUP (the per-MeV conversion); taskname.BUO values
  // are group fluxes as read.
  std::array<float, kSandGroups> WSP{};
  // Weighted cross section (response) of the request in work:
  // WSP(J) x cross section. Filled by COLLAPSE (from the cache) or RESPLIM;
  // DETXS also uses it for the self-shielded values of level 2.
  std::array<float, kSandGroups> SIGF{};
  // The fine-group cross section or factor being made by DETXS. XSF(J) stands
  // for group J; XSF(641) (20 MeV) is read from the master library but
  // belongs to no group.
  std::array<float, kSandPoints> XSF{};
  // First group held in XSF: groups below it count as 0 and are neither
  // stored in KELO.SC1 nor printed; 641 or more means no group at all.
  std::int32_t JFIRST = 1;
};

// USERGRP: the user's group data.
struct USERGRP {
  // Number of user groups, 1 .. 100.
  std::int32_t NG = 0;
  // Relative group covariance matrix of the entry being built, GCOV(I,J),
  // whatever NG.
  Matrix1<kMaxGroups> GCOV;
  // The NG + 1 user boundaries: in MeV as the deck gives them, in eV after
  // the main program has multiplied them by 1.0E6. Group K spans EGRP(K) to
  // EGRP(K+1).
  std::array<float, kMaxGroups + 1> EGRP{};
  // Group responses of the last collapse (64-bit):
  // RSUM(K) = sum over fine groups of overlap fraction x SIGF.
  std::array<double, kMaxGroups> RSUM{};
  // Group cross sections of the last collapse in barn (RSUM(K) / PHIU(K)).
  std::array<float, kMaxGroups> SIGU{};
  // Group fluxes of the weighting spectrum (64-bit), K = 1 .. NG; made once
  // per job by GRPFLUX.
  std::array<double, kMaxGroups + 1> PHIU{};
};

// GRIDHUNT keeps the lower index of the last interval it found, so that a
// search close to the previous one is short; one per job, 1 at the start.
struct GridHuntState {
  std::int32_t jl = 1;
};

}  // namespace kelo
