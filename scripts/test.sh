#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then the
# same suite under the sanitizers and the bounded fuzzing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build-test}"
"$here/scripts/setup.sh" all "$build" -DWERROR=ON
cd "$build"
ctest --output-on-failure -j "$(nproc)" | tee "$build/ctest.log"

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and every fuzz target run for a bounded time (build-asan, build-fuzz).
"$here/scripts/hardening.sh"

# The count of the main run, last, so that it closes the output.
total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$build/ctest.log" | tail -1)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of [0-9]*$/\1/p' "$build/ctest.log" | tail -1)
skipped=$(grep -c '(Skipped)$' "$build/ctest.log" || true)
echo "tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
