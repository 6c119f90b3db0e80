# The Debian package, made by `cpack -G DEB` in a build folder (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME portvane)
set(CPACK_PACKAGE_VENDOR TALVEX)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Portvane developers <portvane@talvex.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PORTVANE_HOMEPAGE})
# Libraries from what the binary links; the CJK font from what the Chinese captions need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Chinese texts too, for the buttons of boxes and of the log's file dialog.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial and TCP terminal for testing equipment")
# The summary above is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Portvane opens a serial port with its line settings, such as 115200,n,8,1,
or a TCP connection to an IPv4 address, and shows every received byte
twice, as text and as hex. It sends text frames with an optional SOH byte,
an XOR block check and a carriage return, raw hex lines, and every key
typed into the text view.
.
The window speaks English, Simplified Chinese and Traditional Chinese.")
# The same bytes from every build of one commit. The folders cpack's install creates would take
# their modes from the caller's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# cpack reads this file when it starts, whoever runs it: every member of the archive and every
# file in it gets this build's time.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackReproducible.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
set(ENV{SOURCE_DATE_EPOCH} @PORTVANE_SOURCE_DATE_EPOCH@)
# The archive's own members (control.tar.gz, data.tar.gz) keep the modes the umask gave them.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE mask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mask MATCHES "^0*22$")
  message(WARNING "umask is ${mask}: with any but 022 the package differs from other builds")
endif()
]])
include(CPack)
