#!/usr/bin/env bash
# Configures and builds. Incremental: a second run only rebuilds what changed.
#
#   scripts/build.sh [--dir DIR] [-DNAME=VALUE ...] [-jN] [TARGET ...]
#
# DIR is build/ unless given (relative to the checkout). Each -D entry is a
# configure option of the build: cmake runs again whenever an entry differs
# from the value the build's cache holds (or the folder has no cache yet), so
# a switch such as -DQUORVEL_BENCH=ON takes effect on the next run. Entries
# not given keep whatever value the cache has, including those set by hand
# (-DCMAKE_CXX_COMPILER_LAUNCHER=ccache). Without TARGET everything is built;
# -jN sets the parallel jobs (default: CMAKE_BUILD_PARALLEL_LEVEL, else nproc).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { sed -n '4p' "${BASH_SOURCE[0]}" | sed 's/^#  */usage: /' >&2; exit 2; }

build="$root/build"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
options=()
targets=()
while (($#)); do
  case "$1" in
    --dir) [ $# -ge 2 ] || usage; build="$2"; shift 2 ;;
    -D) [ $# -ge 2 ] || usage; options+=("-D$2"); shift 2 ;;
    -D?*=*) options+=("$1"); shift ;;
    -j) [ $# -ge 2 ] || usage; jobs="$2"; shift 2 ;;
    -j[0-9]*) jobs="${1#-j}"; shift ;;
    -*) usage ;;
    *) targets+=("$1"); shift ;;
  esac
done
[[ $build == /* ]] || build="$root/$build"

# The cache's value of NAME ("NAME:TYPE=VALUE" lines), or nothing.
cached() {
  sed -n "s/^$1\(:[^=]*\)\{0,1\}=//p" "$build/CMakeCache.txt" | head -n 1
}
# Whether the folder was never configured to the end, or its cache lacks an
# entry or holds another value for it.
differs() {
  [ -f "$build/CMakeCache.txt" ] && [ -f "$build/CMakeFiles/TargetDirectories.txt" ] || return 0
  local option entry name value
  for option in "${options[@]}"; do
    entry="${option#-D}"
    name="${entry%%=*}"
    value="${entry#*=}"
    name="${name%%:*}" # -DNAME:TYPE=VALUE
    grep -q "^$name[:=]" "$build/CMakeCache.txt" || return 0
    [ "$(cached "$name")" = "$value" ] || return 0
  done
  return 1
}

if [ ! -f "$build/CMakeCache.txt" ] && [[ " ${options[*]} " != *" -DCMAKE_BUILD_TYPE"[:=]* ]]; then
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}")
fi
if differs; then
  echo "build.sh: configuring $build${options[*]:+ with ${options[*]}}" >&2
  cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
fi
cmake --build "$build" -j"$jobs" ${targets[@]:+--target "${targets[@]}"}
