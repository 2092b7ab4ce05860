#!/usr/bin/env bash
# Installs what is missing, then configures and builds Orbisk into ./build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"

build="${OBK_BUILD_DIR:-$here/build}"
jobs="${OBK_JOBS:-$(nproc)}"
# No debug information in CI builds: it costs compile and link time.
flags="-O1"
if [ -z "${CI:-}" ]; then flags="-O1 -g1"; fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The same sources built from another clone still hit the cache.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=$flags" "-DCMAKE_C_FLAGS_DEBUG=$flags" \
    "$@"
cmake --build "$build" -j "$jobs"
