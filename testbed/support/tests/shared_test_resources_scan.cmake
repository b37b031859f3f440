# Which tests the sources show using the display, the real DNS-SD daemon, a JACK server or a
# link paced in real time, and the slots a shaped-link test takes: run with
# cmake -DWORK=<folder> -P on sources written here; fails on the first wrong list.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/PelorinSharedTestResources.cmake")

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/windows_test.cpp" [=[
// A comment naming TakeDisplayTurn marks nothing.
class ShowsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("PELORIN_TEST_DISPLAY");
  }
};
class DerivedShows : public Helper, public ShowsWindows {};
class Headless : public ::testing::Test {
  void SetUp() override { GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)"; }
};
class LaterShows : public Headless {
 protected:
  void SetUp() override;
};
void LaterShows::SetUp() { ASSERT_TRUE(remotetest::StartGuiToolkit()); }

bool OpenWindow() {
  std::string why;
  return testsupport::TakeDisplayTurn(":0", &why);
}

TEST_F(Headless, NoWindow) { int a[2]; a[0] = 1; }
TEST(Mixed, Headless) { Draw("[\\"); }
TEST(Mixed, OnTheDisplay) { ASSERT_TRUE(OpenWindow()); }
TEST(Mixed, Commented) {
  // TakeDisplayTurn is not called here.
}
TEST_P(ShowsWindows, Param) {}
TEST(RealDaemon, Browses) { testsupport::UseRealDnssd(); }
class RunsJack : public ::testing::Test {
 protected:
  qtractortest::JackServer jack_;
};
TEST_F(RunsJack, Plays) {}
class PacedLink : public ::testing::Test {
 protected:
  void Play() { PlayInRealTime(4); }
};
class PacedLinkRows : public PacedLink, public ::testing::WithParamInterface<int> {};
TEST_P(PacedLinkRows, Loses) {}
]=])
file(WRITE "${WORK}/plain_test.cpp" [=[
TEST(Plain, Works) { OpenWindow(); }
]=])
# A fixture several tests share, defined in a support source read after theirs.
file(WRITE "${WORK}/shared_rows_test.cpp" [=[
class SharedRows : public qtractortest::SharedJack,
                   public testing::WithParamInterface<int> {};
TEST_P(SharedRows, Export) {}
class NotShared : public qtractortest::SharedJackless {};
TEST_F(NotShared, Export) {}
]=])
file(WRITE "${WORK}/SharedJack.cpp" [=[
void SharedJack::SetUp() {
  if (!JackServer::Installed()) GTEST_FAIL();
}
]=])

set(sources "${WORK}/windows_test.cpp" "${WORK}/plain_test.cpp" "${WORK}/shared_rows_test.cpp"
            "${WORK}/missing_test.cpp" "${WORK}/SharedJack.cpp")
_pelorin_suites_using(display "${PELORIN_DISPLAY_MARKERS}" ${sources})
_pelorin_suites_using(avahi "${PELORIN_AVAHI_MARKERS}" ${sources})
_pelorin_suites_using(jack "${PELORIN_JACK_MARKERS}" ${sources})
_pelorin_suites_using(link "${PELORIN_REAL_TIME_LINK_MARKERS}" ${sources})
file(REMOVE_RECURSE "${WORK}")

set(expected_display "ShowsWindows;DerivedShows;LaterShows;Mixed.OnTheDisplay")
set(expected_avahi "RealDaemon.Browses")
set(expected_jack "RunsJack;SharedJack;SharedRows")
set(expected_link "PacedLink;PacedLinkRows")
foreach(kind display avahi jack link)
  if(NOT ${kind} STREQUAL expected_${kind})
    message(FATAL_ERROR "tests found for ${kind}: ${${kind}}\n        expected: ${expected_${kind}}")
  endif()
endforeach()

# Four cores stay the shaped-link test's at any parallel level. Each row: the slots, the
# cores, the environment's level ("-" for none) and ctest's command line.
foreach(row "4 8 - ctest -j 8" "12 8 - ctest -j16 --output-on-failure" "20 8 - ctest --parallel 24"
            "12 8 - ctest --parallel=16" "12 8 16 ctest" "4 8 16 ctest -j4" "4 8 - ctest" "4 8 - ctest -j 2")
  separate_arguments(fields UNIX_COMMAND "${row}")
  list(POP_FRONT fields expected cores environment_level)
  if(environment_level STREQUAL "-")
    set(environment_level "")
  endif()
  _pelorin_real_time_link_slots(slots "${fields}" "${environment_level}" "${cores}")
  if(NOT slots EQUAL expected)
    message(FATAL_ERROR "slots for `${fields}` (CTEST_PARALLEL_LEVEL ${environment_level}, ${cores} cores): "
                        "${slots}, expected ${expected}")
  endif()
endforeach()
