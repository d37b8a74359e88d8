#!/usr/bin/env bash
# Builds the six programs and the example tools (no tests) and runs the
# example job in example-run/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh" programs "$build"
run="$here/example-run"
rm -rf "$run"
mkdir -p "$run"
"$here/example/run.sh" "$build" "$run"
