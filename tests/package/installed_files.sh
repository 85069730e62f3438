# The files that `cmake --install` and the Debian package put under the prefix /usr, one a line,
# and the checks of the documents among them. Sourced by the packaging tests.
dravo_app_id=com.dravo_racing.DravoWheelConfig
dravo_icon_sizes="16 24 32 48 64 128 256"
dravo_doc_dir=usr/share/doc/dravo-wheel-config
dravo_guide_pages="user-guide.html linux-permissions.html settings-file.html"

# The files every install has. The guide's pictures are added by dravo_guide_pictures.
dravo_installed_files() {
    printf '%s\n' \
        usr/bin/DravoWheelConfig \
        usr/bin/dravoctl \
        usr/bin/dravo-devsim \
        usr/lib/udev/rules.d/70-dravo.rules \
        "usr/share/applications/$dravo_app_id.desktop" \
        "usr/share/dravo-wheel-config/autostart/$dravo_app_id.desktop" \
        "usr/share/metainfo/$dravo_app_id.metainfo.xml" \
        "usr/share/icons/hicolor/scalable/apps/$dravo_app_id.svg" \
        "$dravo_doc_dir/copyright" \
        "$dravo_doc_dir/changelog.gz"
    for size in $dravo_icon_sizes; do
        printf '%s\n' "usr/share/icons/hicolor/${size}x${size}/apps/$dravo_app_id.png"
    done
    for page in $dravo_guide_pages; do
        printf '%s\n' "$dravo_doc_dir/$page"
    done
}

# The attribute values ($2: src or href) in the web page $1, one a line.
dravo_page_references() {
    grep -o "$2=\"[^\"]*\"" "$1" | sed "s/^$2=\"//; s/\"\$//" || true
}

# The pictures the installed guide's pages show (under the install root $1), one a line.
dravo_guide_pictures() {
    local page
    for page in $dravo_guide_pages; do
        [ -f "$1/$dravo_doc_dir/$page" ] || continue
        dravo_page_references "$1/$dravo_doc_dir/$page" src | { grep -v '^[a-z][a-z0-9+.-]*:' || true; } | sed "s|^|$dravo_doc_dir/|"
    done | sort -u
}

# The documents under the install root $1: the user guide's pages and what they link resolve
# there (pictures are PNG files, sections exist), the copyright file is in Debian's format with
# the About box's holder, and the changelog is compressed as Debian wants and ends with this
# version ($2).
dravo_check_documents() {
    local root=$1 version=$2 doc=$1/$dravo_doc_dir source page reference file section
    source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    echo "user guide"
    grep -qF '<title>DravoWheelConfig user guide</title>' "$doc/user-guide.html" ||
        { echo "user-guide.html has not the guide's title"; return 1; }
    [ -n "$(dravo_page_references "$doc/user-guide.html" src)" ] || { echo "the guide shows no pictures"; return 1; }
    for page in $dravo_guide_pages; do
        for reference in $(dravo_page_references "$doc/$page" src) $(dravo_page_references "$doc/$page" href); do
            case $reference in
                [a-z]*:*) continue ;;  # a web or mail address
            esac
            file=${reference%%#*} section=${reference#"$file"}
            [ -n "$file" ] || file=$page
            [ -f "$doc/$file" ] || { echo "$page links $reference: $dravo_doc_dir/$file is not installed"; return 1; }
            case $file in
                *.png) [ "$(od -An -tx1 -N8 "$doc/$file" | tr -d ' \n')" = 89504e470d0a1a0a ] ||
                           { echo "$page shows $file, which is not a PNG picture"; return 1; } ;;
            esac
            if [ -n "$section" ]; then
                grep -qF "id=\"${section#\#}\"" "$doc/$file" ||
                    { echo "$page links $reference: $file has no such section"; return 1; }
            fi
        done
    done

    echo "copyright and changelog"
    head -n1 "$doc/copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        { echo "copyright is not in Debian's machine-readable format"; return 1; }
    # The holder and the reservation as the About box words them.
    grep -qF 'Dravo Racing Hardware. All rights reserved.' "$source/src/tools/about_form.cpp" ||
        { echo "the About box's notice changed: update dist/debian/copyright"; return 1; }
    grep -qxF 'Copyright: Dravo Racing Hardware' "$doc/copyright" && grep -qxF ' All rights reserved.' "$doc/copyright" ||
        { echo "copyright does not name the About box's holder and reservation"; return 1; }
    gzip -t "$doc/changelog.gz" || { echo "changelog.gz is not a gzip file"; return 1; }
    # gzip -9n: no file name (flag 0x08) and no time in the header, the maximum compression mark.
    local header
    header=$(od -An -tu1 -j3 -N6 "$doc/changelog.gz" | tr -s ' ' | sed 's/^ //')
    [ "$header" = "0 0 0 0 0 2" ] || { echo "changelog.gz not made by gzip -9n (header flags, time, level: $header)"; return 1; }
    [ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
        { echo "the changelog's newest entry is not $version"; return 1; }
}
