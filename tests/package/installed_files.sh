# The files that `cmake --install` and the Debian package put under the prefix /usr, one a line.
# Sourced by the packaging tests.
dravo_app_id=com.dravo_racing.DravoWheelConfig
dravo_icon_sizes="16 24 32 48 64 128 256"
dravo_installed_files() {
    printf '%s\n' \
        usr/bin/DravoWheelConfig \
        usr/bin/dravoctl \
        usr/bin/dravo-devsim \
        usr/lib/udev/rules.d/70-dravo.rules \
        "usr/share/applications/$dravo_app_id.desktop" \
        "usr/share/dravo-wheel-config/autostart/$dravo_app_id.desktop" \
        "usr/share/metainfo/$dravo_app_id.metainfo.xml" \
        "usr/share/icons/hicolor/scalable/apps/$dravo_app_id.svg"
    for size in $dravo_icon_sizes; do
        printf '%s\n' "usr/share/icons/hicolor/${size}x${size}/apps/$dravo_app_id.png"
    done
}
