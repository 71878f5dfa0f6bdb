#!/usr/bin/env bash
# Builds everything and runs every test: unit tests on the headless back end, then the
# real-window tests under Xvfb. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build
ctest --output-on-failure --timeout 300 -j2
