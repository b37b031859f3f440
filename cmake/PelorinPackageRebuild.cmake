# Run by CPack once the Debian packages are made (CPACK_POST_BUILD_SCRIPTS), with their
# files in CPACK_PACKAGE_FILES: packs each package again with dpkg-deb, so that two builds
# of one source give the same bytes, as Debian's own packages do.
# - The postinst and postrm scripts CPack's DEB generator adds to run ldconfig for
#   libraries below /usr/lib are taken out. The packages' libraries are private
#   (lib/pelorin, found through RUNPATH), so ldconfig has nothing to do for them, and a
#   package with a postrm would stay known to dpkg after its removal. A script that does
#   anything else is kept, and the package fails.
# - Every entry is dated by the release (SOURCE_DATE_EPOCH, CPACK_PELORIN_RELEASE_EPOCH:
#   the changelog's latest entry), and dpkg-deb dates the archive's members by it; CPack
#   dates them by the clock and the files by when they were built or checked out.
# - Every folder is 0755 and every file 0644, or 0755 when it is a program, whatever the
#   umask of whoever made the packages: install() makes folders under it, and dpkg keeps a
#   package's modes (under umask 077 only root could enter them). Owners are root's
#   (--root-owner-group); dpkg-deb sorts the entries, and compresses with one thread, whose
#   output no machine's core count changes.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${deb}: ${errors}")
  endif()
  foreach(script IN ITEMS postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    file(STRINGS "${path}" lines)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(NOT line MATCHES "^(|#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|ldconfig|fi)$")
        message(FATAL_ERROR "${deb}: its ${script} does more than run ldconfig: ${line}")
      endif()
    endforeach()
    file(REMOVE "${path}")
  endforeach()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}")
      continue()
    elseif(IS_DIRECTORY "${entry}")
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                         WORLD_EXECUTE)
    else()
      execute_process(COMMAND test -x "${entry}" RESULT_VARIABLE notProgram)
      if(notProgram)
        file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      else()
        file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                           WORLD_EXECUTE)
      endif()
    endif()
  endforeach()
  execute_process(COMMAND find "${tree}" -exec touch --no-dereference --date=@${CPACK_PELORIN_RELEASE_EPOCH} {} +
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dating the files of ${deb}: ${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CPACK_PELORIN_RELEASE_EPOCH}
                          dpkg-deb --root-owner-group -Zxz -z6 --threads-max=1 --build "${tree}" "${deb}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${deb}: ${errors}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
