#!/usr/bin/env bash
# Times whole FLUXAD runs: the job at the program's limits (25 reactions,
# 60 groups, report to disk) against the same binary on a one-reaction,
# one-group job, in one measurement. Usage: bench/fluxad/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-50}"
cmake --build "$build" --target FLUXAD XSLGEN >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/full" "$work/one"
cp "$root/tests/golden/fluxad/limits/in/JOB.DAT" "$work/full/JOB.DAT"
"$build/example/XSLGEN" "$root/tests/golden/fluxad/limits/lib/JOB.XSL.txt" "$work/full/JOB.XSL"
cp "$here/ONE.DAT" "$work/one/JOB.DAT"
"$build/example/XSLGEN" "$here/ONE.XSL.txt" "$work/one/JOB.XSL"

# Task JOB, report to the disk file without the input log, scratch files
# here, no weight on the normalisation factor, the consistency check on.
answers=$'JOB\nD\nN\n\n0\nY\n'

time_runs() {  # dir -> seconds for $runs runs
  local dir="$1" start end
  cd "$dir"
  start=$(date +%s.%N)
  for ((i = 0; i < runs; i++)); do
    rm -f JOB.OUT JOB.LPT
    printf '%s' "$answers" | "$build/adjust/FLUXAD" >/dev/null || true
  done
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# Interleave the two so that machine load hits both alike; the best round
# of each counts (the least disturbed by other work on the machine).
full=""
one=""
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
for round in 1 2 3 4 5; do
  full=$(min "$full" "$(time_runs "$work/full")")
  one=$(min "$one" "$(time_runs "$work/one")")
done
printf 'FLUXAD 25 reactions x 60 groups: %.2f ms per run\n' "$(echo "1000 * $full / $runs" | bc -l)"
printf 'FLUXAD  1 reaction  x  1 group : %.2f ms per run\n' "$(echo "1000 * $one / $runs" | bc -l)"
printf 'ratio full / trivial: %.2f (goal: under 3)\n' "$(echo "$full / $one" | bc -l)"
test -s "$work/full/JOB.OUT" && grep -q "OUTPUT" "$work/full/JOB.OUT" || { echo "full job did not complete" >&2; exit 1; }
test -s "$work/one/JOB.OUT" && grep -q "OUTPUT" "$work/one/JOB.OUT" || { echo "trivial job did not complete" >&2; exit 1; }
