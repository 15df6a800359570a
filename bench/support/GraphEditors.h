#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/GraphEditorFrame.h"
#include "views/OVXCanvas.h"

// Graph editors of the window benchmarks, opened and closed as the user would
// have them: run inside the benchmark's event loop (GuiBench.h).

// A new, empty graph editor, once its view is on the screen.
inline GraphEditorFrame* openEditor()
{
    auto* editor = new GraphEditorFrame(nullptr, "3D Graph Editor - untitled");
    while (!editor->getCanvas()->IsShownOnScreen())
        wxEventLoopBase::GetActive()->Dispatch();
    wxTheApp->ProcessIdle();
    return editor;
}

// Closes the editor; it is gone when this returns.
inline void closeEditor(GraphEditorFrame* editor)
{
    editor->Destroy();
    wxTheApp->ProcessIdle();
}
