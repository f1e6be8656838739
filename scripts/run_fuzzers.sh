#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, AddressSanitizer + UBSan) and runs
# every reader's fuzz target for a bounded time, starting from its seed corpus
# in tests/fuzz/corpus/. Inputs the fuzzer finds go to a temporary folder, never
# back into the repository. Exits non-zero when any target reports a crash, a
# sanitizer error, a failed check, a leak or a hang; its reproducer is left in
# build-fuzz/findings/. Usage: scripts/run_fuzzers.sh [seconds per target]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build-fuzz"
seconds="${1:-25}"
per_input_timeout=10
memory_limit_mb=2048
max_input_bytes=8192

# Fuzzing wants speed over full debug information.
fuzz_flags="-O1 -gline-tables-only -DNDEBUG"
cmake -S "$root" -B "$build_dir" -DVELKORA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$fuzz_flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$fuzz_flags" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

# Files are written and read for every input: memory-backed storage is faster.
work="$(mktemp -d -p /dev/shm velkora-fuzz.XXXXXX 2>/dev/null || mktemp -d -t velkora-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
findings="$build_dir/findings"
mkdir -p "$findings"

targets=(harness_input state_chunk program_file theme_file settings_file midi_patch)
passed=0
failed=0
for target in "${targets[@]}"; do
  found="$work/found/$target"
  mkdir -p "$found" "$work/home" "$work/tmp"
  dictionary=()
  if [ "$target" != harness_input ]; then
    dictionary=(-dict="$root/tests/fuzz/xml.dict")
  fi
  log="$findings/$target.log"
  echo "fuzzing $target for ${seconds}s"
  if HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" \
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build_dir/tests/fuzz/${target}_fuzzer" "$found" "$root/tests/fuzz/corpus/$target" \
    "${dictionary[@]}" -max_total_time="$seconds" -timeout="$per_input_timeout" \
    -rss_limit_mb="$memory_limit_mb" -max_len="$max_input_bytes" \
    -artifact_prefix="$findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
    passed=$((passed + 1))
    grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$log" | sed "s/^/  /" || true
  else
    failed=$((failed + 1))
    echo "FINDING in $target (log: $log):"
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" | sed "s/^/  /" || tail -n 20 "$log"
  fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
