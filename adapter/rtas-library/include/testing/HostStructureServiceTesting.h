#pragma once
// Test hook: forget the structure service binding, so that the next use asks the host again.
void ResetHostStructureServiceBinding();
