# The Debian package: `make package` configures a build with
# QXLST_DEBIAN_PACKAGE=ON and prefix /usr, and CPack's DEB generator packs
# what the install rules put there, plus the files below that Debian asks
# for: copyright, changelog.gz and a compressed man page.
if(NOT QXLST_DEBIAN_PACKAGE)
  return()
endif()
if(NOT QXLST_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "A package needs a CHANGELOG.md entry for "
                      "${PROJECT_VERSION}")
endif()

set(QXLST_MAINTAINER "qxlst authors <qxlst@example.org>"
    CACHE STRING "The package's Maintainer field, as Name <address>")
find_program(QXLST_GZIP gzip REQUIRED)
find_program(QXLST_DATE date REQUIRED)

# copyright, in Debian's machine-readable format, from LICENSE.
file(READ LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${license}")
set(copyrightHolder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n+" "" permission "${license}")
string(STRIP "${permission}" permission)
string(REPLACE "\n\n" "\n.\n" permission "${permission}")
string(REPLACE "\n" "\n " permission "${permission}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${copyrightHolder}
License: Expat
 ${permission}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)

# changelog, in Debian's format, from CHANGELOG.md: one stanza per
# "### X.Y.Z (YYYY-MM-DD)" entry, one "*" item per "- " item.
set(changelog "")
set(inSection TRUE)
set(stanzaEnd "")
# Entries of one day still need times that fall, newest first: each older
# entry is dated a minute before the one above it.
set(minutesBack 0)
foreach(line IN LISTS QXLST_CHANGELOG_LINES)
  if(line MATCHES "^## ")
    set(inSection FALSE)
    if(line STREQUAL "## Changelog")
      set(inSection TRUE)
    endif()
  elseif(NOT inSection)
  elseif(line MATCHES "^### ([0-9.]+) \\(([0-9-]+)\\)$")
    set(version "${CMAKE_MATCH_1}")
    execute_process(COMMAND ${QXLST_DATE} -u -R
                            -d "${CMAKE_MATCH_2} 12:00 ${minutesBack} minutes ago"
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR minutesBack "${minutesBack} + 1")
    string(APPEND changelog "${stanzaEnd}"
           "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
    set(stanzaEnd "\n -- ${QXLST_MAINTAINER}  ${date}\n\n")
  elseif(stanzaEnd AND line MATCHES "^- (.*)$")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(stanzaEnd AND line MATCHES "^  (.+)$")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REPLACE "`" "" changelog "${changelog}${stanzaEnd}")
string(STRIP "${changelog}" changelog)
file(WRITE ${PROJECT_BINARY_DIR}/debian/changelog "${changelog}\n")

# Man page and changelog compressed as Debian wants them: best, and without
# the name and time stamp that would make two builds differ.
add_custom_command(
  OUTPUT debian/qxlst.1.gz debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy qxlst.1 debian/qxlst.1
  COMMAND ${QXLST_GZIP} -9nkf debian/qxlst.1 debian/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/qxlst.1 ${PROJECT_BINARY_DIR}/debian/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  VERBATIM)
add_custom_target(qxlst_debian_docs ALL
  DEPENDS debian/qxlst.1.gz debian/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/qxlst.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
              ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Stripped as Debian's own tools strip, which also drops the compiler's
# .comment section (CPack's own stripping keeps it).
install(CODE "execute_process(
  COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          --strip-unneeded
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qxlst\"
  COMMAND_ERROR_IS_FATAL ANY)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QXLST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "new-files listings for a bulletin board system")
set(CPACK_PACKAGE_DESCRIPTION
"From the upload list that a bulletin board system (BBS) writes, a
fixed-column report of newly uploaded files grouped by file area, qxlst
writes the new-files listings that the board shows its callers: a boxed
plain style, a short message style and a colour style with the board's
inline colour codes, each optionally ending with a thanks section that
names the uploaders. Listings are CP437 text with CR LF line ends.

It runs unattended from cron or a systemd timer and ends with an exit
status that a script can act on. It also shows a listing on a terminal as
the callers see it, or writes it as an HTML page.")
include(CPack)
