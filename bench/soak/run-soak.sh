#!/usr/bin/env bash
# The soak figures of the Linux client against the demo server (method and
# figures: docs/performance.md): a million pushes to the board page, the
# server killed and restarted a hundred times, and the page guards' time to
# recovery. Builds the release preset's client and demo server and runs
# bench/soak/soak.py on a private Xvfb; arguments go to it (e.g.
# --pushes 200000 --cycles 20 for a shorter run). The full run takes about
# an hour.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh
command -v python3 > /dev/null || {
  echo "run-soak.sh needs Python 3: scripts/install-deps.sh --bench installs it" >&2
  exit 1
}
cmake --preset release > /dev/null
cmake --build --preset release -j "$(nproc)" --target QZorvane common orvane_icon orvane-demo-server
exec python3 bench/soak/soak.py --build build/release "$@"
