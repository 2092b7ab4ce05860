#!/usr/bin/env bash
# Installs the Debian packages Orbisk needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain and build speed
  build-essential cmake ninja-build ccache mold pkg-config git python3
  # Qt 6.4
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-declarative-private-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-websockets-dev qt6-positioning-dev
  qt6-multimedia-dev qt6-connectivity-dev qt6-serialport-dev qt6-svg-dev
  qt6-speech-dev qt6-speech-flite-plugin qt6-sensors-dev qt6-scxml-dev
  qt6-charts-dev qt6-quick3d-dev qt6-shadertools-dev qt6-5compat-dev
  qt6-l10n-tools libqt6sql6-sqlite libqt6opengl6-dev libgl-dev libx11-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qtcharts qml6-module-qtpositioning
  qml6-module-qtmultimedia qml6-module-quick3d qml6-module-qtquick-particles qml6-module-qtqml-models qml6-module-qt-labs-settings qml6-module-qtqml-statemachine qml6-module-qttest qml6-module-qtwebsockets qml6-module-qtsensors qml6-module-qttexttospeech qml6-module-qt-labs-folderlistmodel qml6-module-qt-labs-qmlmodels qml6-module-qtcore qml6-module-qtquick-shapes
  qml6-module-qt5compat-graphicaleffects qml6-module-qtqml
  # third-party libraries
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-tools gstreamer1.0-gl
  libsdl2-dev libarchive-dev zlib1g-dev liblzma-dev libzstd-dev libbz2-dev
  libosmium2-dev libexpat1-dev nlohmann-json3-dev libvalijson-dev qtkeychain-qt6-dev
  libexif-dev libshp-dev libgeographiclib-dev libsodium-dev libsqlite3-dev
  # test peers
  xvfb xauth socat openssl libarchive-tools p7zip-full lz4 geographiclib-tools gdal-bin shapelib sqlite3
  gnome-keyring dbus-x11 libsecret-tools zstd xz-utils bzip2 unzip zip librsvg2-bin pulseaudio
  jq libxml2-utils
  x11-utils imagemagick rtklib python3-gps
  # independent EXIF readers and writers for the geotagging tests
  libimage-exiftool-perl exiv2
  dbus-daemon python3-dbus python3-gi
  gir1.2-gst-rtsp-server-1.0 ffmpeg
  # an OpenStreetMap reader and a polygon triangulation of their own, for the 3D viewer's tests
  osmium-tool python3-mapbox-earcut
  # fonts embedded in the program
  fonts-open-sans fonts-nanum
)

# The fuzz build (scripts/fuzz.sh) needs clang and its sanitizer and libFuzzer runtime.
if [ -n "${OBK_SETUP_FUZZ:-}" ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev)
fi

# Node.js may come from elsewhere on the machine; install Debian's only when absent.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${#missing[@]} missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # On a fresh machine its own first install (unattended upgrades, cloud set-up) may hold the
  # package manager's locks for minutes; apt-get then fails at once. Wait for them, bounded.
  # apt's DPkg::Lock::Timeout covers the dpkg lock only, not the lists lock of "update", so
  # both are retried here.
  lock_wait="${OBK_SETUP_LOCK_WAIT:-600}"
  lock_poll="${OBK_SETUP_LOCK_POLL:-5}"
  lock_deadline=0
  lock_said=""
  apt_get() {
    local err rc
    err="$(mktemp)"
    while :; do
      rc=0
      $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$err" || rc=$?
      if [ "$rc" -eq 0 ] || ! grep -q "Could not get lock" "$err"; then
        cat "$err" >&2
        rm -f "$err"
        return "$rc"
      fi
      if [ -z "$lock_said" ]; then
        echo "setup: another install holds the package manager's lock; waiting for it (up to ${lock_wait} s)"
        lock_said=1
        lock_deadline=$((SECONDS + lock_wait))
      elif [ "$SECONDS" -ge "$lock_deadline" ]; then
        cat "$err" >&2
        rm -f "$err"
        echo "setup: gave up after waiting ${lock_wait} s for the package manager's lock" >&2
        return "$rc"
      fi
      sleep "$lock_poll"
    done
  }
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all system packages present"
fi

# Node packages used by the tests as independent protocol peers.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -f "$here/test/peers/package.json" ]; then
  if [ ! -d "$here/test/peers/node_modules" ] || [ "$here/test/peers/package.json" -nt "$here/test/peers/node_modules" ]; then
    echo "setup: installing test peers (npm)"
    (cd "$here/test/peers" && npm install --no-audit --no-fund --loglevel=error && touch node_modules)
  fi
fi

# The icon set the instrument value icons are made from at build time (never kept in the repository).
icons="$here/resources/InstrumentValueIcons/iconset"
if [ ! -d "$icons/node_modules" ] || [ "$icons/package.json" -nt "$icons/node_modules" ]; then
  echo "setup: installing the instrument icon set (npm)"
  (cd "$icons" && npm install --no-audit --no-fund --loglevel=error && touch node_modules)
fi
