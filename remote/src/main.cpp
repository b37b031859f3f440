#include <wx/app.h>

#include "PelorinRemoteApp.h"

wxIMPLEMENT_APP(pelremote::PelorinRemoteApp);
