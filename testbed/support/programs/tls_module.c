/* A module with thread-local storage of its own, which the audio-thread tests load
 * under many names while blocks run: each copy takes a new slot in every thread's
 * table of such modules. */
__thread int tlsModuleTouches;

__attribute__((visibility("default"))) int TlsModuleTouch(void) { return ++tlsModuleTouches; }
