# Run by CPack after it has installed the packages' files into its staging folder and before
# it packs them: every folder of a package is open to every user (Debian's 0755), whatever
# the umask of whoever makes the packages. install() makes its folders under that umask, and
# dpkg keeps a package's folder modes: under umask 077 only root could enter them, and the
# plug-ins and programs would be hidden from everyone else.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                  WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
