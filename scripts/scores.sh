#!/usr/bin/env bash
# Builds the project and starts the score server for trying it: on 127.0.0.1:8080, results in
# the SQLite file build/scores.db. Further options go to the server (see
# `build/bin/bubble-drizzler-scores --help`); Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/bubble-drizzler-scores --listen 127.0.0.1:8080 --database "sqlite:$PWD/build/scores.db" "$@"
