#pragma once
// The library's debug-warning routine. It formats the warning and discards it: release
// builds never showed these, and callers learn of the problem from their results.
namespace VFoundation {

void DebugWarning(const char* format, ...);

}  // namespace VFoundation
