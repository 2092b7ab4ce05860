#!/usr/bin/env bash
# Installs what is missing, builds Orbisk and starts it. Without a display it
# runs in a virtual X server (or offscreen when none can be had) and says so.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
exe="${OBK_BUILD_DIR:-$here/build}/orbisk"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$exe" "$@"
elif command -v xvfb-run >/dev/null; then
    echo "start: no display found; running in a virtual X server (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$exe" "$@"
else
    echo "start: no display found; running with the offscreen platform"
    QT_QPA_PLATFORM=offscreen exec "$exe" "$@"
fi
