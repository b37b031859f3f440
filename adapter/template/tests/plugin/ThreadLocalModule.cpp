// A module with thread-local storage of its own. The tests load copies of it under many names,
// as a host does with its plug-ins, to move the loader's thread-local tables on other threads.
extern "C" __attribute__((visibility("default"))) int TouchThreadLocal() {
  thread_local int touches = 0;
  return ++touches;
}
