#!/usr/bin/env bash
# Every file the game and its tools read goes through the one safe reader
# (platform::ReadWholeFile in platform/common/files.cpp), which refuses a pipe or a device
# without waiting on it and holds every read to a cap. This check fails when a stream or C
# library open of a file turns up anywhere else in their sources. Tests, benchmarks and the
# score server (a program of its own) are not the game and may read files as they like.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
pattern='std::(basic_)?ifstream|std::(basic_)?fstream|\b(fopen|fopen64|freopen|fdopen)\s*\('
found=$(grep -rnE "$pattern" --include='*.cpp' --include='*.h' \
  app base controls dialogs engine game graphics persistence platform screen sound tools |
  grep -v '^platform/common/files\.cpp:' || true)
if [ -n "$found" ]; then
  echo "file reads outside the safe reader (use platform::ReadWholeFile):"
  echo "$found"
  exit 1
fi
echo "file reads: all through the safe reader"
