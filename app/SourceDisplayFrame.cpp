#include "app/SourceDisplayFrame.h"

#include <algorithm>
#include <vector>

#include <wx/textctrl.h>
#include <wx/thread.h>

#include "views/DialogText.h"
#include "views/FirstShow.h"

namespace {

// Every display that exists, oldest first; the last is the current one.
std::vector<SourceDisplayFrame*>& liveDisplays()
{
    static std::vector<SourceDisplayFrame*> displays;
    return displays;
}

SourceDisplayFrame* currentDisplay = nullptr;

}  // namespace

SourceDisplayFrame* const& theSourceDisplay = currentDisplay;

SourceDisplayFrame::SourceDisplayFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "DEBUG Source display")
{
    m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxDefaultSize, wxTE_MULTILINE);
    m_text->SetEditable(true);
    Bind(wxEVT_CLOSE_WINDOW, &SourceDisplayFrame::onCloseWindow, this);
    liveDisplays().push_back(this);
    currentDisplay = this;
    // The interpreter shows the display later, as it is.
    setClientSizeBeforeShow(this);
}

SourceDisplayFrame::~SourceDisplayFrame()
{
    auto& displays = liveDisplays();
    displays.erase(std::remove(displays.begin(), displays.end(), this), displays.end());
    if (currentDisplay == this)
        currentDisplay = displays.empty() ? nullptr : displays.back();
}

void SourceDisplayFrame::showSource(const String& file, int start, int end)
{
    wxASSERT_MSG(wxIsMainThread(), "the source display is driven from the GUI thread only");
    if (file != m_file) {
        m_file = file;
        loadFile(file);
        SetTitle("DEBUG Source display - " + zx::toWx(file));
    }
    const long from = m_source.position(start);
    const long to = std::max(from, m_source.position(end));
    m_text->SetInsertionPoint(from);
    m_text->ShowPosition(from);
    m_text->SetSelection(from, to);
    // Raising would also show a hidden frame; showing is its owner's business.
    if (IsShown())
        Raise();
    m_text->SetFocus();
}

// A file that cannot be read leaves the text (and its offsets) as they were.
void SourceDisplayFrame::loadFile(const String& file)
{
    std::string bytes;
    if (!readSourceFile(file, &bytes))
        return;
    m_source = SourceText(bytes);
    m_text->ChangeValue(wxString(m_source.text()));
    m_text->DiscardEdits();
}

bool SourceDisplayFrame::OnClose()
{
    return false;
}

// The display goes only with its parent or its owner, which destroy it
// without asking; a request that cannot be refused is ignored as well.
void SourceDisplayFrame::onCloseWindow(wxCloseEvent& event)
{
    if (!OnClose() && event.CanVeto())
        event.Veto();
}
