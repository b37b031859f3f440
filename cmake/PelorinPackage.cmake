# The Debian packages of what cmake/PelorinInstall.cmake installs, one for each of its
# components, made by CPack's DEB generator (scripts/package), as Debian ships plug-ins
# apart from programs: a person picks the plug-ins alone, or the programs too.
#   pelorin-vst      the two plug-ins and the two libraries they load
#   pelorin-remote   the remote program, its web-browser module and pages
#   pelorin-adapter  Tolvane, its probe, template and shared-services library
# The adapter is a package of its own: a host's plug-ins need none of it, and it links
# libraries they do not (libcurl, TinyXML). Installed under /usr, binaries stripped; each
# package depends on what its own binaries link (dpkg-shlibdeps), the programs' packages
# on the plug-ins' package for the platform library, at this very version. No maintainer
# script: the private libraries need no ldconfig, so removing a package leaves nothing.
# Each takes over files of the single package "pelorin" the first release was, which
# apt then removes: the three together hold all it held.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vst remote adapter)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_PACKAGE_NAME ${PELORIN_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PELORIN_PACKAGE})
# The version the programs' --version prints, from the changelog's latest entry, and
# the entry's Debian revision, which numbers the packages alone ("1.0-2").
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(PELORIN_DEBIAN_REVISION)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELORIN_DEBIAN_REVISION})
endif()
# The first release, 1.0, was one package of all the files, "pelorin": each package now
# takes over its share of them (Replaces), and apt removes the old one (Breaks) rather than
# fail on files two packages hold.
set(CPACK_DEBIAN_PACKAGE_BREAKS "${PELORIN_PACKAGE} (<< 1.0-2)")
set(CPACK_DEBIAN_PACKAGE_REPLACES "${PELORIN_PACKAGE} (<< 1.0-2)")
set(CPACK_PACKAGE_VENDOR "Oramel Research")
set(CPACK_PACKAGE_CONTACT "Oramel Research <support@oramel-research.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each package's binaries find the package's own libraries in lib/pelorin, the programs
# the platform library in the plug-ins' package (staged beside theirs: the plug-ins'
# package names it as a dependency instead).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${PELORIN_PRIVATE_DIR} ../vst/usr/${PELORIN_PRIVATE_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_REMOTE_DEPENDS vst)
set(CPACK_COMPONENT_ADAPTER_DEPENDS vst)

set(PELORIN_PACKAGE_vst ${PELORIN_PACKAGE}-vst)
set(PELORIN_PACKAGE_remote ${PELORIN_PACKAGE}-remote)
set(PELORIN_PACKAGE_adapter ${PELORIN_PACKAGE}-adapter)
set(CPACK_DEBIAN_VST_PACKAGE_NAME ${PELORIN_PACKAGE_vst})
set(CPACK_DEBIAN_REMOTE_PACKAGE_NAME ${PELORIN_PACKAGE_remote})
set(CPACK_DEBIAN_ADAPTER_PACKAGE_NAME ${PELORIN_PACKAGE_adapter})
set(CPACK_DEBIAN_VST_DESCRIPTION
    "VST plug-ins streaming to the Pelorin network audio unit\n"
    "Quorvin FX and Quorvin Instrument, VST 2.4 plug-ins that Linux hosts find in\n"
    "/usr/lib/vst with no setting, send every audio block and its MIDI to a Pelorin\n"
    "unit on the network and play back the audio the unit returns, with the client\n"
    "and platform libraries they load.")
set(CPACK_DEBIAN_REMOTE_DESCRIPTION
    "remote control for the Pelorin network audio unit\n"
    "Oramel Remote Control finds the Pelorin units on the network and opens a unit's\n"
    "editor, its hard drive and disc sharing, and Forvane, which installs plug-ins\n"
    "onto the unit from the store or a CD/DVD.")
set(CPACK_DEBIAN_ADAPTER_DESCRIPTION
    "VST to RTAS adapter for the Pelorin plug-ins\n"
    "The Rendaro Adapter configuration program (Tolvane) finds the VST plug-ins of\n"
    "this computer, examines each with its probe and wraps it as an RTAS plug-in\n"
    "from its template, in a window or unattended.")
foreach(component IN ITEMS VST REMOTE ADAPTER)
  string(JOIN "" CPACK_DEBIAN_${component}_DESCRIPTION ${CPACK_DEBIAN_${component}_DESCRIPTION})
endforeach()
# The plug-ins' "Open Pelorin Remote" starts the remote program where it is installed.
set(CPACK_DEBIAN_VST_PACKAGE_SUGGESTS ${PELORIN_PACKAGE_remote})
# Units are found through the Avahi daemon; the remote program opens a unit's drive and
# viewer with the desktop's programs.
set(CPACK_DEBIAN_REMOTE_PACKAGE_RECOMMENDS "avahi-daemon, xdg-utils")
set(CPACK_DEBIAN_REMOTE_PACKAGE_SUGGESTS "tigervnc-viewer, gvfs-backends")
set(CPACK_DEBIAN_VST_PACKAGE_RECOMMENDS "avahi-daemon")

# CPack's DEB generator adds postinst and postrm scripts that run ldconfig to any package
# with a library below /usr/lib; ours are private (lib/pelorin, loaded through RUNPATH),
# and a package with a postrm stays known to dpkg after its removal. The scripts are taken
# out of the packages once made, and each is packed again, the same bytes from every build.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PelorinPackageRebuild.cmake)

# The release date, from the changelog's latest entry: the date of the manual pages and of
# every file and member of the packages (SOURCE_DATE_EPOCH, as Debian's tools take it).
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog PELORIN_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" PELORIN_RELEASE_DATE "${PELORIN_CHANGELOG_TRAILER}")
execute_process(COMMAND date -u -d "${PELORIN_RELEASE_DATE}" +%s OUTPUT_VARIABLE PELORIN_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT PELORIN_RELEASE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: the latest entry's date cannot be read: ${PELORIN_CHANGELOG_TRAILER}")
endif()
set(CPACK_PELORIN_RELEASE_EPOCH ${PELORIN_RELEASE_EPOCH})

# Each package's documentation folder: the copyright notice and the changelog, compressed
# as Debian compresses it.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${PELORIN_DOC_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9 -n -c \"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${CMAKE_BINARY_DIR}/packaging/${PELORIN_DOC_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(package_changelog ${PELORIN_INSTALL_ONLY} DEPENDS ${CMAKE_BINARY_DIR}/packaging/${PELORIN_DOC_CHANGELOG})
add_dependencies(installed_files package_changelog)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/${PELORIN_DOC_CHANGELOG}
          DESTINATION share/doc/${PELORIN_PACKAGE_${component}} COMPONENT ${component})
endforeach()

# A manual page for each program a person starts from bin/, written by help2man from the
# program's --help and --version, dated by the release.
find_program(PELORIN_HELP2MAN help2man)
if(NOT PELORIN_HELP2MAN)
  message(FATAL_ERROR "help2man is not installed: scripts/setup --packages installs it (the programs' manual pages)")
endif()
set(PELORIN_MAN_PAGES)
set(PELORIN_MAN_SUMMARIES
    "list the Pelorin units on the network and open a unit's editor, drive and plug-in installation"
    "detect VST plug-ins and wrap them as RTAS plug-ins")
set(PELORIN_MAN_COMPONENTS remote adapter)
foreach(program summary component IN ZIP_LISTS PELORIN_DESKTOP_PROGRAMS PELORIN_MAN_SUMMARIES PELORIN_MAN_COMPONENTS)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${PELORIN_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
            -DSUMMARY=${summary} -DEPOCH=${PELORIN_RELEASE_EPOCH} -DOUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/PelorinManPage.cmake
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/PelorinManPage.cmake
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND PELORIN_MAN_PAGES ${page})
  install(FILES ${page} DESTINATION share/man/man1 COMPONENT ${component})
endforeach()
add_custom_target(man_pages ${PELORIN_INSTALL_ONLY} DEPENDS ${PELORIN_MAN_PAGES})
add_dependencies(installed_files man_pages)

include(CPack)
