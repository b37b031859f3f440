# What `cmake --install` puts where, under any prefix and DESTDIR, as Debian lays out VST
# plug-ins and programs:
#   lib/vst/                     the two plug-ins, where Linux hosts look with no setting;
#                                they load their libraries from lib/pelorin (RUNPATH the
#                                prefix's lib/pelorin), so no other file lies where hosts scan
#   lib/pelorin/                 the libraries the plug-ins and programs share (one platform
#                                library a process), the web-browser module beside the platform
#                                library, and the programs with what each finds beside itself:
#                                Tolvane's probe, template and shared-services library, the
#                                remote program's pages (a link to share/pelorin/HTML)
#   bin/                         links to the two programs a person starts; a program finds its
#                                folder from its real path, so what lies beside it is found
#   share/pelorin/HTML/          the remote program's local pages
#   share/applications/          a desktop entry for each program
#   share/icons/hicolor/*/apps/  their icons, drawn from the products' artwork
#   share/doc/PACKAGE/           the copyright notice and the changelog of each package
#   share/man/man1/              a manual page for each program in bin/
# Each rule names its component, the binary package that holds the file
# (cmake/PelorinPackage.cmake): vst (the plug-ins and the two libraries they load), remote
# (the remote program, its web-browser module and pages) and adapter (Tolvane, its probe,
# template and shared-services library).
# Nothing of the tests is installed, and every path an installed file holds is relative,
# but the plug-ins' library path.
set(PELORIN_PACKAGE pelorin)
set(PELORIN_PRIVATE_DIR lib/${PELORIN_PACKAGE})
set(PELORIN_DESKTOP_PROGRAMS PelorinRemoteControl Tolvane)
# A library is read, never run.
set(PELORIN_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(TARGETS quorvin_fx quorvin_instrument LIBRARY DESTINATION lib/vst PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS}
        COMPONENT vst)
# A host loads a plug-in by the path it found, and $ORIGIN is that path's folder: through a
# link kept in a folder others can write, a library put beside the link would be loaded.
# So the installed plug-ins look in the prefix's library folder only, written for the
# prefix the install runs with (CMake's own rewrite can only shorten a library path).
foreach(plugin quorvin_fx quorvin_instrument)
  install(CODE "
    find_program(patchelf patchelf)
    if(NOT patchelf)
      message(FATAL_ERROR \"installing the plug-ins needs patchelf (scripts/setup installs it)\")
    endif()
    execute_process(COMMAND \${patchelf} --set-rpath \"\${CMAKE_INSTALL_PREFIX}/${PELORIN_PRIVATE_DIR}\"
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst/$<TARGET_FILE_NAME:${plugin}>\"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"patchelf could not set the library path of $<TARGET_FILE_NAME:${plugin}>\")
    endif()" COMPONENT vst)
endforeach()
# Loaded by soname only: no development link.
install(TARGETS platform QuorvinClientLib LIBRARY DESTINATION ${PELORIN_PRIVATE_DIR} NAMELINK_SKIP
        PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS} COMPONENT vst)
install(TARGETS ZanShared LIBRARY DESTINATION ${PELORIN_PRIVATE_DIR} NAMELINK_SKIP
        PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS} COMPONENT adapter)
install(TARGETS pelorin_browser LIBRARY DESTINATION ${PELORIN_PRIVATE_DIR} PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS}
        COMPONENT remote)
install(TARGETS adapter_template LIBRARY DESTINATION ${PELORIN_PRIVATE_DIR} PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS}
        COMPONENT adapter)
install(FILES $<TARGET_FILE:adapter_template>.rsr DESTINATION ${PELORIN_PRIVATE_DIR} COMPONENT adapter)
install(TARGETS PelorinRemoteControl RUNTIME DESTINATION ${PELORIN_PRIVATE_DIR} COMPONENT remote)
install(TARGETS Tolvane Sondrel RUNTIME DESTINATION ${PELORIN_PRIVATE_DIR} COMPONENT adapter)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/remote/HTML/ DESTINATION share/${PELORIN_PACKAGE}/HTML COMPONENT remote)
# Every installed binary is linked with its installed library path ($ORIGIN, the plug-ins'
# rewritten above), and the install copies it as built. Otherwise CMake leaves room for its
# own rewrite in the build's path, an empty element at its end ("$ORIGIN:"), which the
# loader reads as the working folder: a host's, with whatever its sessions put there.
set_target_properties(quorvin_fx quorvin_instrument platform QuorvinClientLib ZanShared pelorin_browser
                      adapter_template PelorinRemoteControl Tolvane Sondrel PROPERTIES BUILD_WITH_INSTALL_RPATH ON)

# pelorin_install_link(<link> <target> <component>): a relative symbolic link, under the
# prefix and DESTDIR the install runs with.
function(pelorin_install_link link target component)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    get_filename_component(folder \"\${link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(REMOVE_RECURSE \"\${link}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")" COMPONENT ${component})
endfunction()
pelorin_install_link(${PELORIN_PRIVATE_DIR}/HTML ../../share/${PELORIN_PACKAGE}/HTML remote)
set(PELORIN_COMPONENT_PelorinRemoteControl remote)
set(PELORIN_COMPONENT_Tolvane adapter)
foreach(program IN LISTS PELORIN_DESKTOP_PROGRAMS)
  pelorin_install_link(bin/${program} ../${PELORIN_PRIVATE_DIR}/${program} ${PELORIN_COMPONENT_${program}})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${program}.desktop DESTINATION share/applications
          COMPONENT ${PELORIN_COMPONENT_${program}})
endforeach()

# What only an install reads (the menu icons, and the manual pages and changelog of
# cmake/PelorinPackage.cmake) is built with everything else, but in the sanitizer build:
# the install and package tests run on the others, and no entry of its reads them.
set(PELORIN_INSTALL_ONLY ALL)
if(PELORIN_SANITIZE)
  set(PELORIN_INSTALL_ONLY "")
endif()

# The menu icons in the desktop's usual sizes, each drawn at its size from the program's
# icon picture: the remote program's in the editor's logo colours, Tolvane's own.
set(PELORIN_ICON_SIZES 16 32 48 64 128 256)
set(PELORIN_ICON_DIR ${CMAKE_BINARY_DIR}/desktop-icons)
set(PELORIN_ICONS)
foreach(size IN LISTS PELORIN_ICON_SIZES)
  set(remote ${PELORIN_ICON_DIR}/${size}/PelorinRemoteControl.png)
  set(tolvane ${PELORIN_ICON_DIR}/${size}/Tolvane.png)
  pelorin_artwork(${remote} quorvin "Oramel Remote Control" 10050 ${size})
  pelorin_artwork(${tolvane} tolvane 110 ${size})
  list(APPEND PELORIN_ICONS ${remote} ${tolvane})
  install(FILES ${remote} DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT remote)
  install(FILES ${tolvane} DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT adapter)
endforeach()
add_custom_target(desktop_icons ${PELORIN_INSTALL_ONLY} DEPENDS ${PELORIN_ICONS})

# Everything the rules above install, for a build of only that (scripts/package).
add_custom_target(installed_files)
add_dependencies(installed_files quorvin_fx quorvin_instrument platform QuorvinClientLib ZanShared pelorin_browser
                 adapter_template PelorinRemoteControl Tolvane Sondrel desktop_icons)
