# Shared build helpers.

# pelorin_add_tests(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>])
# One GoogleTest program; ctest runs each test case on its own, in its own process,
# with its own machine-state root (see testbed/support). Tests that use the test
# display or the real DNS-SD daemon are scheduled by ctest as users of those
# (cmake/PelorinSharedTestResources.cmake).
function(pelorin_add_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} pelorin_testmain GTest::gmock)
  # Every test case starts the program afresh: linked at a fixed address, it starts without
  # relocating its own image (over a million pointers under the sanitizers). ThreadSanitizer
  # keeps the position-independent form it expects.
  if(NOT PELORIN_TSAN)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # In the optimised build the code under test is optimised fully; the tests' own code is
  # no one's product, and optimising it fully costs more than any other part of that build.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  # Discovery is scripted in every test unless a test picks the Avahi driver itself,
  # so no test ever browses a real network.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 180 ENVIRONMENT "PELORIN_DNSSD=scripted;${T_ENV}")
  # Read after the include gtest_discover_tests added, which defines the tests and
  # their list ${name}_TESTS.
  set(sources "")
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${source}")
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_shared_resources.cmake")
  file(GENERATE OUTPUT "${script}"
       CONTENT "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PelorinSharedTestResources.cmake\")
pelorin_share_test_resources(${name}_TESTS \"${sources}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# pelorin_export_list(<target> <version-script>): keep only the listed symbols exported.
function(pelorin_export_list target script)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
