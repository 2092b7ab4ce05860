#!/usr/bin/env bash
# Installs what is missing, builds Orbisk with its tests and runs them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
start=$(date +%s)
python3 "$here/scripts/check-layers.py"
bash "$here/scripts/build.sh" -DOBK_BUILD_TESTS=ON
built=$(date +%s)

build="${OBK_BUILD_DIR:-$here/build}"
# One test per core: peers (node, python, socat) start slowly when tests outnumber cores.
jobs="${OBK_TEST_JOBS:-$(nproc)}"
cd "$build"
set +e
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j "$jobs"
status=$?
set -e
end=$(date +%s)
echo "test: build $((built - start)) s, tests $((end - built)) s"
exit $status
