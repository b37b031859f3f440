# Whether a program's sources define only the suites named (the sanitizer build leaves out
# a program of unsanitized suites only): run with cmake -DWORK=<folder> -P on sources
# written here; fails on the first wrong answer.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/PelorinSourceSuites.cmake")

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/scripts_test.cpp" [=[
class ScriptRuns : public testing::TestWithParam<int> {};
TEST_P(ScriptRuns, Pass) {}
INSTANTIATE_TEST_SUITE_P(
    Help, ScriptRuns, testing::Values(1, 2));
INSTANTIATE_TEST_SUITE_P(Refusals,
                         ScriptRuns, testing::Values(3));
TEST(ScriptPackage, Builds) {}
TEST_F(DemoRuns,
       TwoAtOnce) {}
// FRIEND_TEST(Hidden, Case) and a comment's TEST(Commented, Case) define nothing.
  FRIEND_TEST(Hidden, Case);
]=])
file(WRITE "${WORK}/support.cpp" "void Helper() {}\n")
file(WRITE "${WORK}/support.h" "TEST(InAHeader, IsNotRead) {}\n")
file(WRITE "${WORK}/typed_test.cpp" "TYPED_TEST_SUITE(Typed, Types);\nTYPED_TEST(Typed, Works) {}\n")
file(WRITE "${WORK}/uninstantiated_test.cpp" "TEST_P(Elsewhere, Case) {}\n")
file(WRITE "${WORK}/empty_test.cpp" "// No cases yet.\n")

set(all "Help/ScriptRuns;Refusals/ScriptRuns;ScriptPackage;DemoRuns")
# Each row: the answer, the suites named (":" between them) and the sources.
foreach(row "TRUE ${all} scripts_test.cpp support.cpp support.h"
            "FALSE Help/ScriptRuns:ScriptPackage:DemoRuns scripts_test.cpp"
            "FALSE ScriptRuns:ScriptPackage:DemoRuns scripts_test.cpp"
            "TRUE ${all}:Unused scripts_test.cpp"
            "FALSE ${all}:Typed:Typed/0 scripts_test.cpp typed_test.cpp"
            "FALSE ${all}:Elsewhere scripts_test.cpp uninstantiated_test.cpp"
            "FALSE ${all} empty_test.cpp support.cpp")
  string(REPLACE ";" ":" row "${row}")
  separate_arguments(fields UNIX_COMMAND "${row}")
  list(POP_FRONT fields expected suites)
  string(REPLACE ":" ";" suites "${suites}")
  list(TRANSFORM fields PREPEND "${WORK}/")
  pelorin_sources_define_only(only "${suites}" ${fields})
  if(NOT only STREQUAL expected)
    message(FATAL_ERROR "only ${suites} in ${fields}: ${only}, expected ${expected}")
  endif()
endforeach()
