#!/usr/bin/env bash
# Builds a fuzz harness with clang in a build directory of its own (every
# library instrumented for coverage and with the address sanitizer; the
# harnesses add the undefined-behaviour sanitizer, which in the libraries
# breaks the static set-up of ROOT's dictionaries) and runs it.
# Usage: tools/fuzz/run.sh [rawdata|database|chamber (default rawdata)] [seconds (default 60)]
#                          [libFuzzer options...]
# New inputs go to <build>/corpus-<harness>, crashes to <build>/artifacts-<harness>;
# the seed corpus tools/fuzz/corpus (raw data) or tools/fuzz/corpus-<harness>
# is only read.  A long run: tools/fuzz/run.sh chamber 1800 -jobs=1
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
harness=rawdata
case "${1:-}" in rawdata|database|chamber) harness=$1; shift ;; esac
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${CORVANE_FUZZ_BUILD:-$top/build-fuzz}
root_cmake=${CORVANE_ROOT_CMAKE:-$top/.venv/lib/python3.11/site-packages/ROOT/cmake}

mkdir -p "$build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer" \
      -DCORVANE_FUZZ=ON -DROOT_DIR="$root_cmake" >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "${CORVANE_FUZZ_JOBS:-6}" --target "corvane_fuzz_$harness"

seeds=$here/corpus
[ "$harness" = rawdata ] || seeds=$here/corpus-$harness
mkdir -p "$build/corpus-$harness" "$build/artifacts-$harness"
export LD_LIBRARY_PATH="$build/lib:$(dirname "$root_cmake")/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# ROOT's interpreter keeps its allocations to the end of the process
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
exec "$build/bin/corvane_fuzz_$harness" -max_total_time="$seconds" -max_len=16384 \
     -artifact_prefix="$build/artifacts-$harness/" -print_final_stats=1 "$@" \
     "$build/corpus-$harness" "$seeds"
