#!/usr/bin/env bash
# Runs the example job: builds EXAMPLE.XSL from its text form with XSLGEN and
# runs FLUXAD on EXAMPLE.DAT in RUN_DIR, answering its dialog from a script.
# Usage: example/run.sh BUILD_DIR RUN_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR RUN_DIR" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
run="$(cd "$2" && pwd)"
xslgen="$build/example/XSLGEN"
fluxad="$build/adjust/FLUXAD"
for tool in "$xslgen" "$fluxad"; do
  if [ ! -x "$tool" ]; then
    echo "missing $tool: build the targets XSLGEN and FLUXAD in $build first" >&2
    exit 2
  fi
done

cp "$here/EXAMPLE.DAT" "$run/"
"$xslgen" "$here/EXAMPLE.XSL.txt" "$run/EXAMPLE.XSL"
rm -f "$run/EXAMPLE.OUT" "$run/EXAMPLE.LPT"

# Task name, report to the disk file EXAMPLE.LPT with the input log, scratch
# files in the run directory, full weight of the normalisation factor, the
# rigorous consistency check.
cd "$run"
set +e
printf 'EXAMPLE\nD\nY\n\n1\nY\n' | "$fluxad"
rc=$?
set -e
echo
echo "FLUXAD ended with return code $rc."
echo "Report:      $run/EXAMPLE.LPT"
echo "Result file: $run/EXAMPLE.OUT"
# Return codes 0 and 1 are complete runs (1: a chi-square warning).
[ "$rc" -le 1 ]
