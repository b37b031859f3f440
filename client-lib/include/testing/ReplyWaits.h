#pragma once
// For tests only: the waits of an offline render's AwaitReply in the whole process.
// Exported, so that a test reaches the record of the client a loaded plug-in module
// shares; a real-time run must leave the count as it was.
#include <cstdint>

#include "QuorvinExport.h"

namespace QuorvinClientTesting {

// Waits begun: a reply was missing and the block waited for it.
QUORVIN_EXPORT std::uint64_t ReplyWaits();
// Waits that ran out before the reply came.
QUORVIN_EXPORT std::uint64_t ReplyWaitsTimedOut();
// The longest time any wait was allowed since the record was last reset.
QUORVIN_EXPORT std::uint64_t LongestReplyWaitBoundMicroseconds();
QUORVIN_EXPORT void ResetReplyWaitRecord();
// The client's side: one wait began, allowed `boundMicroseconds`; one ran out.
void NoteReplyWait(std::uint64_t boundMicroseconds);
void NoteReplyWaitTimedOut();

}  // namespace QuorvinClientTesting
