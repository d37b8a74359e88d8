#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, then configures and builds.
# Usage: scripts/setup.sh programs|all BUILD_DIR [extra cmake arguments]
#   programs  the six programs and the example tools: a C++ compiler, CMake
#             and Ninja suffice; the build shows only warnings and errors
#   all       everything, tests and benchmarks included (GoogleTest, Google
#             Benchmark, gfortran for the layout engine's comparison test and
#             tmux for the test of KELO's screen in a terminal)
# The number of build jobs is Ninja's default unless CMAKE_BUILD_PARALLEL_LEVEL
# says otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
what="${1:?programs or all}"
build="${2:?build directory}"
shift 2

case "$what" in
  programs)
    "$here/scripts/install_packages.sh" g++ cmake ninja-build
    cmake -S "$here" -B "$build" -G Ninja -DBUILD_TESTING=OFF "$@" >/dev/null
    # Ninja's progress lines left out: what remains is what the compiler and
    # the linker say (Ninja before 1.11 has no --quiet: its lines are cut).
    ninja_help="$(ninja --help 2>&1 || true)"
    if [[ "$ninja_help" == *--quiet* ]]; then
      cmake --build "$build" -- --quiet
    else
      cmake --build "$build" | sed '/^\[[0-9]*\/[0-9]*\] /d'
    fi
    ;;
  all)
    "$here/scripts/install_packages.sh" g++ cmake ninja-build libgtest-dev libbenchmark-dev gfortran \
      tmux
    cmake -S "$here" -B "$build" -G Ninja -DBUILD_TESTING=ON "$@" >/dev/null
    cmake --build "$build"
    ;;
  *)
    echo "usage: $0 programs|all BUILD_DIR [extra cmake arguments]" >&2
    exit 2
    ;;
esac
