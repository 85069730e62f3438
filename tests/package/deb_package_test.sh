#!/usr/bin/env bash
# `cpack -G DEB` into a temporary folder: the package's control fields, its dependencies cover
# every shared library the programs link, its file list and documents, lintian finds no error,
# and its maintainer scripts never fail.
# Nothing is installed on this system: the package is only read and unpacked into the folder.
# Usage: deb_package_test.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/installed_files.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "dravo-wheel-config_${version}_${arch}.deb" ] || { echo "file name $(basename "$deb")"; exit 1; }

echo "control fields"
dpkg-deb -f "$deb" >"$tmp/control"
cat "$tmp/control"
expect_field() {
    local value
    value=$(dpkg-deb -f "$deb" "$1")
    [ "$value" = "$2" ] || { echo "$1: '$value', expected '$2'"; exit 1; }
}
expect_field Package dravo-wheel-config
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section utils
expect_field Priority optional
expect_field Recommends udev
[[ $(dpkg-deb -f "$deb" Maintainer) =~ ^.+\ \<[^@\ ]+@[^@\ ]+\>$ ]] || { echo "Maintainer is not 'Name <address>'"; exit 1; }
description=$(dpkg-deb -f "$deb" Description)
[[ ${description%%$'\n'*} == *"Dravo wheel bases and shifters"* ]] || { echo "summary: ${description%%$'\n'*}"; exit 1; }
[ "$(wc -l <<<"$description")" -gt 1 ] || { echo "no long description"; exit 1; }

echo "file list"
dpkg-deb -x "$deb" "$tmp/root"
diff -u <({ dravo_installed_files; dravo_guide_pictures "$tmp/root"; } | sort) \
        <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print "owner " $2 " of " $6; bad = 1 } END { exit bad }'
dravo_check_documents "$tmp/root" "$version"

echo "lintian"
# Errors fail the test; warnings and the rest are shown.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || true
[ $status -eq 0 ] || { echo "lintian failed (exit $status): errors above"; exit 1; }

echo "dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names in Depends, one a line (alternatives and versions dropped).
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | sort -u)
for program in DravoWheelConfig dravoctl dravo-devsim; do
    binary=$tmp/root/usr/bin/$program
    # Each library the program names (NEEDED) is in a package that Depends lists.
    for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldd "$binary" | awk -v so="$soname" '$1 == so { print $3 }')
        [ -n "$path" ] || { echo "$program: $soname not found"; exit 1; }
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
                dpkg -S "/usr${path#/usr}" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) ||
            { echo "$program: no package owns $path"; exit 1; }
        package=${owner%%:*}
        # The package itself or a name it provides (libspdlog1.10 provides libspdlog1.10-fmt9).
        names=$(printf '%s\n' "$package"; dpkg-query -W -f='${Provides}' "$package" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
        grep -qxF -f <(grep . <<<"$names") <<<"$depends_names" ||
            { echo "$program needs $soname of $package, not in Depends: $depends"; exit 1; }
    done
done
shown=$(QT_QPA_PLATFORM=offscreen "$tmp/root/usr/bin/DravoWheelConfig" --version)
[[ $shown == *"$version"* ]] || { echo "--version shows: $shown"; exit 1; }

echo "maintainer scripts"
dpkg-deb -e "$deb" "$tmp/control.d"
mkdir "$tmp/fakebin"
printf '#!/bin/sh\necho "udevadm $*" >>"%s"\nexit 1\n' "$tmp/udevadm.calls" >"$tmp/fakebin/udevadm"
chmod +x "$tmp/fakebin/udevadm"
for script in postinst postrm; do
    [ "$(stat -c %a "$tmp/control.d/$script")" = 755 ] || { echo "$script is not mode 755"; exit 1; }
    sh -n "$tmp/control.d/$script"
done
# A failing udevadm (or none running) never fails the installation or the removal.
PATH="$tmp/fakebin:$PATH" sh "$tmp/control.d/postinst" configure
PATH="$tmp/fakebin:$PATH" sh "$tmp/control.d/postrm" remove
grep -q 'udevadm control --reload-rules && udevadm trigger' "$tmp/control.d/postinst"
if [ -S /run/udev/control ]; then  # udev runs here: the rules were reloaded (by the stand-in)
    grep -q 'udevadm control --reload-rules' "$tmp/udevadm.calls"
fi
echo "ok"
