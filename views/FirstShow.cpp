/*
 * Re-setting the unchanged client size lets the window show at once.
 */
#include "views/FirstShow.h"

#include <wx/toplevel.h>

void setClientSizeBeforeShow(wxTopLevelWindow* window)
{
    window->SetClientSize(window->GetClientSize());
}
