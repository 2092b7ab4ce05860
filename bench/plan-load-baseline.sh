#!/usr/bin/env bash
# Builds bench_PlanLoad against an earlier revision (the plan code as it was there, this
# benchmark's source as it is here) and runs this build's bench_PlanLoad beside it:
#   bash bench/plan-load-baseline.sh <revision> [items ...]
# The earlier tree and its build live in a temporary folder kept for the next run
# (OBK_BASELINE_DIR, default /tmp/obk-planload-<revision>), beside a link to the data folder
# that the build reads from ../shared.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rev="${1:?revision to compare with}"
shift
sha="$(git -C "$here" rev-parse --short "$rev")"
base="${OBK_BASELINE_DIR:-/tmp/obk-planload-$sha}"
tree="$base/tree"
if [ ! -f "$tree/CMakeLists.txt" ]; then
    mkdir -p "$tree"
    ln -sfn "$(cd "$here/../shared" && pwd)" "$base/shared"
    git -C "$here" archive "$sha" | tar -x -C "$tree"
fi
cp "$here/bench/PlanLoadBench.cc" "$tree/bench/"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$tree"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# The same flags as scripts/build.sh, so that both builds are compared alike.
cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DOBK_BUILD_BENCH=ON >/dev/null
cmake --build "$tree/build" -j "${OBK_JOBS:-4}" --target bench_PlanLoad >/dev/null
cmake --build "$here/build" -j "${OBK_JOBS:-4}" --target bench_PlanLoad >/dev/null
echo "baseline: $sha"
"$here/build/bench/bench_PlanLoad" --baseline "$tree/build/bench/bench_PlanLoad" "$@"
