# Makes the user guide's web pages from the Markdown the project keeps (cmake -P):
#
#   cmake -DCMARK=<cmark-gfm> -DSOURCE_DIR=<source tree> -DOUT_DIR=<folder> -P make_user_guide.cmake
#
# The README is the guide: its text up to the line "<!-- end of the user guide -->" (the part for
# developers follows it) becomes user-guide.html; the pages it links in docs/ become pages of
# their own beside it. Links between the pages are turned into links to the web pages, the
# pictures they show are copied beside them (docs/screenshots/x.png as screenshots/x.png), and
# headings get the anchors GitHub gives them, so a link to a section works in both. A link to
# any other file of the source tree stops the build: the installed guide must not point at
# files that are not installed with it.
cmake_minimum_required(VERSION 3.25)

foreach(var CMARK SOURCE_DIR OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_user_guide.cmake needs -D${var}=...")
  endif()
endforeach()

set(end_marker "<!-- end of the user guide -->")
# Source (relative to the source tree), page, title ("" takes the page's first heading).
set(pages
  "README.md|user-guide.html|DravoWheelConfig user guide"
  "docs/linux-permissions.md|linux-permissions.html|"
  "docs/settings-file.md|settings-file.html|")
set(template ${CMAKE_CURRENT_LIST_DIR}/user_guide_page.html.in)

file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
set(work ${OUT_DIR}.work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# The page a source file becomes, or "" when it is not one of the pages.
function(page_of absolute result)
  set(found "")
  foreach(entry ${pages})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 source)
    list(GET fields 1 html)
    if(absolute STREQUAL "${SOURCE_DIR}/${source}")
      set(found ${html})
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# GitHub's anchor of a heading: its text in lower case, without punctuation, spaces as hyphens.
function(anchor_of inner result)
  string(REGEX REPLACE "<[^>]*>" "" text "${inner}")
  string(REGEX REPLACE "&[a-z]+;|&#[0-9]+;" "" text "${text}")
  string(TOLOWER "${text}" text)
  string(REGEX REPLACE "[^a-z0-9 _-]" "" text "${text}")
  string(REPLACE " " "-" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${template} page_template)
foreach(entry ${pages})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 source)
  list(GET fields 1 html)
  list(GET fields 2 title)
  file(READ ${SOURCE_DIR}/${source} markdown)
  if(source STREQUAL "README.md")
    string(FIND "${markdown}" "${end_marker}" end)
    if(end LESS 0)
      message(FATAL_ERROR "README.md has no line \"${end_marker}\" after the part that is the user guide")
    endif()
    string(SUBSTRING "${markdown}" 0 ${end} markdown)
  endif()
  if(title STREQUAL "")
    string(REGEX MATCH "(^|\n)# [^\n]*" heading "${markdown}")
    string(REGEX REPLACE "^\n?# " "" title "${heading}")
  endif()
  get_filename_component(name ${html} NAME_WE)
  file(WRITE ${work}/${name}.md "${markdown}")
  execute_process(COMMAND ${CMARK} --to html --validate-utf8 -e table -e autolink ${work}/${name}.md
                  OUTPUT_VARIABLE body RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CMARK} failed on ${source}: ${errors}")
  endif()

  # Anchors on the headings (cmark writes each heading on one line).
  string(REGEX MATCHALL "<h[1-6]>[^\n]*</h[1-6]>" headings "${body}")
  foreach(heading ${headings})
    string(REGEX REPLACE "^<h([1-6])>(.*)</h[1-6]>$" "\\1" level "${heading}")
    string(REGEX REPLACE "^<h[1-6]>(.*)</h[1-6]>$" "\\1" inner "${heading}")
    anchor_of("${inner}" anchor)
    string(REPLACE "${heading}" "<h${level} id=\"${anchor}\">${inner}</h${level}>" body "${body}")
  endforeach()

  # Links and pictures that point into the source tree.
  get_filename_component(source_dir ${SOURCE_DIR}/${source} DIRECTORY)
  string(REGEX MATCHALL "(href|src)=\"[^\"]*\"" references "${body}")
  list(REMOVE_DUPLICATES references)
  foreach(reference ${references})
    string(REGEX REPLACE "^(href|src)=\"([^\"]*)\"$" "\\1" attribute "${reference}")
    string(REGEX REPLACE "^(href|src)=\"([^\"]*)\"$" "\\2" target "${reference}")
    if(target MATCHES "^[a-zA-Z][a-zA-Z0-9+.-]*:" OR target MATCHES "^#")
      continue()  # a web address, a mail address or a section of this page
    endif()
    set(fragment "")
    if(target MATCHES "#")
      string(REGEX REPLACE "^[^#]*" "" fragment "${target}")
      string(REGEX REPLACE "#.*$" "" target "${target}")
    endif()
    get_filename_component(absolute ${source_dir}/${target} ABSOLUTE)
    page_of(${absolute} linked)
    string(FIND "${absolute}" "${SOURCE_DIR}/docs/" in_docs)
    if(linked STREQUAL "" AND attribute STREQUAL "src" AND in_docs EQUAL 0 AND absolute MATCHES "\\.(png|svg|jpg)$"
       AND EXISTS ${absolute})
      file(RELATIVE_PATH linked ${SOURCE_DIR}/docs ${absolute})
      get_filename_component(folder ${OUT_DIR}/${linked} DIRECTORY)
      file(COPY ${absolute} DESTINATION ${folder})
    endif()
    if(linked STREQUAL "")
      message(FATAL_ERROR "${source} links ${target}, which is not part of the user guide "
                          "(only the pages of make_user_guide.cmake and pictures in docs/ are)")
    endif()
    string(REPLACE "${reference}" "${attribute}=\"${linked}${fragment}\"" body "${body}")
  endforeach()

  string(REPLACE "@PAGE_TITLE@" "${title}" page "${page_template}")
  string(REPLACE "@PAGE_BODY@" "${body}" page "${page}")
  file(WRITE ${OUT_DIR}/${html} "${page}")
endforeach()
file(REMOVE_RECURSE ${work})
