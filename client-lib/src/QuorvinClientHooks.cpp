#include "testing/QuorvinClientHooks.h"

#include <atomic>

namespace QuorvinClientTesting {

namespace {
std::atomic<CalloutWaitHook> calloutWaitHook{nullptr};
}  // namespace

void SetCalloutWaitHook(CalloutWaitHook hook) { calloutWaitHook.store(hook); }

void NoteCalloutWait(const QuorvinInstance* instance) {
  if (CalloutWaitHook hook = calloutWaitHook.load()) hook(instance);
}

}  // namespace QuorvinClientTesting
