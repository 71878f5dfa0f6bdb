#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a fixed, short number of
# runs over its seed corpus (tests/fuzz/corpus/<target>/), so that a target that no longer
# builds, or that a change makes crash on its seeds or near them, fails the test command.
# New inputs go to a scratch folder, never into the seeds. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${BDZ_FUZZ_RUNS:-1000}"
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBDZ_FUZZ=ON -DBDZ_TESTS=OFF -DBDZ_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzz_targets
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for corpus in tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  target="build-fuzz/fuzz/$name"
  if [ ! -x "$target" ]; then
    echo "fuzz $name: FAIL (no target built for this corpus)"
    status=1
    continue
  fi
  mkdir -p "$scratch/$name"
  start=$(date +%s%N)
  if "$target" -runs="$runs" -seed=1 -artifact_prefix="$scratch/$name-" "$scratch/$name" "$corpus" \
      >"$scratch/$name.log" 2>&1; then
    ms=$((($(date +%s%N) - start) / 1000000))
    echo "fuzz $name: ok ($runs runs over $(find "$corpus" -type f | wc -l) seeds, $ms ms)"
  else
    echo "fuzz $name: FAIL"
    tail -n 40 "$scratch/$name.log"
    status=1
  fi
done
exit "$status"
