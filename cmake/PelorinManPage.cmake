# cmake -DHELP2MAN=<help2man> -DPROGRAM=<program> -DNAME=<name> -DSUMMARY=<one line>
#       -DEPOCH=<release date, seconds> -DOUT=<page.1.gz> -P this-file
# Writes the program's manual page from its --help and --version, compressed as Debian
# compresses manual pages. The program runs with a home of "$HOME" and no machine-state
# folder, so that the folders its help names read as the person's own, not the builder's;
# a sanitizer build's leak report at its end is not asked for.
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
string(REGEX REPLACE "\\.gz$" "" page "${OUT}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=WIN_ROOT --unset=DISPLAY "HOME=$HOME" SOURCE_DATE_EPOCH=${EPOCH}
          ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8
          ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${SUMMARY} --output=${page} ${PROGRAM}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man ${NAME}: ${errors}")
endif()
execute_process(COMMAND gzip -9 -n -f "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${page} failed")
endif()
