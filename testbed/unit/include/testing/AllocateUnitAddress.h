#pragma once
// For tests: a unit address of their own, so that tests running side by side never
// share one (the unit's ports are fixed).

#include <string>

namespace simunit {

// A free loopback address picked from the running test's full name, different on
// every call within one test. Records a test failure and returns "" when none is free.
std::string AllocateUnitAddress();

}  // namespace simunit
