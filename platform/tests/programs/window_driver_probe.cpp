// Reports through its exit code which window driver the layer chooses: 0 headless, 1 X11.
#include "win/driver.h"

int main() { return win::CurrentWindowDriver() == win::WindowDriver::Headless ? 0 : 1; }
