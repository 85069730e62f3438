#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR: the file list, the icons' sizes, the programs run,
# the desktop entry and AppStream metainfo pass desktop-file-validate and appstreamcli, and the
# user guide, the copyright file and the changelog are in place and whole.
# Usage: install_tree_test.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/installed_files.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root

DESTDIR=$root cmake --install "$build" --prefix /usr >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }

echo "file list"
diff -u <({ dravo_installed_files; dravo_guide_pictures "$root"; } | sort) \
        <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)

echo "programs"
for program in DravoWheelConfig dravoctl dravo-devsim; do
    [ -x "$root/usr/bin/$program" ] || { echo "$program is not executable"; exit 1; }
done
shown=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/DravoWheelConfig" --version)
[[ $shown == *"$version"* ]] || { echo "--version shows: $shown"; exit 1; }
shown=$("$root/usr/bin/dravoctl" --version)
[[ $shown == "dravoctl $version" ]] || { echo "dravoctl --version shows: $shown"; exit 1; }
# The command line runs without a display and links no widgets.
if readelf -d "$root/usr/bin/dravoctl" | grep -qE 'libQt6(Widgets|Gui)'; then
    echo "dravoctl links Qt Widgets or Gui"; exit 1
fi
grep -qF 'TAG+="uaccess"' "$root/usr/lib/udev/rules.d/70-dravo.rules"

echo "icon sizes"
png_size() {  # width x height from the PNG header
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
for size in $dravo_icon_sizes; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$dravo_app_id.png
    [ "$(png_size "$png")" = "${size}x${size}" ] || { echo "$png is $(png_size "$png")"; exit 1; }
done

echo "validators"
desktop-file-validate "$root/usr/share/applications/$dravo_app_id.desktop"
desktop-file-validate "$root/usr/share/dravo-wheel-config/autostart/$dravo_app_id.desktop"
# The autostart entry starts the program in the tray, and the program takes that option.
grep -qx 'Exec=DravoWheelConfig --minimised' "$root/usr/share/dravo-wheel-config/autostart/$dravo_app_id.desktop"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/DravoWheelConfig" --help | grep -q -- '--minimised'
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$dravo_app_id.metainfo.xml"
appstreamcli validate-tree --no-net --explain "$root"
# The newest release the metainfo lists is this version.
newest=$(grep -m1 '<release ' "$root/usr/share/metainfo/$dravo_app_id.metainfo.xml")
[[ $newest == *"version=\"$version\""* ]] || { echo "the metainfo's newest release is not $version: $newest"; exit 1; }

dravo_check_documents "$root" "$version"
echo "ok"
