# Read by ctest, after a test program's discovered tests are defined (see
# pelorin_add_tests): the tests that put windows on a test display ask ctest for one of
# the displays of its resource `display`, and the tests of the real DNS-SD daemon take
# the lock `avahi`, so that ctest schedules them instead of letting them wait for their
# turn in its slots. Both start before the other tests: they are the chains ctest cannot
# spread over every core, and started last they would be the run's tail. The tests that
# run a JACK server of their own take the lock `jack`: JACK keeps one metadata database
# for all of a user's servers and clients (/dev/shm/jack_db-UID), and clients that open it
# at the same moment can be refused by their server (Qtractor then waits on its warning).
# The tests that judge what a link the kernel slows loses, with a host paced in real time,
# take the lock `shaped-link` and four of ctest's slots: the host, the unit and the
# kernel's work on the shaped link each need a core, and that work is the kernel's one
# packet processing of the machine (which a busy machine may leave to a thread of normal
# priority): another shaped link's heavy stream, or entries that fill every core, hold the
# link's queue up in bursts as no real link does. Where ctest runs more entries at once
# than it has cores to run on, they also take the slots beyond the cores: four cores stay
# theirs at any parallel level.
#
# Which tests these are is read from their sources whenever ctest starts, so a test that
# starts using the display is scheduled as one without configuring again.

cmake_policy(VERSION 3.20)

# Code that shows a test uses the display, and code that shows it uses the real daemon.
set(PELORIN_DISPLAY_MARKERS "TakeDisplayTurn|StartGuiToolkit|getenv\\(\"PELORIN_TEST_DISPLAY\"\\)")
set(PELORIN_AVAHI_MARKERS "UseRealDnssd")
set(PELORIN_JACK_MARKERS "JackServer")
set(PELORIN_REAL_TIME_LINK_MARKERS "PlayInRealTime")
set(PELORIN_SHARED_RESOURCE_MARKERS
    "${PELORIN_DISPLAY_MARKERS}|${PELORIN_AVAHI_MARKERS}|${PELORIN_JACK_MARKERS}|${PELORIN_REAL_TIME_LINK_MARKERS}")

# _pelorin_real_time_link_slots(<out> <command-line> <environment-level> <cores>): the
# slots of a shaped-link test, for ctest started with <command-line> (a list) and
# CTEST_PARALLEL_LEVEL <environment-level>, on <cores> cores.
function(_pelorin_real_time_link_slots out command_line environment_level cores)
  set(level "${environment_level}")
  set(value_next FALSE)
  foreach(argument IN LISTS command_line)
    if(value_next)
      set(level "${argument}")
      set(value_next FALSE)
    elseif(argument STREQUAL "-j" OR argument STREQUAL "--parallel")
      set(value_next TRUE)
    elseif(argument MATCHES "^(-j|--parallel=)([0-9]+)$")
      set(level "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(slots 4)
  if(level MATCHES "^[0-9]+$" AND cores MATCHES "^[0-9]+$" AND level GREATER cores)
    math(EXPR slots "${level} - ${cores} + 4")
  endif()
  set(${out} ${slots} PARENT_SCOPE)
endfunction()

# This file is read by ctest itself: its command line is the run's.
if(EXISTS /proc/self/cmdline)
  file(STRINGS /proc/self/cmdline _pelorin_command_line)
else()
  set(_pelorin_command_line "")
endif()
# The cores ctest's entries may run on: its CPU set, as nproc counts it (fewer than the
# machine has under taskset or in a container).
execute_process(COMMAND nproc OUTPUT_VARIABLE _pelorin_cores OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
_pelorin_real_time_link_slots(PELORIN_REAL_TIME_LINK_SLOTS "${_pelorin_command_line}" "$ENV{CTEST_PARALLEL_LEVEL}"
                              "${_pelorin_cores}")

# _pelorin_suites_using(<out> <markers> <sources...>): the suites ("Suite") and single
# tests ("Suite.Name") whose code reaches a marker: a fixture whose class or member
# definitions use one, a fixture derived from such a fixture (also from one another
# source defines, as a support source does a fixture several tests share), a test whose
# body uses one. A free function of the source that uses a marker becomes a marker itself.
# Top-level code starts at the first column (clang-format), so a definition runs from
# its first line to the next line that starts there.
function(_pelorin_suites_using out given)
  set(found "")
  set(fixtures "")
  # A source read before the one that defines its base is read again: until a reading
  # finds nothing more.
  while(TRUE)
    list(LENGTH found before)
    foreach(source IN LISTS ARGN)
      if(NOT EXISTS "${source}")
        continue()
      endif()
      file(READ "${source}" text)
      set(markers "${given}")
      set(reaching "${markers}")
      if(fixtures)
        list(JOIN fixtures "|" known)
        string(APPEND reaching "|public +[A-Za-z_:]*(${known})([^A-Za-z0-9_]|$)")
      endif()
      if(NOT text MATCHES "${reaching}")
        continue()
      endif()
      # One list item a line: characters with a meaning in lists go.
      string(REGEX REPLACE "[][;\\\\]" " " text "${text}")
      string(REPLACE "\n" ";" lines "${text}")
      set(kind "")
      set(name "")
      foreach(line IN LISTS lines)
        if(line MATCHES "^(class|struct) +([A-Za-z_][A-Za-z0-9_]*)")
          set(kind fixture)
          set(name "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\( *([A-Za-z_][A-Za-z0-9_]*) *,( *([A-Za-z_][A-Za-z0-9_]*))?")
          set(kind test)
          # A name on a line of its own is not read: the whole suite counts then.
          if(NOT CMAKE_MATCH_4 STREQUAL "")
            set(name "${CMAKE_MATCH_2}.${CMAKE_MATCH_4}")
          else()
            set(name "${CMAKE_MATCH_2}")
          endif()
        elseif(line MATCHES "^([A-Za-z_][^(]* [*&]*)?([A-Za-z_][A-Za-z0-9_]*)::[~A-Za-z_][A-Za-z0-9_]*\\(")
          set(kind fixture)
          set(name "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>,*& ]* [*&]*([A-Za-z_][A-Za-z0-9_]*)\\(")
          set(kind function)
          set(name "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^[^ \t/]")
          set(kind "")
        endif()
        if(kind STREQUAL "" OR line MATCHES "^[ \t]*//")
          continue()
        endif()
        if(kind STREQUAL fixture AND fixtures)
          string(REGEX MATCHALL "public +[A-Za-z_:][A-Za-z0-9_:]*" bases "${line}")
          foreach(base IN LISTS bases)
            string(REGEX REPLACE ".*[ :]" "" base "${base}")
            if(base IN_LIST fixtures)
              list(APPEND fixtures "${name}")
              list(APPEND found "${name}")
            endif()
          endforeach()
        endif()
        if(line MATCHES "${markers}")
          if(kind STREQUAL fixture)
            list(APPEND fixtures "${name}")
            list(APPEND found "${name}")
          elseif(kind STREQUAL test)
            list(APPEND found "${name}")
          else()
            set(markers "${markers}|(^|[^A-Za-z0-9_])${name}\\(")
          endif()
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES found)
    list(REMOVE_DUPLICATES fixtures)
    list(LENGTH found after)
    if(after EQUAL before)
      break()
    endif()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# _pelorin_entry_part_uses(<out> <part> <items>): whether the suites and tests <items>
# (of _pelorin_suites_using) name what the entry <part> runs: "Prefix/Suite.Name/parameter",
# "Suite/0.Name" (typed), "Suite.Name", or several cases of a suite, "Suite.*" or
# "Suite.*/2", which use what any of their cases uses. A suite's name starts with a letter:
# "Typed/0" is a typed suite, not "0" under the prefix "Typed/".
function(_pelorin_entry_part_uses out part items)
  set(uses FALSE)
  if(part MATCHES "^([A-Za-z0-9_]+/)?([A-Za-z_][A-Za-z0-9_]*)(/[0-9]+)?\\.([A-Za-z0-9_]+|\\*)")
    set(suite "${CMAKE_MATCH_2}")
    set(single "${CMAKE_MATCH_2}.${CMAKE_MATCH_4}")
    set(grouped FALSE)
    if(CMAKE_MATCH_4 STREQUAL "*")
      set(grouped TRUE)
    endif()
    foreach(item IN LISTS items)
      if(item STREQUAL suite OR item STREQUAL single OR (grouped AND item MATCHES "^${suite}\\."))
        set(uses TRUE)
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

# pelorin_share_test_resources(<tests-variable> <sources...>): marks the tests named in
# the list <tests-variable> (gtest_discover_tests' TEST_LIST) that the sources show
# using the display, the real daemon, a JACK server or a slowed link.
function(pelorin_share_test_resources tests)
  _pelorin_suites_using(display "${PELORIN_DISPLAY_MARKERS}" ${ARGN})
  _pelorin_suites_using(avahi "${PELORIN_AVAHI_MARKERS}" ${ARGN})
  _pelorin_suites_using(jack "${PELORIN_JACK_MARKERS}" ${ARGN})
  _pelorin_suites_using(link "${PELORIN_REAL_TIME_LINK_MARKERS}" ${ARGN})
  if(NOT display AND NOT avahi AND NOT jack AND NOT link)
    return()
  endif()
  foreach(test IN LISTS ${tests})
    set(uses_display FALSE)
    set(uses_avahi FALSE)
    set(uses_jack FALSE)
    set(uses_link FALSE)
    # An entry of several suites, "First.*+Second.*", uses what any of them uses.
    string(REPLACE "+" ";" parts "${test}")
    foreach(part IN LISTS parts)
      foreach(resource display avahi jack link)
        _pelorin_entry_part_uses(uses "${part}" "${${resource}}")
        if(uses)
          set(uses_${resource} TRUE)
        endif()
      endforeach()
    endforeach()
    # A cost above any test's time in seconds: ctest starts these first. The slowed links
    # start before all, one after the other in the same four slots, while the other slots
    # run the rest: started among the other entries, they would wait until that many slots
    # are free at once, mostly at the end, and run there alone. Beside builds that fill the
    # cores (PELORIN_TEST_BESIDE_BUILDS, scripts/test's background builds) a shaped queue is
    # held up in bursts and fails their judgement: they come after the displays' and
    # daemons' chains then, and take their slots whenever that many are free.
    set(locks "")
    set(cost 0)
    if(uses_display)
      set_tests_properties("${test}" PROPERTIES RESOURCE_GROUPS "display:1")
      set(cost 10000)
    endif()
    foreach(lock avahi jack)
      if(uses_${lock})
        list(APPEND locks ${lock})
        set(cost 10000)
      endif()
    endforeach()
    if(uses_link)
      list(APPEND locks shaped-link)
      set_tests_properties("${test}" PROPERTIES PROCESSORS ${PELORIN_REAL_TIME_LINK_SLOTS})
      set(link_cost 20000)
      if(NOT "$ENV{PELORIN_TEST_BESIDE_BUILDS}" STREQUAL "")
        set(link_cost 1000)
      endif()
      if(cost LESS link_cost)
        set(cost ${link_cost})
      endif()
    endif()
    if(locks)
      set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    if(cost)
      set_tests_properties("${test}" PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()
