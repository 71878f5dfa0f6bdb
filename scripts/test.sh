#!/usr/bin/env bash
# Builds everything and runs every test: unit tests on the headless back end, then the
# real-window tests under Xvfb, then the check of the Debian package and of the game as it
# installs, then short runs of the fuzz targets (built with clang in build-fuzz/). Then a
# thread sanitizer build (build-tsan/) runs the tests with real threads: the frame clock as a
# thread beside the UI thread, and the real-window programs; an address sanitizer build
# (build-asan/) takes the real program through every dialog and fails on any leak of its own.
# Exits non-zero when anything fails, a sanitizer report included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
# A failure here still lets the sanitizer run report its own; the exit status tells of both.
status=0
(cd build && ctest --output-on-failure --timeout 300 -j2) || status=$?
# The Debian package, and the game as it installs.
scripts/package_check.sh build || status=$?
# The fuzz targets, built with clang and run briefly over their seeds (a few seconds).
scripts/fuzz_smoke.sh || status=$?

# Only the targets those tests need. Any report ends the program with status 66
# (TSAN_OPTIONS in tests/CMakeLists.txt), which fails its test.
if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBDZ_TSAN=ON -DBDZ_BENCH=OFF \
    >/dev/null
fi
cmake --build build-tsan --target threaded_checks
(cd build-tsan && ctest -L 'threaded|e2e' --output-on-failure --timeout 300) || status=$?

# The real program with the address sanitizer through every dialog: a leak of its own (the
# libraries' fixed ones are suppressed, tests/lsan.supp) or any other report fails the run.
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBDZ_SANITIZE=ON -DBDZ_BENCH=OFF \
    >/dev/null
fi
cmake --build build-asan --target leak_checks
(cd build-asan && ctest -L leaks --output-on-failure --timeout 600) || status=$?
exit "$status"
