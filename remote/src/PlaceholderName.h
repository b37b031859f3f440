#pragma once
// Server names under the reserved top-level names (example, invalid, test) belong to no
// server: such a name is a placeholder of this program's settings (the store's address it
// comes with). Nothing is ever fetched from one, nor is it looked up, which a resolver
// that answers every name would otherwise turn into someone else's server.
#include <wx/string.h>

namespace pelremote {

bool IsPlaceholderName(const wxString& server);

}  // namespace pelremote
