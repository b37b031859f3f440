# Shared build helpers.

include("${CMAKE_CURRENT_LIST_DIR}/PelorinSourceSuites.cmake")

# pelorin_demo_part_ends(): in a module scripts/demo builds, after what the demo's programs
# need. A configure with PELORIN_DEMO_ONLY reads no further in that file, so the tests
# there need none of their packages for the demo.
macro(pelorin_demo_part_ends)
  if(PELORIN_DEMO_ONLY)
    return()
  endif()
endmacro()

# pelorin_declare_test_frameworks(): in a configure for the packages alone
# (PELORIN_PACKAGE_ONLY), the test and benchmark frameworks' targets, declared without
# being looked for: the test programs that link them are never built there, and the
# frameworks' packages are the tests' own.
macro(pelorin_declare_test_frameworks)
  foreach(framework IN ITEMS GTest::gtest GTest::gmock GTest::gtest_main GTest::gmock_main benchmark::benchmark)
    add_library(${framework} INTERFACE IMPORTED)
  endforeach()
endmacro()

# pelorin_test_libraries(<prefix> <pkg-config modules...>): PkgConfig::<prefix>, the
# libraries only test programs link (XTest, which drives the test display). A configure for
# the packages alone declares the target without looking for them.
function(pelorin_test_libraries prefix)
  if(PELORIN_PACKAGE_ONLY)
    add_library(PkgConfig::${prefix} INTERFACE IMPORTED)
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
endfunction()

# pelorin_add_tests(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#                   [SOLO_SUITES <suites...>] [LONG_SUITES <suites...>]
#                   [THREADED_SUITES <suites...>] [UNSANITIZED_SUITES <suites...>]
#                   [SETUP_CASES <Suite.Case...>] [END_TO_END])
# One GoogleTest program. ctest runs the cases of a suite in one process (the test main
# gives every case its own machine-state root and resets the platform's hooks, see
# testbed/support): one entry "Suite.*" per suite, or "Suite.*/1", "Suite.*/2", ... when
# a suite has more cases than one entry should run, so that no entry holds up the others.
# A suite listed in SOLO_SUITES (with its prefix if parameterised, "Prefix/Suite") keeps
# one process per case, entries "Suite.Name": for suites that hold a turn on a shared
# resource (the test display, the Avahi daemon) for the life of a process, whose cases
# depend on state a process keeps by design, or whose cases run long (whole programs, up to
# a minute each), where the start of a process costs little and one process per case
# spreads them over the cores. A suite listed in LONG_SUITES gets the long time limit of
# pelorin_discover_suites (cases that take minutes on a slow sanitizer build). A suite
# listed in THREADED_SUITES (same form) runs threads of its own against the code under test:
# its entries carry the label "threads", and the ThreadSanitizer stage runs exactly those.
# A suite listed in UNSANITIZED_SUITES (same form) gains nothing from the sanitizers: it
# drives programs that are not ours (real hosts' sessions, Debian's plug-ins) or cannot
# load our sanitized modules at all, or it checks only what the sanitizers cannot see (the
# scripts, the installed layout, timing on a busy machine) of code other suites run under
# them. The sanitizer build (PELORIN_SANITIZE) has no entries
# for it; every other build runs it, so scripts/test runs it once, on the release build.
# A program whose sources define no other suite is left out of the sanitizer build's `all`
# (it builds when named) and has no entries there; every other build checks, when ctest
# starts, that the program has no suite but those.
# A case listed in SETUP_CASES ("Suite.Case") makes what the other cases of its suite read
# (a slow product made once for several checks): it has an entry of its own, which ctest
# runs before any entry of the suite, also when only one of those is picked (a fixture).
# The entries of threaded and unsanitized suites carry the labels "threads" and
# "unsanitized"; END_TO_END gives every entry of the program the label "end-to-end" (its
# cases run our programs and plug-ins whole, on streams paced in real time). The optimised
# build's stage of scripts/test runs the entries with any of these labels: where timing
# differs from the sanitizer build's, or that build has no entry. A program with none of
# them is built there only when asked for by name, and has no entries
# (PELORIN_TIMED_SUITES_ONLY).
function(pelorin_add_tests name)
  set(lists SOURCES LIBS ENV SOLO_SUITES LONG_SUITES THREADED_SUITES UNSANITIZED_SUITES SETUP_CASES)
  cmake_parse_arguments(T "END_TO_END" "" "${lists}" ${ARGN})
  set(listed_sources "${T_SOURCES}")
  set(only_unsanitized FALSE)
  if(T_UNSANITIZED_SUITES AND NOT PELORIN_TSAN)
    set(paths "")
    foreach(source IN LISTS T_SOURCES)
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND paths "${source}")
    endforeach()
    pelorin_sources_define_only(only_unsanitized "${T_UNSANITIZED_SUITES}" ${paths})
  endif()
  if(PELORIN_TSAN)
    pelorin_keep_threaded_suites(${name} T_SOURCES ${T_THREADED_SUITES})
  endif()
  # A program the build has no entries for is built only when named.
  set(unrun "")
  if((PELORIN_TIMED_SUITES_ONLY AND NOT (T_END_TO_END OR T_THREADED_SUITES OR T_UNSANITIZED_SUITES))
     OR PELORIN_PACKAGE_ONLY)
    set(unrun EXCLUDE_FROM_ALL)
  endif()
  if(PELORIN_SANITIZE AND only_unsanitized)
    set(unrun EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${unrun} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} pelorin_testmain GTest::gmock)
  # The batches follow the sources as listed, also where only some are kept.
  set_property(TARGET ${name} PROPERTY PELORIN_BATCH_ORDER "${listed_sources}")
  # Every ctest entry starts the program afresh: linked at a fixed address, it starts without
  # relocating its own image (over a million pointers under the sanitizers). ThreadSanitizer
  # keeps the position-independent form it expects.
  if(NOT PELORIN_TSAN)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # In the optimised build the code under test is optimised fully; the tests' own code is
  # no one's product, and optimising it fully costs more than any other part of that build.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  # Likewise the sanitizer build optimises the code under test only (-O1): the tests' own
  # sources are most of its compile time, and their speed matters little.
  if(PELORIN_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # GoogleTest's headers cost a test source more than its own cases do.
  pelorin_compile_in_batches(${name})
  if(unrun)
    return()
  endif()
  set(sources "")
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${source}")
  endforeach()
  # Discovery is scripted by the test main (testbed/support), not by the environment.
  pelorin_discover_suites(${name} SOLO_SUITES ${T_SOLO_SUITES} LONG_SUITES ${T_LONG_SUITES}
                          THREADED_SUITES ${T_THREADED_SUITES} UNSANITIZED_SUITES ${T_UNSANITIZED_SUITES}
                          SETUP_CASES ${T_SETUP_CASES} ENV ${T_ENV} SOURCES ${sources} END_TO_END ${T_END_TO_END}
                          ONLY_UNSANITIZED ${only_unsanitized})
  # Read after the discovery's include, which defines the entries and their list
  # ${name}_TESTS: entries that use the test display or the real DNS-SD daemon are
  # scheduled by ctest as users of those (cmake/PelorinSharedTestResources.cmake).
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_shared_resources.cmake")
  file(GENERATE OUTPUT "${script}"
       CONTENT "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PelorinSharedTestResources.cmake\")
pelorin_share_test_resources(${name}_TESTS \"${sources}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  # Under ThreadSanitizer the entries read the suppressions for system libraries
  # (cmake/tsan.supp), in front of the caller's TSAN_OPTIONS, which therefore win.
  if(PELORIN_TSAN)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_tsan_suppressions.cmake")
    file(GENERATE OUTPUT "${script}" CONTENT "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION
    [==[TSAN_OPTIONS=string_prepend:suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tsan.supp ]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# pelorin_compile_in_batches(<targets...>): the targets' sources compile in unity batches
# of eight when PELORIN_UNITY_BUILD is on. Parsing the same headers again for every source
# costs most of a build from scratch; each source therefore keeps its file-scope names
# (anonymous namespaces, statics, macros, using-directives) to names of its own.
# The batches are written here rather than by CMake's UNITY_BUILD, whose batch files name
# each source by its absolute path: a clone in another folder would then share no batch
# with the compiler cache. These name each source by its path in the tree, found through
# an include folder of the tree's root, which the cache sees relative to the build.
# They are made at the end of the directory, once its sources and their properties are
# all set; a source left out of CMake's batches (SKIP_UNITY_BUILD_INCLUSION, a generated
# source, one with compile settings of its own) is left out of these too.
function(pelorin_compile_in_batches)
  if(NOT PELORIN_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    # A deferred call reads its arguments when it runs: the target's name goes in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _pelorin_write_batches [[${target}]])")
    # GCC takes a source of a batch for a header and reports every class whose base or
    # member sits in that source's anonymous namespace (test fixtures, mostly).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

# _pelorin_write_batches(<target>): replaces the target's batched sources with batch files
# of eight (in the order the target lists them), each including its sources by their
# paths in the tree. Where the target keeps only some of the sources it lists
# (PELORIN_BATCH_ORDER, the ThreadSanitizer build's test programs), each batch is the one
# every other build makes less the sources left out: sources batched together nowhere else
# could clash on their file-scope names.
function(_pelorin_write_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(order ${target} PELORIN_BATCH_ORDER)
  if(NOT order)
    set(order "")
  endif()
  set(listed "")
  foreach(source IN LISTS order)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    list(APPEND listed "${path}")
  endforeach()
  # Sources added after the list (target_sources) come last, as they do everywhere.
  set(present "")
  set(all_sources "${order}")
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    list(APPEND present "${path}")
    if(NOT path IN_LIST listed)
      list(APPEND all_sources "${source}")
    endif()
  endforeach()
  set(kept "")
  set(batched "")
  set(left_out "")
  foreach(source IN LISTS all_sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    set(is_present FALSE)
    if(path IN_LIST present)
      set(is_present TRUE)
    endif()
    set(in_tree "")
    if(NOT source MATCHES "\\$<" AND source MATCHES "\\.(cpp|cc|cxx)$")
      file(RELATIVE_PATH in_tree "${PROJECT_SOURCE_DIR}" "${path}")
      if(in_tree MATCHES "^\\.\\./" OR IS_ABSOLUTE "${in_tree}")
        set(in_tree "")
      endif()
      foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
                       COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value "${path}" ${property})
        if(value)
          set(in_tree "")
        endif()
      endforeach()
    endif()
    if(in_tree STREQUAL "")
      if(is_present)
        list(APPEND kept "${source}")
      endif()
    else()
      list(APPEND batched "${in_tree}")
      if(NOT is_present)
        list(APPEND left_out "${in_tree}")
      endif()
    endif()
  endforeach()
  set(batches "")
  list(LENGTH batched count)
  foreach(start RANGE 0 ${count} 8)
    if(start EQUAL count)
      break()
    endif()
    list(SUBLIST batched ${start} 8 members)
    if(left_out)
      list(REMOVE_ITEM members ${left_out})
    endif()
    if(NOT members)
      continue()
    endif()
    list(TRANSFORM members REPLACE "(.+)" "#include \"\\1\"\n")
    list(JOIN members "" content)
    list(LENGTH batches index)
    set(batch "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/Batches/batch_${index}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}" @ONLY)
    list(APPEND batches "${batch}")
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  target_compile_options(${target} PRIVATE "SHELL:-iquote ${PROJECT_SOURCE_DIR}")
endfunction()

# pelorin_discover_suites(<target> [SOLO_SUITES <suites...>] [LONG_SUITES <suites...>]
# [THREADED_SUITES <suites...>] [UNSANITIZED_SUITES <suites...>] [ENV <VAR=value...>]
# [SOURCES <test sources...>] [SUITES_APART] [END_TO_END <true or false>]
# [ONLY_UNSANITIZED <true or false>]): the program's
# cases become ctest entries when ctest starts (listed again only after the program
# changed), by cmake/PelorinSuiteDiscovery.cmake. The SOURCES show which suites use a
# shared resource and keep their entries to themselves, as every suite does with
# SUITES_APART (for a program whose suites reach a resource in ways the sources do not
# show). ONLY_UNSANITIZED true says the sanitizer build leaves the program out, its
# sources showing only unsanitized suites: ctest stops where it has another. The include file sets <target>_TESTS to the entries' names, so that an include
# file added after it can set properties on them, and stops ctest when another program has
# an entry of the same name (cmake/PelorinUniqueEntryNames.cmake).
function(pelorin_discover_suites target)
  cmake_parse_arguments(D "SUITES_APART" "END_TO_END;ONLY_UNSANITIZED"
                        "SOLO_SUITES;LONG_SUITES;THREADED_SUITES;UNSANITIZED_SUITES;SETUP_CASES;ENV;SOURCES" ${ARGN})
  # The sanitizer build leaves the unsanitized suites out; every other keeps them. The
  # ThreadSanitizer build holds only threaded suites, so it has none to look for, and only
  # their set-up cases.
  set(unsanitized "${D_UNSANITIZED_SUITES}")
  set(setup "${D_SETUP_CASES}")
  if(PELORIN_TSAN)
    set(unsanitized "")
    set(setup "")
    foreach(case IN LISTS D_SETUP_CASES)
      string(REGEX REPLACE "\\.[^.]*$" "" suite "${case}")
      list(FIND D_THREADED_SUITES "${suite}" threaded)
      if(threaded GREATER -1)
        list(APPEND setup "${case}")
      endif()
    endforeach()
  endif()
  set(left_out "")
  if(PELORIN_SANITIZE)
    set(left_out "${unsanitized}")
  endif()
  set(end_to_end FALSE)
  if(D_END_TO_END)
    set(end_to_end TRUE)
  endif()
  set(only_unsanitized FALSE)
  if(D_ONLY_UNSANITIZED)
    set(only_unsanitized TRUE)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(script "${PROJECT_SOURCE_DIR}/cmake/PelorinSuiteDiscovery.cmake")
  set(resources "${PROJECT_SOURCE_DIR}/cmake/PelorinSharedTestResources.cmake")
  set(v "PELORIN_SUITES")
  set(exe "$<TARGET_FILE:${target}>")
  # The time-out is a safety net: 180 s for one case (480 s in a long suite), 90 s more
  # for each further case of an entry (the slowest cases take a minute or more on a busy
  # sanitizer build, two for a long suite's: a machine twice as slow still ends them), at
  # most 15 minutes. A test's own nets stay shorter (testsupport::CheckSafetyNet).
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${base}_tests.cmake]==]
     OR NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${exe}]==]
     OR NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \${CMAKE_CURRENT_LIST_FILE}
     OR NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${script}]==]
     OR NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${resources}]==])
    set(${v}_EXECUTABLE [==[${exe}]==])
    set(${v}_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(${v}_OUTPUT [==[${base}_tests.cmake]==])
    set(${v}_LIST_VARIABLE [==[${target}_TESTS]==])
    set(${v}_ENVIRONMENT [==[${D_ENV}]==])
    set(${v}_SOLO [==[${D_SOLO_SUITES}]==])
    set(${v}_LONG [==[${D_LONG_SUITES}]==])
    set(${v}_THREADED [==[${D_THREADED_SUITES}]==])
    set(${v}_UNSANITIZED [==[${unsanitized}]==])
    set(${v}_LEFT_OUT [==[${left_out}]==])
    set(${v}_SETUP [==[${setup}]==])
    set(${v}_SOURCES [==[${D_SOURCES}]==])
    set(${v}_APART ${D_SUITES_APART})
    set(${v}_END_TO_END ${end_to_end})
    set(${v}_ONLY_UNSANITIZED ${only_unsanitized})
    set(${v}_CHUNK 16)
    set(${v}_TIMEOUT 180)
    set(${v}_TIMEOUT_LONG 480)
    set(${v}_TIMEOUT_PER_CASE 90)
    set(${v}_TIMEOUT_MAX 900)
    set(${v}_DISCOVERY_TIMEOUT 60)
    include([==[${script}]==])
    pelorin_list_suite_tests(${v})
  endif()
  include([==[${base}_tests.cmake]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/PelorinUniqueEntryNames.cmake]==])
  pelorin_claim_entry_names(${target} \${${target}_TESTS})
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# pelorin_export_list(<target> <version-script>): keep only the listed symbols exported.
function(pelorin_export_list target script)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# pelorin_keep_threaded_suites(<target> <sources-variable> <suites...>): in the
# ThreadSanitizer build a test program with threaded suites keeps its support sources and
# only the test sources that define those suites, and joins the target tsan_scenarios; its
# other cases never run there and would only be compiled. A test source is read again
# whenever it changes.
function(pelorin_keep_threaded_suites target sources_variable)
  if(NOT ARGN)
    return()
  endif()
  # A parameterised suite is declared with its prefix ("Prefix/Suite"); its source names
  # only the suite.
  set(names "")
  foreach(suite IN LISTS ARGN)
    string(REGEX REPLACE "^.*/" "" suite "${suite}")
    list(APPEND names "${suite}")
  endforeach()
  list(JOIN names "|" names)
  set(kept "")
  foreach(source IN LISTS ${sources_variable})
    if(source MATCHES "_test\\.cpp$")
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
      file(STRINGS "${path}" defined REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\((${names}),")
      if(NOT defined)
        continue()
      endif()
    endif()
    list(APPEND kept "${source}")
  endforeach()
  set(${sources_variable} "${kept}" PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY PELORIN_TSAN_PROGRAMS ${target})
endfunction()

# Every module and shared library binds its symbols when it is loaded (-z now): under a
# host that loads lazily, the first call of a function (recvmmsg, epoll_wait) would
# otherwise run the loader's symbol look-up, and take its lock, on the audio thread.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-z,now")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,-z,now")

# pelorin_collect_modules(<directory> <list-variable>): the shared-library and module
# targets defined in the directory and below it, except those never built by default.
function(pelorin_collect_modules directory result)
  set(found "")
  get_property(excluded DIRECTORY "${directory}" PROPERTY EXCLUDE_FROM_ALL)
  if(NOT excluded)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(skipped ${target} EXCLUDE_FROM_ALL)
      if(type MATCHES "^(SHARED|MODULE)_LIBRARY$" AND NOT skipped)
        list(APPEND found ${target})
      endif()
    endforeach()
    get_property(children DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
      pelorin_collect_modules("${child}" below)
      list(APPEND found ${below})
    endforeach()
  endif()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# A ctest entry that reads the dynamic section of every module and shared library the
# build makes and fails for one that does not bind at load time. Runs once the top
# directory is read, when every target is known.
function(pelorin_add_bind_now_check)
  find_program(PELORIN_READELF readelf REQUIRED)
  pelorin_collect_modules("${PROJECT_SOURCE_DIR}" modules)
  set(files "")
  foreach(target IN LISTS modules)
    string(APPEND files "$<TARGET_FILE:${target}>\n")
  endforeach()
  set(list "${PROJECT_BINARY_DIR}/bind_now_modules.txt")
  file(GENERATE OUTPUT "${list}" CONTENT "${files}")
  add_test(NAME ModuleLinking.EveryModuleBindsAtLoad
           COMMAND ${CMAKE_COMMAND} -DREADELF=${PELORIN_READELF} -DMODULES=${list}
                   -P ${PROJECT_SOURCE_DIR}/cmake/PelorinCheckBindNow.cmake)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL pelorin_add_bind_now_check)
