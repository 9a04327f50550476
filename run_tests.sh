#!/usr/bin/env bash
# Installs and builds what is missing (setup.sh), then runs every test in
# parallel.  Extra arguments go to ctest (e.g. -L rindle for one test
# folder's tests, -R Kinecount for the tests whose names match).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$top/setup.sh"
cd "$top"
ctest --test-dir "${BUILD_DIR:-$top/build}" -j "$(nproc)" --output-on-failure --no-tests=error --timeout 600 "$@"
