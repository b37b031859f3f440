# cmake -DHELP2MAN=<help2man> -DPROGRAM=<program> -DNAME=<name> -DSUMMARY=<one line>
#       -DEPOCH=<release date, seconds> -DOUT=<page.1.gz> -P this-file
# Writes the program's manual page from its --help and --version, compressed as Debian
# compresses manual pages. The program runs in a fixed environment of its own, nothing of
# the builder's: a home of "$HOME", so that the folders its help names read as the
# person's own, and no other variable (the builder's XDG_DATA_HOME, WIN_ROOT or
# CommonProgramFiles would name the builder's folders in the page, and the page would
# differ from one builder to the next); a sanitizer build's leak report at its end is not
# asked for.
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
string(REGEX REPLACE "\\.gz$" "" page "${OUT}")
execute_process(
  COMMAND /usr/bin/env -i "HOME=$HOME" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=${EPOCH}
          ASAN_OPTIONS=detect_leaks=0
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
