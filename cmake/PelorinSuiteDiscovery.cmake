# Read at ctest time (see pelorin_discover_suites): lists a test program's cases and
# writes the ctest entries for them. A suite runs in one process, cut into chunks of at
# most CHUNK cases; a suite named in SOLO runs each case in a process of its own, and so
# does a disabled case (marked DISABLED, as ctest shows it). Small suites share a process:
# suites of the same labels and time limit that use no shared resource (the SOURCES show
# which, cmake/PelorinSharedTestResources.cmake) and set up nothing for each other run
# together in the order the program lists them, up to CHUNK cases, in an entry named after
# all of them ("First.*+Second.*"). Starting a sanitized test program costs more than most
# suites' cases, and far more with many starting side by side. An entry's time limit starts
# at TIMEOUT, or at TIMEOUT_LONG for a suite named in LONG; the entry's process finds it in
# PELORIN_TEST_TIMEOUT, so that its own safety nets can be held shorter. The entries of a
# suite named in THREADED carry the label "threads" (the ThreadSanitizer stage runs those),
# those of a suite named in UNSANITIZED the label "unsanitized", and every entry of a program
# whose END_TO_END is true the label "end-to-end" (the optimised build's stage runs the
# entries with any of the three).
# A suite named in LEFT_OUT (the unsanitized suites, in the sanitizer build) gets no entry.
# Where ONLY_UNSANITIZED is true (the sanitizer build leaves the program out, its sources
# showing no suite but unsanitized ones) a suite not named in UNSANITIZED stops ctest.
# A case named in SETUP ("Suite.Case") makes what the other cases of its suite read: it
# runs in an entry of its own, which sets up a ctest fixture of its name that every other
# entry of the suite requires, so that ctest runs it first, also when only one of those is
# picked.

include("${CMAKE_CURRENT_LIST_DIR}/PelorinSkipPattern.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/PelorinSharedTestResources.cmake")

# A longer name would not fit a file name (scripts/test keeps a failed entry's output in
# Testing/failed/NAME.log).
set(PELORIN_SHARED_ENTRY_NAME_MAX 200)

# The entries carry no cost of their own: ctest starts the longest first by the times
# it keeps of earlier runs (Testing/Temporary/CTestCostData.txt), which scripts/test
# seeds in a fresh build from tests/entry-times/. Entries that use a shared resource get
# a cost above any time (cmake/PelorinSharedTestResources.cmake) and start before all.

# _pelorin_suite_entry(<out> <name> <timeout> <cases...>): the add_test and property
# lines of one entry that runs <cases> in one process.
function(_pelorin_suite_entry out name timeout)
  list(JOIN ARGN ":" filter)
  set(text "add_test([==[${name}]==] [==[${S_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==]")
  string(APPEND text " --gtest_also_run_disabled_tests)\n")
  string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES")
  string(APPEND text " WORKING_DIRECTORY [==[${S_WORKING_DIRECTORY}]==]")
  string(APPEND text " SKIP_REGULAR_EXPRESSION [==[${PELORIN_ALL_SKIPPED_RE}]==]")
  set(environment ${S_ENVIRONMENT} "PELORIN_TEST_TIMEOUT=${timeout}")
  string(APPEND text " TIMEOUT ${timeout} ENVIRONMENT [==[${environment}]==])\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The safety net grows with the cases an entry runs, within a bound.
function(_pelorin_entry_timeout out first count)
  math(EXPR seconds "${first} + ${S_TIMEOUT_PER_CASE} * (${count} - 1)")
  if(seconds GREATER S_TIMEOUT_MAX)
    set(seconds ${S_TIMEOUT_MAX})
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# _pelorin_add_suite(<suite> <cases...>): appends the entries of one suite to text/names,
# unless the build leaves it out.
macro(_pelorin_add_suite suite)
  if(S_ONLY_UNSANITIZED AND NOT "${suite}" IN_LIST S_UNSANITIZED)
    message(FATAL_ERROR "${S_EXECUTABLE} has the suite ${suite}, which its UNSANITIZED_SUITES do not name, but its "
                        "sources show no suite but those, so the sanitizer build leaves it out (cmake/PelorinSourceSuites"
                        ".cmake): define it with TEST, TEST_F or TEST_P at the start of a line, so that the "
                        "sanitizer build sees it, or name it there if the sanitizers gain nothing on it")
  endif()
  foreach(_case IN ITEMS ${ARGN})
    list(FIND S_SETUP "${suite}.${_case}" _setup)
    if(_setup GREATER -1)
      list(APPEND setup_found "${suite}.${_case}")
    endif()
  endforeach()
  list(FIND S_UNSANITIZED "${suite}" _unsanitized)
  if(_unsanitized GREATER -1)
    list(APPEND unsanitized_found "${suite}")
    # Threaded too, it is there, only left out of this build.
    list(APPEND threaded_found "${suite}")
  endif()
  list(FIND S_LEFT_OUT "${suite}" _left_out)
  if(_left_out EQUAL -1)
    _pelorin_add_suite_entries("${suite}" ${ARGN})
  endif()
endmacro()

# _pelorin_entry_labels(<out> <threaded> <unsanitized>): the labels of an entry whose
# suites are threaded and unsanitized (TRUE or FALSE) in the program.
function(_pelorin_entry_labels out threaded unsanitized)
  set(labels "")
  if(threaded)
    list(APPEND labels threads)
  endif()
  if(unsanitized)
    list(APPEND labels unsanitized)
  endif()
  if(S_END_TO_END)
    list(APPEND labels end-to-end)
  endif()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# _pelorin_shared_entry_name(<out> <suites>): the name of an entry that runs the suites.
function(_pelorin_shared_entry_name out suites)
  list(JOIN suites ".*+" name)
  set(${out} "${name}.*" PARENT_SCOPE)
endfunction()

# _pelorin_flush_shared(<group>): writes the entry of the suites gathered for <group>
# ("<threaded>/<unsanitized>/<long>") and empties it.
macro(_pelorin_flush_shared group)
  if(NOT "${_shared_${group}_suites}" STREQUAL "")
    list(LENGTH _shared_${group}_cases _shared_count)
    _pelorin_shared_entry_name(_shared_name "${_shared_${group}_suites}")
    string(REPLACE "/" ";" _shared_key "${group}")
    list(GET _shared_key 0 _shared_threaded)
    list(GET _shared_key 1 _shared_unsanitized)
    list(GET _shared_key 2 _shared_long)
    set(_shared_first ${S_TIMEOUT})
    if(_shared_long)
      set(_shared_first ${S_TIMEOUT_LONG})
    endif()
    _pelorin_entry_timeout(_shared_timeout ${_shared_first} ${_shared_count})
    _pelorin_suite_entry(_entry "${_shared_name}" ${_shared_timeout} ${_shared_${group}_cases})
    string(APPEND text "${_entry}")
    _pelorin_entry_labels(_shared_labels ${_shared_threaded} ${_shared_unsanitized})
    if(_shared_labels)
      string(APPEND text "set_tests_properties([==[${_shared_name}]==] PROPERTIES LABELS [==[${_shared_labels}]==])\n")
    endif()
    list(APPEND names "${_shared_name}")
    set(_shared_${group}_suites "")
    set(_shared_${group}_cases "")
  endif()
endmacro()

# _pelorin_share_process(<suite> <group> <cases...>): adds a small suite to the entry
# gathered for its group, writing that entry first when the suite would not fit.
macro(_pelorin_share_process suite group)
  list(LENGTH _shared_${group}_cases _shared_held)
  set(_shared_new ${ARGN})
  list(LENGTH _shared_new _shared_more)
  math(EXPR _shared_held "${_shared_held} + ${_shared_more}")
  _pelorin_shared_entry_name(_shared_name "${_shared_${group}_suites};${suite}")
  string(LENGTH "${_shared_name}" _shared_length)
  if(_shared_held GREATER S_CHUNK OR _shared_length GREATER PELORIN_SHARED_ENTRY_NAME_MAX)
    _pelorin_flush_shared("${group}")
  endif()
  list(APPEND _shared_${group}_suites "${suite}")
  list(APPEND _shared_${group}_cases ${_shared_new})
  if(NOT "${group}" IN_LIST shared_groups)
    list(APPEND shared_groups "${group}")
  endif()
endmacro()

# _pelorin_add_suite_entries(<suite> <cases...>): the entries of a suite the build runs.
macro(_pelorin_add_suite_entries suite)
  set(_enabled "")
  set(_first ${S_TIMEOUT})
  set(_long FALSE)
  if("${suite}" IN_LIST S_LONG)
    set(_first ${S_TIMEOUT_LONG})
    set(_long TRUE)
  endif()
  set(_threaded FALSE)
  if("${suite}" IN_LIST S_THREADED)
    list(APPEND threaded_found "${suite}")
    set(_threaded TRUE)
  endif()
  set(_unsanitized FALSE)
  if("${suite}" IN_LIST S_UNSANITIZED)
    set(_unsanitized TRUE)
  endif()
  set(_solo FALSE)
  if("${suite}" IN_LIST S_SOLO)
    set(_solo TRUE)
  endif()
  list(LENGTH names _first_name_index)
  set(_fixture "")
  foreach(_case IN ITEMS ${ARGN})
    set(_full "${suite}.${_case}")
    list(FIND S_SETUP "${_full}" _setup)
    if(_case MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
      _pelorin_suite_entry(_entry "${_full}" ${_first} "${_full}")
      string(APPEND text "${_entry}set_tests_properties([==[${_full}]==] PROPERTIES DISABLED TRUE)\n")
      list(APPEND names "${_full}")
    elseif(_setup GREATER -1)
      _pelorin_suite_entry(_entry "${_full}" ${_first} "${_full}")
      string(APPEND text "${_entry}set_tests_properties([==[${_full}]==] PROPERTIES")
      string(APPEND text " FIXTURES_SETUP [==[${_full}]==])\n")
      list(APPEND names "${_full}")
      set(_fixture "${_full}")
    elseif(_solo)
      _pelorin_suite_entry(_entry "${_full}" ${_first} "${_full}")
      string(APPEND text "${_entry}")
      list(APPEND names "${_full}")
    else()
      list(APPEND _enabled "${_full}")
    endif()
  endforeach()
  list(LENGTH _enabled _count)
  _pelorin_entry_part_uses(_uses_resources "${suite}.*" "${resource_users}")
  set(_shares FALSE)
  if(_count GREATER 0 AND _count LESS_EQUAL S_CHUNK AND _fixture STREQUAL "" AND NOT _uses_resources AND NOT S_APART)
    set(_shares TRUE)
  elseif(_count GREATER 0)
    # Chunks as even as they can be, in the order the program lists the cases.
    math(EXPR _chunks "(${_count} + ${S_CHUNK} - 1) / ${S_CHUNK}")
    set(_begin 0)
    foreach(_chunk RANGE 1 ${_chunks})
      math(EXPR _end "${_count} * ${_chunk} / ${_chunks}")
      math(EXPR _length "${_end} - ${_begin}")
      list(SUBLIST _enabled ${_begin} ${_length} _cases)
      if(_chunks EQUAL 1)
        set(_name "${suite}.*")
      else()
        set(_name "${suite}.*/${_chunk}")
      endif()
      _pelorin_entry_timeout(_timeout ${_first} ${_length})
      _pelorin_suite_entry(_entry "${_name}" ${_timeout} ${_cases})
      string(APPEND text "${_entry}")
      list(APPEND names "${_name}")
      set(_begin ${_end})
    endforeach()
  endif()
  set(_suite_names "")
  list(LENGTH names _last_name_index)
  if(_last_name_index GREATER _first_name_index)
    list(SUBLIST names ${_first_name_index} -1 _suite_names)
  endif()
  _pelorin_entry_labels(_labels ${_threaded} ${_unsanitized})
  if(_labels)
    foreach(_name IN LISTS _suite_names)
      string(APPEND text "set_tests_properties([==[${_name}]==] PROPERTIES LABELS [==[${_labels}]==])\n")
    endforeach()
  endif()
  if(NOT _fixture STREQUAL "")
    foreach(_name IN LISTS _suite_names)
      if(NOT _name STREQUAL _fixture)
        string(APPEND text "set_tests_properties([==[${_name}]==] PROPERTIES")
        string(APPEND text " FIXTURES_REQUIRED [==[${_fixture}]==])\n")
      endif()
    endforeach()
  endif()
  if(_shares)
    _pelorin_share_process("${suite}" "${_threaded}/${_unsanitized}/${_long}" ${_enabled})
  endif()
endmacro()

# pelorin_list_suite_tests(<prefix>): reads its settings from the variables <prefix>_EXECUTABLE,
# _WORKING_DIRECTORY, _OUTPUT, _LIST_VARIABLE, _ENVIRONMENT (a list), _SOLO (suites), _LONG
# (suites), _THREADED (suites), _UNSANITIZED (suites), _LEFT_OUT (suites), _SETUP (cases),
# _SOURCES (the program's test sources), _APART (true: no suites share an entry),
# _END_TO_END (true or false), _ONLY_UNSANITIZED (true or false), _CHUNK, _TIMEOUT, _TIMEOUT_LONG, _TIMEOUT_PER_CASE,
# _TIMEOUT_MAX and _DISCOVERY_TIMEOUT (variables, since arguments would split the
# environment's list).
function(pelorin_list_suite_tests prefix)
  foreach(key EXECUTABLE WORKING_DIRECTORY OUTPUT LIST_VARIABLE ENVIRONMENT SOLO LONG THREADED UNSANITIZED LEFT_OUT
              SETUP SOURCES APART END_TO_END ONLY_UNSANITIZED CHUNK TIMEOUT TIMEOUT_LONG TIMEOUT_PER_CASE TIMEOUT_MAX
              DISCOVERY_TIMEOUT)
    set(S_${key} "${${prefix}_${key}}")
  endforeach()
  # A suite that takes a turn on a shared resource keeps its entries to itself: sharing
  # would hold the others' cases up in that turn.
  _pelorin_suites_using(resource_users "${PELORIN_SHARED_RESOURCE_MARKERS}" ${S_SOURCES})
  set(shared_groups "")
  execute_process(COMMAND "${S_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${S_WORKING_DIRECTORY}"
                  TIMEOUT ${S_DISCOVERY_TIMEOUT}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "listing the cases of ${S_EXECUTABLE} failed (${result}):\n${listing}${errors}")
  endif()

  set(text "")
  set(names "")
  set(threaded_found "")
  set(unsanitized_found "")
  set(setup_found "")
  set(suite "")
  set(cases "")
  # Without the parameters' comments a case's line holds only its name; brackets and ';'
  # (never in a name) would upset the split into a list of lines.
  string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
  string(REGEX REPLACE "[][;]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ #]+)")
      list(APPEND cases "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ #]+)\\.")
      set(next "${CMAKE_MATCH_1}")
      if(NOT suite STREQUAL "")
        _pelorin_add_suite("${suite}" ${cases})
      endif()
      set(suite "${next}")
      set(cases "")
    endif()
  endforeach()
  if(NOT suite STREQUAL "")
    _pelorin_add_suite("${suite}" ${cases})
  endif()
  foreach(group IN LISTS shared_groups)
    _pelorin_flush_shared("${group}")
  endforeach()
  # A declared threaded suite that the program no longer has (renamed, moved) would leave
  # the ThreadSanitizer stage without it and no one the wiser.
  foreach(declared IN LISTS S_THREADED)
    list(FIND threaded_found "${declared}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${S_EXECUTABLE} has no suite ${declared}, which its THREADED_SUITES name")
    endif()
  endforeach()
  # Likewise a declared unsanitized suite that was renamed would run in the sanitizer build again.
  foreach(declared IN LISTS S_UNSANITIZED)
    list(FIND unsanitized_found "${declared}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${S_EXECUTABLE} has no suite ${declared}, which its UNSANITIZED_SUITES name")
    endif()
  endforeach()
  # And a renamed set-up case would leave the cases that read what it makes to run alone.
  foreach(declared IN LISTS S_SETUP)
    list(FIND setup_found "${declared}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${S_EXECUTABLE} has no case ${declared}, which its SETUP_CASES name")
    endif()
  endforeach()

  set(list_text "set(${S_LIST_VARIABLE}")
  foreach(name IN LISTS names)
    string(APPEND list_text " [==[${name}]==]")
  endforeach()
  file(WRITE "${S_OUTPUT}" "${text}${list_text})\n")
endfunction()
