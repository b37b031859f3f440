// The entry glue's services for tests that build the plug-in class directly; the
// real glue exports "main", which a test program cannot carry.
#include "vst/PluginEntry.h"

namespace {
thread_local bool t_failed = false;
}

void reportConstructionFailure() { t_failed = true; }
bool constructionFailed() { return t_failed; }
win::HMODULE pluginModule() { return nullptr; }
