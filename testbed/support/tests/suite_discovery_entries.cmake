# The ctest entries written for a program's listing: which suites share a process, which
# keep theirs, and what the shared entries run and carry; and that ctest's reading of the
# shared resources sees every suite of a shared entry and starts a shaped link first
# unless builds share the cores; and that a program the sanitizer build leaves out stops
# ctest where it has a suite its unsanitized list does not name. Run with cmake -DWORK=<folder> -P;
# fails on the first wrong result.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/PelorinSuiteDiscovery.cmake")

file(REMOVE_RECURSE "${WORK}")
set(long_a "SuiteWithANameLongEnoughThatThreeOfThemFillAnEntryNameAlmostWholeA")
set(long_b "SuiteWithANameLongEnoughThatThreeOfThemFillAnEntryNameAlmostWholeB")
set(long_c "SuiteWithANameLongEnoughThatThreeOfThemFillAnEntryNameAlmostWholeC")
set(long_d "SuiteWithANameLongEnoughThatThreeOfThemFillAnEntryNameAlmostWholeD")
set(big "")
foreach(i RANGE 1 9)
  string(APPEND big "  Case${i}\n")
endforeach()
# What --gtest_list_tests prints, parameters' comments included.
file(WRITE "${WORK}/listing.txt" "Small1.
  A
  B
  C
Rows/Param.
  Case/0  # GetParam() = 1
  Case/1  # GetParam() = 2
Typed/0.  # TypeParam = int
  Works
Display.
  Shows
Rows/ParamShows.
  Row/0  # GetParam() = 1
TypedShows/0.  # TypeParam = int
  Shows
Small2.
  DISABLED_Off
  On
Threaded.
  Races
Solo.
  One
  Two
Made.
  Make
  Read
Big.
${big}Small3.
  X
Long.
  Runs
${long_a}.
  One
${long_b}.
  One
${long_c}.
  One
${long_d}.
  One
")
file(WRITE "${WORK}/program" "#!/bin/sh\ncat '${WORK}/listing.txt'\n")
file(CHMOD "${WORK}/program" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${WORK}/display_test.cpp" [=[
TEST(Display, Shows) { ASSERT_TRUE(testsupport::TakeDisplayTurn(":0", nullptr)); }
TEST(Small1, A) {}
TEST_P(ParamShows, Row) { remotetest::StartGuiToolkit(); }
TYPED_TEST(TypedShows, Shows) { remotetest::StartGuiToolkit(); }
TEST(PacedLink, Loses) { PlayInRealTime(4); }
]=])

set(P_EXECUTABLE "${WORK}/program")
set(P_WORKING_DIRECTORY "${WORK}")
set(P_OUTPUT "${WORK}/entries.cmake")
set(P_LIST_VARIABLE ENTRIES)
set(P_ENVIRONMENT "A=1")
set(P_SOLO Solo)
set(P_LONG Long)
set(P_THREADED Threaded)
set(P_UNSANITIZED "")
set(P_LEFT_OUT "")
set(P_SETUP Made.Make)
set(P_SOURCES "${WORK}/display_test.cpp")
set(P_APART FALSE)
set(P_END_TO_END FALSE)
set(P_CHUNK 4)
set(P_TIMEOUT 180)
set(P_TIMEOUT_LONG 480)
set(P_TIMEOUT_PER_CASE 90)
set(P_TIMEOUT_MAX 900)
set(P_DISCOVERY_TIMEOUT 60)

# Records what the entries' file asks of ctest.
function(add_test name executable filter)
  set_property(GLOBAL PROPERTY "FILTER ${name}" "${filter}")
endfunction()
function(set_tests_properties name)
  cmake_parse_arguments(P "" "" "PROPERTIES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY "PROPERTIES ${name}" ${P_PROPERTIES})
endfunction()
# property(<out> <entry> <property>): the value the entry's file gave the property.
function(property out name key)
  get_property(all GLOBAL PROPERTY "PROPERTIES ${name}")
  set(value "")
  list(FIND all "${key}" at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET all ${at} value)
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}:\n  got      ${actual}\n  expected ${expected}")
  endif()
endfunction()

pelorin_list_suite_tests(P)
include("${WORK}/entries.cmake")

# Small suites share an entry, in the listing's order, up to the chunk's cases (4 here)
# or a name's length; a suite on the display (a parameterised or typed one too), a solo suite, a
# set-up suite and a large one keep entries of their own, and a threaded or long suite
# shares with its kind only.
set(shared "Rows/Param.*+Typed/0.*+Small2.*")
expect("the entries" "${ENTRIES}"
       "Small1.*;Display.*;Rows/ParamShows.*;TypedShows/0.*;Small2.DISABLED_Off;Solo.One;Solo.Two;Made.Make;Made.*;Big.*/1;Big.*/2;Big.*/3;${shared};Small3.*+${long_a}.*+${long_b}.*;${long_c}.*+${long_d}.*;Threaded.*;Long.*")
get_property(filter GLOBAL PROPERTY "FILTER ${shared}")
expect("the shared entry's cases" "${filter}" "--gtest_filter=Rows/Param.Case/0:Rows/Param.Case/1:Typed/0.Works:Small2.On")
property(timeout "${shared}" TIMEOUT)
expect("the shared entry's time limit" "${timeout}" 450)
property(timeout "Long.*" TIMEOUT)
expect("the long suite's time limit" "${timeout}" 480)
property(labels "Threaded.*" LABELS)
expect("the threaded entry's labels" "${labels}" threads)
property(labels "${shared}" LABELS)
expect("the shared entry's labels" "${labels}" "")
# The environment's list is split into the properties' list.
get_property(all GLOBAL PROPERTY "PROPERTIES ${shared}")
if(NOT "A=1" IN_LIST all OR NOT "PELORIN_TEST_TIMEOUT=450" IN_LIST all)
  message(FATAL_ERROR "the shared entry's environment: ${all}")
endif()
property(required "Made.*" FIXTURES_REQUIRED)
expect("the set-up suite's fixture" "${required}" Made.Make)
property(disabled "Small2.DISABLED_Off" DISABLED)
expect("the disabled case" "${disabled}" TRUE)

# ctest's reading of the resources: an entry uses what any of its suites uses.
pelorin_share_test_resources(ENTRIES "${WORK}/display_test.cpp")
property(groups "${shared}" RESOURCE_GROUPS)
expect("the display of ${shared}" "${groups}" "")
foreach(name "Display.*" "Small1.*+Display.*" "Rows/Param.*+Display.*/2" "TypedShows/0.*")
  set(one "${name}")
  pelorin_share_test_resources(one "${WORK}/display_test.cpp")
  property(groups "${name}" RESOURCE_GROUPS)
  expect("the display of ${name}" "${groups}" display:1)
endforeach()

# A shaped-link entry starts before all, unless builds share the cores.
foreach(beside_cost "/20000" "1/1000")
  string(REPLACE "/" ";" beside_cost "${beside_cost}")
  list(GET beside_cost 0 beside)
  list(GET beside_cost 1 expected)
  set(ENV{PELORIN_TEST_BESIDE_BUILDS} "${beside}")
  set(one "PacedLink.*")
  set_property(GLOBAL PROPERTY "PROPERTIES PacedLink.*" "")
  pelorin_share_test_resources(one "${WORK}/display_test.cpp")
  property(cost "PacedLink.*" COST)
  property(lock "PacedLink.*" RESOURCE_LOCK)
  expect("the shaped link's cost and lock beside builds '${beside}'" "${cost} ${lock}" "${expected} shaped-link")
endforeach()
unset(ENV{PELORIN_TEST_BESIDE_BUILDS})

# With SUITES_APART no suite shares.
set(P_APART TRUE)
pelorin_list_suite_tests(P)
include("${WORK}/entries.cmake")
expect("the entries apart" "${ENTRIES}"
       "Small1.*;Rows/Param.*;Typed/0.*;Display.*;Rows/ParamShows.*;TypedShows/0.*;Small2.DISABLED_Off;Small2.*;Threaded.*;Solo.One;Solo.Two;Made.Make;Made.*;Big.*/1;Big.*/2;Big.*/3;Small3.*;Long.*;${long_a}.*;${long_b}.*;${long_c}.*;${long_d}.*")
# Where the sanitizer build leaves the program out, its sources showing only unsanitized
# suites, a suite its list does not name (defined where the sources are not read) stops
# ctest, in a process of its own here; with every suite named, the entries are written.
set(P_APART FALSE)
set(P_ONLY_UNSANITIZED TRUE)
set(named Small1 Rows/Param Typed/0 Display Rows/ParamShows TypedShows/0 Small2 Solo Made Big Small3 Long ${long_a}
          ${long_b} ${long_c} ${long_d})
foreach(unnamed "Threaded" "")
  set(P_UNSANITIZED ${named})
  if(unnamed STREQUAL "")
    list(APPEND P_UNSANITIZED Threaded)
  endif()
  set(child "include([==[${CMAKE_CURRENT_LIST_DIR}/../../../cmake/PelorinSuiteDiscovery.cmake]==])\n")
  foreach(key EXECUTABLE WORKING_DIRECTORY OUTPUT LIST_VARIABLE ENVIRONMENT SOLO LONG THREADED UNSANITIZED LEFT_OUT
              SETUP SOURCES APART END_TO_END ONLY_UNSANITIZED CHUNK TIMEOUT TIMEOUT_LONG TIMEOUT_PER_CASE TIMEOUT_MAX
              DISCOVERY_TIMEOUT)
    string(APPEND child "set(P_${key} [==[${P_${key}}]==])\n")
  endforeach()
  string(APPEND child "pelorin_list_suite_tests(P)\n")
  file(WRITE "${WORK}/only_unsanitized.cmake" "${child}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK}/only_unsanitized.cmake" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  # CMake wraps its messages.
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  set(stopped FALSE)
  if(NOT result EQUAL 0 AND errors MATCHES "has the suite Threaded, which its UNSANITIZED_SUITES do not name")
    set(stopped TRUE)
  elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "the listing with every suite unsanitized failed otherwise (${result}):\n${errors}")
  endif()
  set(expected FALSE)
  if(unnamed)
    set(expected TRUE)
  endif()
  expect("ctest stopped where '${unnamed}' was not named" "${stopped}" "${expected}")
endforeach()

file(REMOVE_RECURSE "${WORK}")
