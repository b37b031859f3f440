# What `cmake --install` puts where, under any prefix and DESTDIR, as Debian lays out VST
# plug-ins and programs:
#   lib/vst/                     the two plug-ins, where Linux hosts look with no setting;
#                                they load their libraries from lib/pelorin (RUNPATH
#                                $ORIGIN/../pelorin), so no other file lies where hosts scan;
#                                a copy elsewhere with the libraries beside it still loads them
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
#   share/doc/pelorin/           the copyright notice and the changelog
# Nothing of the tests is installed, and every path an installed file holds is relative.
set(PELORIN_PACKAGE pelorin)
set(PELORIN_PRIVATE_DIR lib/${PELORIN_PACKAGE})
set(PELORIN_DESKTOP_PROGRAMS PelorinRemoteControl Tolvane)
# A library is read, never run.
set(PELORIN_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(TARGETS quorvin_fx quorvin_instrument LIBRARY DESTINATION lib/vst PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS})
set_target_properties(quorvin_fx quorvin_instrument PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/../${PELORIN_PACKAGE}")
# Loaded by soname only: no development link.
install(TARGETS platform QuorvinClientLib ZanShared LIBRARY DESTINATION ${PELORIN_PRIVATE_DIR} NAMELINK_SKIP
        PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS})
install(TARGETS pelorin_browser adapter_template LIBRARY DESTINATION ${PELORIN_PRIVATE_DIR}
        PERMISSIONS ${PELORIN_LIBRARY_PERMISSIONS})
install(FILES $<TARGET_FILE:adapter_template>.rsr DESTINATION ${PELORIN_PRIVATE_DIR})
install(TARGETS PelorinRemoteControl Tolvane Sondrel RUNTIME DESTINATION ${PELORIN_PRIVATE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/remote/HTML/ DESTINATION share/${PELORIN_PACKAGE}/HTML)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/${PELORIN_PACKAGE})

# pelorin_install_link(<link> <target>): a relative symbolic link, under the prefix and
# DESTDIR the install runs with.
function(pelorin_install_link link target)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    get_filename_component(folder \"\${link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(REMOVE_RECURSE \"\${link}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
endfunction()
pelorin_install_link(${PELORIN_PRIVATE_DIR}/HTML ../../share/${PELORIN_PACKAGE}/HTML)
foreach(program IN LISTS PELORIN_DESKTOP_PROGRAMS)
  pelorin_install_link(bin/${program} ../${PELORIN_PRIVATE_DIR}/${program})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${program}.desktop DESTINATION share/applications)
endforeach()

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
  install(FILES ${remote} ${tolvane} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${PELORIN_ICONS})

# Everything the rules above install, for a build of only that (scripts/package).
add_custom_target(installed_files)
add_dependencies(installed_files quorvin_fx quorvin_instrument platform QuorvinClientLib ZanShared pelorin_browser
                 adapter_template PelorinRemoteControl Tolvane Sondrel desktop_icons)
