#!/usr/bin/env bash
# Builds only the score server (and the picture tool its pages need) and starts it for trying
# it: on 127.0.0.1:8080, results in the SQLite file build/scores.db. Further options go to the
# server (see `build/bin/bubble-drizzler-scores --help`); Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target bubble-drizzler-scores
exec build/bin/bubble-drizzler-scores --listen 127.0.0.1:8080 --database "sqlite:$PWD/build/scores.db" "$@"
