#!/usr/bin/env bash
# Installs dependencies, builds everything and runs the whole test suite twice:
# once in the normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer;
# then runs the processor's thread tests under ThreadSanitizer and fuzzes the readers for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install_dependencies.sh

# The editor's tests need an X server: every CTest run gets its own Xvfb. It
# must not reset when its last client leaves: test processes come and go in
# parallel, and one that connects during a reset finds none of the window
# manager's atoms that JUCE's windows rely on.
XVFB=(xvfb-run -a -s "-screen 0 2560x1600x24 -nolisten tcp -noreset")

bash scripts/build.sh build
(cd build && "${XVFB[@]}" ctest --output-on-failure -j2 --timeout 600)

bash scripts/build.sh build-sanitize -DVELKORA_SANITIZE=ON -DVELKORA_BUILD_BENCHMARKS=OFF
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "${XVFB[@]}" ctest --output-on-failure -j2 --timeout 900)

# Host automation against message-thread ramps and morphs under ThreadSanitizer:
# only the processor's tests are built in this tree, and only the thread tests run.
bash scripts/build.sh build-tsan -DVELKORA_TSAN=ON -DVELKORA_BUILD_BENCHMARKS=OFF --target processor_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/processor/processor_tests \
  --gtest_filter='ThreadSafetyTest.*'

# Coverage-guided fuzzing of the readers, bounded in time (about 10 minutes with the build).
bash scripts/run_fuzzers.sh
