/*
 * Defines the two event types that the header only declares.
 */
#include "TavistoNavigateEvent.h"

namespace pelremote {

wxDEFINE_EVENT(wxEVT_TAVISTO_NAVIGATE, TavistoNavigateEvent);
wxDEFINE_EVENT(wxEVT_TAVISTO_DOCUMENT_COMPLETE, wxCommandEvent);

}  // namespace pelremote
