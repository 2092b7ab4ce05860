#!/usr/bin/env bash
# Lays out a managed installation of the built program, the only kind that installs updates:
#   <folder>/install.json          package id, version, channel, executable path inside a version
#   <folder>/versions/<version>/   the installed tree (bin/orbisk, lib/libobkcore.so)
#   <folder>/current               link to versions/<version>
# Into an existing installation it adds the built version beside the others and switches to it.
set -euo pipefail

usage() {
    echo "usage: $0 [--build <build folder>] [--channel linux-stable|linux-dev] <installation folder>" >&2
    exit 2
}

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
channel=""
folder=""
while (($#)); do
    case "$1" in
    --build) build="${2:?}"; shift 2 ;;
    --channel) channel="${2:?}"; shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) [ -z "$folder" ] || usage; folder="$1"; shift ;;
    esac
done
[ -n "$folder" ] || usage
case "$channel" in
"" | linux-stable | linux-dev) ;;
*) echo "install: the channel is linux-stable or linux-dev, not $channel" >&2; exit 2 ;;
esac

program="$build/orbisk"
[ -x "$program" ] || { echo "install: no built program at $program (build it first)" >&2; exit 1; }
# The version the program reports is the one its folder is named after.
version="$(QT_QPA_PLATFORM=offscreen "$program" --version | awk 'NF { v = $NF } END { sub(/^v/, "", v); print v }')"
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]*)?$ ]]; then
    echo "install: $program reports no usable version ($version)" >&2
    exit 1
fi

mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
package_id="orbisk"
if [ -e "$folder/install.json" ]; then
    # An installation already: keep its package id and, unless asked otherwise, its channel.
    manifest="$(python3 -c 'import json, sys
m = json.load(open(sys.argv[1]))
print(m["packageId"], m["channel"])' "$folder/install.json")" || { echo "install: cannot read $folder/install.json" >&2; exit 1; }
    read -r package_id old_channel <<<"$manifest"
    [[ "$package_id" =~ ^[0-9A-Za-z._-]+$ && "$old_channel" =~ ^linux-(stable|dev)$ ]] ||
        { echo "install: $folder/install.json names no package id or channel of this program" >&2; exit 1; }
    channel="${channel:-$old_channel}"
    [ ! -e "$folder/versions/$version" ] || { echo "install: $version is installed already in $folder" >&2; exit 1; }
elif [ -n "$(ls -A "$folder")" ]; then
    echo "install: $folder is neither empty nor an installation" >&2
    exit 1
fi
channel="${channel:-linux-stable}"

# Installed beside the others under a name no version has, then renamed into place.
mkdir -p "$folder/versions"
staging="$(mktemp -d "$folder/versions/.staging-XXXXXX")"
trap 'rm -rf "$staging"' EXIT
# The source folder's install script, not `cmake --install "$build"`: only the top folder's script
# writes install_manifest.txt into the build folder, which installs running at once would share.
cmake "-DCMAKE_INSTALL_PREFIX=$staging" -P "$build/src/cmake_install.cmake" >/dev/null
chmod 755 "$staging"
mv -T "$staging" "$folder/versions/$version"
trap - EXIT

# The manifest, then the link, each replaced in one step.
printf '{\n    "packageId": "%s",\n    "version": "%s",\n    "channel": "%s",\n    "executable": "bin/orbisk"\n}\n' \
    "$package_id" "$version" "$channel" >"$folder/install.json.new"
mv -f "$folder/install.json.new" "$folder/install.json"
ln -sfn "versions/$version" "$folder/current.new"
mv -T "$folder/current.new" "$folder/current"

echo "Installed $package_id $version ($channel) in $folder; start it as $folder/current/bin/orbisk"
