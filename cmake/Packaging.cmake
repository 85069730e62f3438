# Installation (cmake --install) and the Debian package (cpack -G DEB).
#
#   <prefix>/bin                              DravoWheelConfig, dravoctl, dravo-devsim
#   <prefix>/lib/udev/rules.d                 70-dravo.rules (udev reads /usr/lib and /usr/local/lib)
#   <prefix>/share/applications               the desktop entry
#   <prefix>/share/metainfo                   the AppStream metainfo
#   <prefix>/share/icons/hicolor/*/apps       the icon: scalable SVG and PNG sizes
#   <prefix>/share/doc/dravo-wheel-config     the user guide (web pages and pictures), copyright,
#                                             changelog.gz
#   <prefix>/share/dravo-wheel-config/autostart  the autostart entry, copied to the user's
#                                             autostart folder when Preferences asks for it
include(GNUInstallDirs)

set(DRAVO_APP_ID com.dravo_racing.DravoWheelConfig)
set(DRAVO_UDEV_RULES_DIR lib/udev/rules.d)
set(DRAVO_ICON_SIZES 16 24 32 48 64 128 256)
set(DRAVO_LINUX_DIST ${PROJECT_SOURCE_DIR}/dist/linux)

# The program finds the installed rule from its own folder: it runs installed when the rule is there.
file(RELATIVE_PATH DRAVO_RULES_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${DRAVO_UDEV_RULES_DIR})
target_compile_definitions(dravo_core PRIVATE DRAVO_RULES_FROM_BINDIR="${DRAVO_RULES_FROM_BINDIR}")
# It finds its installed autostart entry the same way. No desktop reads the entry from there: only
# the user's choice in Preferences puts a copy of it into effect.
set(DRAVO_AUTOSTART_DIR ${CMAKE_INSTALL_DATADIR}/dravo-wheel-config/autostart)
file(RELATIVE_PATH DRAVO_AUTOSTART_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${DRAVO_AUTOSTART_DIR})
target_compile_definitions(dravo_core PRIVATE DRAVO_AUTOSTART_FROM_BINDIR="${DRAVO_AUTOSTART_FROM_BINDIR}")

install(TARGETS DravoWheelConfig dravoctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dravo-devsim)
  install(TARGETS dravo-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${DRAVO_LINUX_DIST}/70-dravo.rules DESTINATION ${DRAVO_UDEV_RULES_DIR})
install(FILES ${DRAVO_LINUX_DIST}/${DRAVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DRAVO_LINUX_DIST}/autostart/${DRAVO_APP_ID}.desktop DESTINATION ${DRAVO_AUTOSTART_DIR})
install(FILES ${DRAVO_LINUX_DIST}/${DRAVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${DRAVO_LINUX_DIST}/icons/${DRAVO_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${DRAVO_ICON_SIZES})
  install(FILES ${DRAVO_LINUX_DIST}/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${DRAVO_APP_ID}.png)
endforeach()

# The user guide as the build made it (cmake/UserGuide.cmake), and the package's copyright and
# changelog where Debian keeps them; the changelog compressed as Debian wants it (-9, and -n for
# no name or time stamp in it, so the same text gives the same file).
find_program(DRAVO_GZIP gzip REQUIRED)
set(DRAVO_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(
  OUTPUT ${DRAVO_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog
  COMMAND ${DRAVO_GZIP} -9nf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(dravo_changelog ALL DEPENDS ${DRAVO_CHANGELOG_GZ})
install(DIRECTORY ${DRAVO_GUIDE_DIR}/ DESTINATION ${DRAVO_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright ${DRAVO_CHANGELOG_GZ} DESTINATION ${DRAVO_DOC_DIR})

# --- Debian package ----------------------------------------------------------------
set(DRAVO_PACKAGE_MAINTAINER "Dravo <support@dravo-racing.com>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravo-wheel-config)
set(CPACK_PACKAGE_VENDOR Dravo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for Dravo wheel bases and shifters")
# The long description: lines of at most 80 characters, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION "DravoWheelConfig sets up a Dravo USB force-feedback wheel base and a Dravo
USB gear shifter: force, filter and effect settings, motor, encoder and PID
hardware settings, device and custom profiles, steering range, calibration and
centring, live telemetry, and the shifter's options, LED effects and
calibration. The package installs a udev rule that gives the user at the seat
access to the devices, and a user guide that Help opens.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DRAVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.dravo-racing.com/)
# The shared libraries the programs link (Qt, hidapi, udev, spdlog, ...) as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# udev applies the rule; without it (a container) the program still runs with --simulate.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS udev)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/dist/debian/postinst ${PROJECT_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
