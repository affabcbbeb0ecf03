#!/usr/bin/env bash
# Installs what is missing, builds Mosaro (normal, sanitizer and fuzzing builds) and runs
# every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
mosaro_install_missing "${MOSARO_BUILD_PACKAGES[@]}" "${MOSARO_TEST_PACKAGES[@]}" \
  "${MOSARO_PACKAGE_PACKAGES[@]}"

jobs=$(nproc)

# The program and the benchmarks, as run.sh builds them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSARO_BUILD_TESTS=OFF
cmake --build build -j "$jobs"

# The Debian package from that build, checked as a distribution would check it.
scripts/package.sh build
scripts/check-package.sh build/mosaro_*_amd64.deb

# Every test runs under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOSARO_SANITIZE=ON \
  -DMOSARO_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The job, the engine and the window's job runner under ThreadSanitizer: the job's worker
# threads share the spool, the document's table is filled from results they hand over, and the
# runner hands the job's reports to the window's thread. Of the window only the runner's test is
# built here (offscreen, no widgets).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSARO_TSAN=ON \
  -DMOSARO_BUILD_BENCH=OFF -DMOSARO_BUILD_GUI=ON
cmake --build build-tsan -j "$jobs" --target mosaro_job_tests pdf_tests image_tests \
  ConversionRunnerTest
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -E '_NOT_BUILT'

# Coverage-guided fuzzing for a bounded time, also under the sanitizers.
if [ -f tests/fuzz/CMakeLists.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMOSARO_FUZZ=ON
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
fi
echo "All tests passed."
