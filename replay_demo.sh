#!/usr/bin/env bash
# The main job: installs and builds what is missing, writes a small
# raw-data run with its database and replays it through the analyzer into
# a ROOT file, printing what it wrote.  Output goes to ./out (or $1).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$top/setup.sh" >/dev/null
out="${1:-$top/out}"
"${BUILD_DIR:-$top/build}/bin/toy-replay" --events 1000 --out "$out"
