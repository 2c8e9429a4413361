# What an installation holds besides the programs, and the Debian package:
# menu icons, manual pages, the copyright file and the changelog, and the
# CPack settings. The package build (scripts/package.sh) configures with
# CMAKE_INSTALL_PREFIX=/usr and the distribution's build flags.

set(KAVENOR_PACKAGE_DIR "${PROJECT_SOURCE_DIR}/data/package")
set(KAVENOR_PACKAGE_BUILD_DIR "${PROJECT_BINARY_DIR}/package")
set(CPACK_PACKAGE_CONTACT "Kavenor team <support@kavenor.app>")

# The changelog's newest entry is this version, and its date is the date the
# manual pages carry, so a release that forgets its entry does not build.
file(READ "${KAVENOR_PACKAGE_DIR}/changelog" changelog)
if(NOT changelog MATCHES "^kavenor \\(([^)]*)\\)")
  message(FATAL_ERROR "data/package/changelog: the first line is not \"kavenor (<version>) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/package/changelog: the newest entry is ${CMAKE_MATCH_1}, "
                      "the project is ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
if(NOT changelog MATCHES "\n -- [^\n]+>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "data/package/changelog: no trailer line with a date")
endif()
set(day "${CMAKE_MATCH_1}")
set(year "${CMAKE_MATCH_3}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month "${month}")
string(REGEX REPLACE "^([0-9])$" "0\\1" day "${day}")
set(KAVENOR_RELEASE_DATE "${year}-${month}-${day}")

# The rights holder is the one the module's first line names.
string(REPLACE "\n" " " notice "${KAVENOR_NOTICE}")
if(notice MATCHES "(\\([cC]\\)|©|[Cc]opyright)[ ]*(.+)$")
  string(STRIP "${CMAKE_MATCH_2}" KAVENOR_RIGHTS_HOLDER)
else()
  string(STRIP "${notice}" KAVENOR_RIGHTS_HOLDER)
endif()
configure_file("${KAVENOR_PACKAGE_DIR}/copyright.in" "${KAVENOR_PACKAGE_BUILD_DIR}/copyright" @ONLY)

set(KAVENOR_INSTALL_FULL_IMGS "${CMAKE_INSTALL_FULL_DATADIR}/kavenor/imgs")
configure_file("${KAVENOR_PACKAGE_DIR}/kavenor.1.in" "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor.1" @ONLY)

# Debian wants manual pages and the changelog gzipped, without a time stamp.
add_custom_command(
  OUTPUT "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor.1.gz"
  COMMAND gzip -9nkf "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor.1"
  DEPENDS "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor.1"
  VERBATIM)
add_custom_command(
  OUTPUT "${KAVENOR_PACKAGE_BUILD_DIR}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E copy "${KAVENOR_PACKAGE_DIR}/changelog" "${KAVENOR_PACKAGE_BUILD_DIR}"
  COMMAND gzip -9nf "${KAVENOR_PACKAGE_BUILD_DIR}/changelog"
  DEPENDS "${KAVENOR_PACKAGE_DIR}/changelog"
  VERBATIM)
add_custom_command(
  OUTPUT "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor-tool.1.gz"
  COMMAND "${CMAKE_COMMAND}" -DTOOL=$<TARGET_FILE:kavenor-tool>
          -DOUTPUT=${KAVENOR_PACKAGE_BUILD_DIR}/kavenor-tool.1.gz -DVERSION=${PROJECT_VERSION}
          -DDATE=${KAVENOR_RELEASE_DATE} -P "${PROJECT_SOURCE_DIR}/cmake/ToolManPage.cmake"
  DEPENDS kavenor-tool kavenor-review "${PROJECT_SOURCE_DIR}/cmake/ToolManPage.cmake"
  VERBATIM)
add_custom_target(kavenor-package-files ALL
  DEPENDS "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor.1.gz" "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor-tool.1.gz"
          "${KAVENOR_PACKAGE_BUILD_DIR}/changelog.gz")

install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor.1.gz" "${KAVENOR_PACKAGE_BUILD_DIR}/kavenor-tool.1.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${KAVENOR_PACKAGE_BUILD_DIR}/copyright" "${KAVENOR_PACKAGE_BUILD_DIR}/changelog.gz"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A stripped installation (cmake --install --strip, the package) loses the
# compiler's .comment section too, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${CMAKE_INSTALL_BINDIR}/kavenor ${CMAKE_INSTALL_BINDIR}/kavenor-tool
                    ${CMAKE_INSTALL_LIBEXECDIR}/kavenor-review)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# Debian package: cpack -G DEB.
set(CPACK_PACKAGE_NAME "kavenor")
set(CPACK_PACKAGE_VENDOR "Kavenor")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "anticancer drug regimen builder for Tarvodesk")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kavenor is a desktop application, in Ukrainian, with which an oncologist
composes anticancer drug regimens (doses, days, solvents, combined
infusions) and exports them as encrypted regimen modules into the custom
library of Tarvodesk, which prints each patient's treatment protocol.

This package holds the application and kavenor-tool, its command-line
companion for draft files and protocol files.")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KAVENOR_URL_WEBSITE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Library dependencies are computed by dpkg-shlibdeps; what the programs load
# or use without linking to it is named here: Qt's platform plugins (the
# window needs one), Qt's own Ukrainian texts for the standard buttons, a
# font with Cyrillic letters.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
# CPython runs the regimen modules for the preview and the self-check, and
# bubblewrap walls them in (without it they run unwalled, and are said to);
# the rest works without either.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, bubblewrap")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
