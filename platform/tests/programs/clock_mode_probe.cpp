// Reports through its exit code which clock the layer chose at start: 0 virtual, 1 real.
#include "win/clock.h"
#include "win/testing/clock.h"

int main() { return win::headless::IsVirtualClock() ? 0 : 1; }
