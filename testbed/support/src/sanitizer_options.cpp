// This toolchain's sanitizer runtime guesses the extent of a loaded module's TLS block
// from a header older C libraries put before it whenever the block starts 16 bytes into a
// page. The test plug-ins' blocks land there now and then, and the leak check at exit then
// scans a range that is no memory at all. The blocks of modules loaded at run time are
// therefore not tracked in test and testbed programs; the program's own and its
// libraries' TLS still is, and a plug-in here keeps nothing on the heap through its TLS.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif
