# The version, the man page and the install rules. `make install` and
# `cmake --install` run the same rules; the Debian package (Package.cmake)
# builds on them.
include(GNUInstallDirs)

option(QXLST_DEBIAN_PACKAGE
       "Install in the Debian package's layout (compressed man page, copyright file, changelog.gz)"
       OFF)

# The project version is the only place the version is written down.
target_compile_definitions(qxlst PRIVATE QXLST_VERSION="${PROJECT_VERSION}")

# CHANGELOG.md is the one history: its newest entry dates the man page,
# and Package.cmake turns the whole of it into changelog.gz. An entry is
# "### X.Y.Z (YYYY-MM-DD)" followed by "- " items.
file(STRINGS CHANGELOG.md QXLST_CHANGELOG_LINES ENCODING UTF-8)
set(QXLST_RELEASE_VERSION "")
set(QXLST_RELEASE_DATE "")
foreach(line IN LISTS QXLST_CHANGELOG_LINES)
  if(line MATCHES "^### ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    set(QXLST_RELEASE_VERSION "${CMAKE_MATCH_1}")
    set(QXLST_RELEASE_DATE "${CMAKE_MATCH_2}")
    break()
  endif()
endforeach()
if(NOT QXLST_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "CHANGELOG.md's newest entry is "
                  "'${QXLST_RELEASE_VERSION}', not ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS CHANGELOG.md)

# Only these three placeholders are filled in: configure_file would also eat
# the page's colour codes such as @CLS@. Tests read the page from here
# (tests/CMakeLists.txt).
file(READ doc/qxlst.1.in QXLST_MAN_PAGE)
string(REPLACE "@QXLST_VERSION@" "${PROJECT_VERSION}" QXLST_MAN_PAGE "${QXLST_MAN_PAGE}")
string(REPLACE "@QXLST_DATE@" "${QXLST_RELEASE_DATE}" QXLST_MAN_PAGE "${QXLST_MAN_PAGE}")
string(REPLACE "@QXLST_DOCDIR@" "${CMAKE_INSTALL_FULL_DOCDIR}" QXLST_MAN_PAGE "${QXLST_MAN_PAGE}")
file(WRITE ${PROJECT_BINARY_DIR}/qxlst.1.new "${QXLST_MAN_PAGE}")
configure_file(${PROJECT_BINARY_DIR}/qxlst.1.new ${PROJECT_BINARY_DIR}/qxlst.1
               COPYONLY)  # rewritten only when it changed
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/qxlst.1.in)

install(TARGETS qxlst RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md doc/qxlst-listing.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pages that the README links to, so that its links work where it is
# installed.
set(QXLST_DOC_PAGES doc/README.md doc/behaviour.md doc/checking.md
    doc/development.md doc/echomail.md doc/listing.png doc/performance.md
    doc/reliability.md doc/usage.md doc/web-files.md doc/windows.md)
install(FILES ${QXLST_DOC_PAGES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
# The example board, and contrib/'s recipes for running qxlst every night.
install(FILES examples/QXLST.CFG examples/UPLOADS.LST examples/HEADER.ANS
              examples/FOOTER.ANS contrib/qxlst.cron contrib/qxlst.service
              contrib/qxlst.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
if(NOT QXLST_DEBIAN_PACKAGE)
  install(FILES ${PROJECT_BINARY_DIR}/qxlst.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The package turns the changelog into changelog.gz.
  install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
