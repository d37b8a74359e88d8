#!/usr/bin/env bash
# Hardening: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer and run with ctest (build-asan, g++), then every
# fuzz target (build-fuzz, clang and libFuzzer) replayed on the inputs kept
# under fuzz/findings/ and fuzzed for a bounded time from seeds made at run
# time. Fails on any sanitizer report, failing test or fuzzing finding.
#
# Usage: scripts/hardening.sh
#   FUZZ_SECONDS   time each target is fuzzed (default 15)
#   HARDEN_JOBS    parallel jobs for building, testing and fuzzing (default nproc)
#   HARDEN_SKIP    "asan" or "fuzz" to leave that half out
# A new finding is saved as build-fuzz/findings/<target>/crash-* (or timeout-,
# oom-, leak-); bench/FUZZING.md says how to reproduce, reduce and keep it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
secs="${FUZZ_SECONDS:-15}"
jobs="${HARDEN_JOBS:-$(nproc)}"
skip="${HARDEN_SKIP:-}"
asan="$here/build-asan"
fuzz="$here/build-fuzz"
start=$SECONDS

say() { printf '== %s (%ds)\n' "$*" $((SECONDS - start)); }

"$here/scripts/install_packages.sh" g++ cmake ninja-build libgtest-dev libbenchmark-dev gfortran \
  clang libclang-rt-14-dev

# Sanitizer reports end the process with a failure, so that ctest and the
# fuzzers count them.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$skip" != "asan" ]; then
  say "sanitizer build in $asan"
  san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  # -O1 with line tables: quick to build, fast enough to test, stacks that
  # name the lines. Warnings are the business of the normal build
  # (scripts/test.sh): the sanitizers make g++ warn about code it cannot see
  # through.
  cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_BENCH=OFF \
    -DWERROR=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS="$san" \
    -DCMAKE_EXE_LINKER_FLAGS="$san" >/dev/null
  cmake --build "$asan" -j "$jobs"
  say "test suite under the sanitizers"
  (cd "$asan" && ctest --output-on-failure -j "$jobs")
fi

if [ "$skip" != "fuzz" ]; then
  say "fuzz build in $fuzz"
  CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_BENCH=OFF -DWERROR=OFF -DFUZZ=ON >/dev/null
  cmake --build "$fuzz" -j "$jobs" --target fuzz_all

  rm -rf "$fuzz/seeds" "$fuzz/logs"
  mkdir -p "$fuzz/logs" "$fuzz/findings"
  "$here/fuzz/make_seeds.sh" "$fuzz/seeds" "$fuzz" >/dev/null

  targets=()
  for bin in "$fuzz"/fuzz/fuzz_*; do
    name="$(basename "$bin")"
    [ "$name" = fuzz_seedgen ] && continue
    targets+=("$name")
  done

  # The inputs that once broke a target must not break it again.
  say "replaying the kept findings"
  failed=()
  for t in "${targets[@]}"; do
    kept="$here/fuzz/findings/$t"
    [ -d "$kept" ] || continue
    files=()
    while IFS= read -r f; do files+=("$f"); done < <(find "$kept" -type f ! -name '*.md' | sort)
    ((${#files[@]})) || continue
    if ! "$fuzz/fuzz/$t" -timeout=10 -rss_limit_mb=2048 "${files[@]}" >"$fuzz/logs/$t.replay" 2>&1; then
      failed+=("$t (a kept finding: see $fuzz/logs/$t.replay)")
    fi
  done

  say "fuzzing ${#targets[@]} targets for ${secs}s each, $jobs at a time"
  run_one() {
    local t="$1" fuzz="$2" here="$3" secs="$4"
    # Inputs as long as the readers' files of interest are: a record layout
    # and its record, a deck, a tape with a few sections.
    local dict=() len=16384
    case "$t" in
      fuzz_layout_*) dict=(-dict="$here/fuzz/layout.dict") len=4096 ;;
      fuzz_deck_scanner | fuzz_read_free) dict=(-dict="$here/fuzz/deck.dict") len=8192 ;;
      fuzz_tape_unit) dict=(-dict="$here/fuzz/endf.dict") ;;
      fuzz_kelo_master) dict=(-dict="$here/fuzz/endf.dict") len=65536 ;;
      fuzz_xsl_reader | fuzz_fluxad_lookup) len=65536 ;;
    esac
    mkdir -p "$fuzz/corpus/$t" "$fuzz/findings/$t"
    if "$fuzz/fuzz/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="$len" \
      -print_final_stats=1 "${dict[@]}" -artifact_prefix="$fuzz/findings/$t/" \
      "$fuzz/corpus/$t" "$fuzz/seeds/$t" >"$fuzz/logs/$t.log" 2>&1; then
      echo "ok $t $(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$fuzz/logs/$t.log" | grep -oE '[0-9]+$')"
    else
      echo "FAILED $t"
    fi
  }
  export -f run_one
  printf '%s\n' "${targets[@]}" |
    xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$fuzz" "$here" "$secs" | tee "$fuzz/logs/summary"
  while read -r word t _; do
    [ "$word" = FAILED ] && failed+=("$t (see $fuzz/logs/$t.log and $fuzz/findings/$t/)")
  done <"$fuzz/logs/summary"

  if ((${#failed[@]})); then
    say "fuzzing findings"
    for f in "${failed[@]}"; do
      echo "  $f"
      log="$fuzz/logs/${f%% *}.log"
      [ -f "$log" ] && grep -m3 -E 'ERROR|runtime error|broken promise|SUMMARY' "$log" | sed 's/^/    /'
    done
    exit 1
  fi
fi
say "hardening passed"
