#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build-test}"
"$here/scripts/setup.sh" "$build" -DWERROR=ON
cd "$build"
ctest --output-on-failure -j "$(nproc)"

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and every fuzz target run for a bounded time (build-asan, build-fuzz).
"$here/scripts/hardening.sh"
