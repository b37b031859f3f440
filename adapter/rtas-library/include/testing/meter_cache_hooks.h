#pragma once
// Test hook of the meter cache: lets a test see that a poller found the cache busy and is
// about to wait for the poller inside it.
namespace meter_cache_testing {

using WaitHook = void (*)();
// Called on the waiting poller's thread; null (the default) calls nothing.
void SetWaitHook(WaitHook hook);

}  // namespace meter_cache_testing
