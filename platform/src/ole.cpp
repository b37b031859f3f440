#include "win/ole.h"

#include "win/testing/headless.h"

namespace win {

namespace {

thread_local LONG t_comCount = 0;
thread_local LONG t_oleCount = 0;

HRESULT Enter(LONG& count) { return count++ == 0 ? S_OK : S_FALSE; }

// An uninitialise without its initialise is ignored rather than driving the count negative.
void Leave(LONG& count) {
  if (count > 0) --count;
}

}  // namespace

HRESULT CoInitialize(void*) { return Enter(t_comCount); }

void CoUninitialize() { Leave(t_comCount); }

HRESULT OleInitialize(void*) {
  Enter(t_comCount);
  return Enter(t_oleCount);
}

void OleUninitialize() {
  if (t_oleCount == 0) return;
  Leave(t_oleCount);
  Leave(t_comCount);
}

namespace headless {
LONG OleInitCount() { return t_oleCount; }
LONG ComInitCount() { return t_comCount; }
}  // namespace headless

}  // namespace win
