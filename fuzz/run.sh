#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each one for a
# while (60 s unless a number of seconds is given), starting from the seed
# corpus in fuzz/corpus/. New inputs collect in build-fuzz/corpus/, findings
# (crash-*, timeout-*, oom-*) in build-fuzz/findings/. Fails when a target fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"

clang="$(command -v clang++)" || { echo "no clang++ (scripts/deps.sh fuzz installs it)" >&2; exit 1; }
bash "$root/scripts/build.sh" --dir "$build" -DCMAKE_CXX_COMPILER="$clang" -DQUORVEL_FUZZ=ON fuzz_all

export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
failed=()
for target in fuzz_tinifile fuzz_column_titles fuzz_aliases fuzz_conversions; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds} s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$target" \
      2>"$build/$target.log"; then
    failed+=("$target")
    tail -n 40 "$build/$target.log"
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" || true
done

if ((${#failed[@]})); then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
