#pragma once
// For tests only: how many times an offline render's AwaitReply found a reply missing and
// waited for it, in the whole process. Exported, so that a test reaches the count of the
// client a loaded plug-in module shares; a real-time run must leave it as it was.
#include <cstdint>

#include "QuorvinExport.h"

namespace QuorvinClientTesting {

QUORVIN_EXPORT std::uint64_t ReplyWaits();
// The client's side: one wait began.
void NoteReplyWait();

}  // namespace QuorvinClientTesting
