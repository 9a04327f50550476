#!/usr/bin/env bash
# Builds the raw-data fuzz harness with clang in its own build directory
# and runs it.  Usage: tools/fuzz/run.sh [seconds (default 60)] [libFuzzer options...]
# New inputs go to <build>/corpus, crashes to <build>/artifacts; the seed
# corpus tools/fuzz/corpus is only read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${CORVANE_FUZZ_BUILD:-$top/build-fuzz}
root_cmake=${CORVANE_ROOT_CMAKE:-$top/.venv/lib/python3.11/site-packages/ROOT/cmake}

mkdir -p "$build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCORVANE_FUZZ=ON -DROOT_DIR="$root_cmake" >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target corvane_fuzz_rawdata

mkdir -p "$build/corpus" "$build/artifacts"
export LD_LIBRARY_PATH="$(dirname "$root_cmake")/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$build/bin/corvane_fuzz_rawdata" -max_total_time="$seconds" -max_len=16384 \
     -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$@" \
     "$build/corpus" "$here/corpus"
