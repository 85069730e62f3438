# The user guide that Help opens: the README's part for users and the pages it links, as web
# pages with their pictures (cmake/make_user_guide.cmake, through cmark-gfm). The build puts them
# in <build>/doc, beside the program, so Help works in a build folder; `cmake --install` and the
# package put them in <prefix>/share/doc/dravo-wheel-config (cmake/Packaging.cmake).
include(GNUInstallDirs)

# Debian: cmark-gfm (CommonMark with the tables of GitHub's Markdown, which the README uses).
find_program(DRAVO_CMARK cmark-gfm REQUIRED)

set(DRAVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/dravo-wheel-config)
set(DRAVO_GUIDE_DIR ${CMAKE_BINARY_DIR}/doc)
set(DRAVO_GUIDE_PAGES user-guide.html linux-permissions.html settings-file.html)

# The installed program finds the guide from its own folder.
file(RELATIVE_PATH DRAVO_DOC_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${DRAVO_DOC_DIR})
target_compile_definitions(dravo_core PRIVATE DRAVO_DOC_FROM_BINDIR="${DRAVO_DOC_FROM_BINDIR}")

file(GLOB DRAVO_GUIDE_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png
     ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)
list(TRANSFORM DRAVO_GUIDE_PAGES PREPEND ${DRAVO_GUIDE_DIR}/ OUTPUT_VARIABLE DRAVO_GUIDE_OUTPUTS)
add_custom_command(
  OUTPUT ${DRAVO_GUIDE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -DCMARK=${DRAVO_CMARK} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${DRAVO_GUIDE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/make_user_guide.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${DRAVO_GUIDE_INPUTS} ${PROJECT_SOURCE_DIR}/cmake/make_user_guide.cmake
          ${PROJECT_SOURCE_DIR}/cmake/user_guide_page.html.in
  COMMENT "Making the user guide"
  VERBATIM)
add_custom_target(dravo_user_guide ALL DEPENDS ${DRAVO_GUIDE_OUTPUTS})
# Building the program builds its guide: Help finds it in the build folder.
add_dependencies(DravoWheelConfig dravo_user_guide)
