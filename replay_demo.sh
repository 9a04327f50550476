#!/usr/bin/env bash
# The main job: installs and builds what is missing, generates a small run of
# the Corvane arm with the event generator (raw-data segment, database and
# truth), replays it through the analyzer with the spectrometer "CV", its
# tree-search chamber "mwdc" and the analytical optics into a ROOT file, and
# prints the reconstruction summary against the truth.
# Usage: replay_demo.sh [output directory (default ./out)] [events (default 2000)]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$top/setup.sh" >/dev/null
exec "$top/tools/replay/replay_main.sh" "$@"
