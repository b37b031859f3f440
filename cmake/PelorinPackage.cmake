# The Debian package of what cmake/PelorinInstall.cmake installs, made by CPack's DEB
# generator (scripts/package): installed under /usr, binaries stripped, its dependencies
# computed by dpkg-shlibdeps from the libraries the binaries link (the package's own, in
# lib/pelorin, resolved there).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PELORIN_PACKAGE})
# The version the programs' --version prints.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Oramel Research")
set(CPACK_PACKAGE_CONTACT "Oramel Research <support@oramel-research.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VST plug-ins and remote control for the Pelorin network audio unit")
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop side of the Pelorin network audio unit. Quorvin FX and Quorvin\n"
    "Instrument, VST 2.4 plug-ins that Linux hosts find in /usr/lib/vst, send every\n"
    "audio block and its MIDI to a unit on the network and play back the audio the\n"
    "unit returns. Oramel Remote Control finds the units and opens their editor,\n"
    "drive, disc sharing and plug-in installation. The Rendaro Adapter (Tolvane)\n"
    "wraps VST plug-ins as RTAS plug-ins.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${PELORIN_PRIVATE_DIR})
# Units are found through the Avahi daemon; the remote program opens a unit's drive and
# viewer with the desktop's programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tigervnc-viewer, gvfs-backends")

# The changelog a native package carries, compressed as Debian compresses it: dated when
# the build is configured (SOURCE_DATE_EPOCH wins).
string(TIMESTAMP PELORIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -f -k ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_dependencies(installed_files package_changelog)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/${PELORIN_PACKAGE})

include(CPack)
