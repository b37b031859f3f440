#pragma once
// Which queued messages a retrieval may take; the type is shared with the test seam.
#include "win/testing/message_filter.h"

namespace win::detail {

using testing::MessageFilter;

}  // namespace win::detail
