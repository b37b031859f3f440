#pragma once
// For tests only: a block's bounded wait for a drain another audio thread has under way
// (AwaitDrainUnderWay). A hook holds a drain open; the bound can be lengthened, so that a
// test's own pace never runs it out; the waits begun are counted, in the whole process.
// Not exported: the client library's tests reach them through the static archive.
#include <chrono>
#include <cstdint>

namespace QuorvinClientTesting {

// Called as every drain begins, on the draining thread, with the stream mutex let go:
// the drain stays under way until it returns. The hook must not call the client. Null,
// the default, turns it off.
using DrainHook = void (*)();
void SetDrainHook(DrainHook hook);
// The longest a block waits for a drain under way; zero, the default, leaves the client's
// own bound.
void SetLongestDrainWait(std::chrono::microseconds longest);
// Waits begun: calls that found a drain under way.
std::uint64_t DrainWaits();

// The client's side.
DrainHook CurrentDrainHook();
std::chrono::microseconds LongestDrainWait(std::chrono::microseconds own);
void NoteDrainWait();

}  // namespace QuorvinClientTesting
