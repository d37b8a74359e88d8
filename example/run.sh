#!/usr/bin/env bash
# Runs the example job in RUN_DIR: MAKEMASTER writes the example master
# library EXMASTER.DAT, KELO prepares the library EXAMPLE.XSL from it for the
# deck EXAMPLE.DAT, and FLUXAD adjusts the spectrum; both programs' dialogs
# are answered from a script; RESPTAB and PLOTIN then work on the results.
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
makemaster="$build/example/MAKEMASTER"
kelo="$build/libprep/KELO"
fluxad="$build/adjust/FLUXAD"
for tool in "$makemaster" "$kelo" "$fluxad" "$build/utils/resptab/RESPTAB" "$build/utils/plotin/PLOTIN"; do
  if [ ! -x "$tool" ]; then
    echo "missing $tool: build the targets MAKEMASTER, KELO, FLUXAD, RESPTAB and PLOTIN in $build first" >&2
    exit 2
  fi
done

cp "$here/EXAMPLE.DAT" "$run/"
rm -f "$run/EXAMPLE.XSL" "$run/EXAMPLE.PRN" "$run/EXAMPLE.OUT" "$run/EXAMPLE.LPT"
cd "$run"
"$makemaster" EXMASTER.DAT

# KELO: master library EXMASTER, task EXAMPLE, listing to the disk file
# EXAMPLE.PRN, no debugging output, scratch files here.
set +e
printf 'EXMASTER\nEXAMPLE\nD\nN\n\n' | "$kelo"
rc=$?
set -e
echo
echo "KELO ended with return code $rc."
echo "Listing:     $run/EXAMPLE.PRN"
echo "Library:     $run/EXAMPLE.XSL"
echo
# Return codes up to 3 leave a complete library (3: a reaction without
# covariance data got its plain entry).
[ "$rc" -le 3 ]

# Task name, report to the disk file EXAMPLE.LPT with the input log, scratch
# files in the run directory, full weight of the normalisation factor, the
# rigorous consistency check.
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

# The responses of the library entries in the three spectra (to the disk
# file EXAMPLE.RSP), and the spectra and cross sections as ENDF-6 formatted
# plotting input EXAMPLE.NDF (with the example's table MATZA.DAT).
resptab="$build/utils/resptab/RESPTAB"
plotin="$build/utils/plotin/PLOTIN"
cp "$here/MATZA.DAT" "$run/"
rm -f "$run/EXAMPLE.RSP" "$run/EXAMPLE.NDF"
printf 'EXAMPLE\nD\n' | "$resptab"
echo
printf 'EXAMPLE\n' | "$plotin"
echo
echo "Responses:     $run/EXAMPLE.RSP"
echo "Plotting file: $run/EXAMPLE.NDF"
