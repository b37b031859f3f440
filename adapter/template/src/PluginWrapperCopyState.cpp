/*
 * Holds the single shared record in a function-local static, built on the first call.
 */
#include "PluginWrapperCopyState.h"

CopyState& CopyState::Get() {
  static CopyState state;
  return state;
}
