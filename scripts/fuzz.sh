#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer in ./build-fuzz and runs them, each for a bounded
# time. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (targets as in fuzz/README.md,
# without "Fuzz"; all by default)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(ParamPck EventsMetadata ComponentMetadata TerrainTile TileSetImport FtpReply LogStreaming DataFlashLog ULog)
fi

OBK_SETUP_FUZZ=1 bash "$here/scripts/setup.sh"
build="${OBK_FUZZ_BUILD_DIR:-$here/build-fuzz}"
CC=clang-14 CXX=clang++-14 OBK_BUILD_DIR="$build" OBK_JOBS="${OBK_JOBS:-$(nproc)}" \
  bash "$here/scripts/build.sh" -DOBK_FUZZ=ON -DOBK_BUILD_TESTS=OFF

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
# Fast unwinding on allocation: the slow one made the first input (which builds a whole vehicle)
# outlast the time-out on a busy machine.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/test/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
cd "$build"
for target in "${targets[@]}"; do
  name="$(echo "$target" | tr '[:upper:]' '[:lower:]')"
  corpus="$build/corpus/$name"
  "$build/fuzz/fuzz_${name}_driver" --write-seeds "$corpus"
  echo "fuzz: $target for $seconds s"
  # Inputs stay within what the targets read whole; a slow input, or one that takes gigabytes, is a
  # finding of its own (the project's driver has the same two bounds).
  if ! "$build/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -max_len=262144 -timeout=60 \
      -rss_limit_mb=2048 -print_final_stats=1; then
    status=1
  fi
done
exit $status
