#include "app/ProgressWindow.h"

#include <chrono>
#include <utility>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

std::function<void(ProgressWindow&)> firstDrawWatcher;

}  // namespace

ProgressWindow::ProgressWindow(wxWindow* parent, const char* title, const wxString& text, int textWidth,
                               long textStyle, int gaugeRange, int gaugeWidth)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxSize(textWidth, -1), textStyle);
    sizer->Add(m_text, 0, wxALL | wxEXPAND, 8);
    m_gauge = new wxGauge(this, wxID_ANY, gaugeRange, wxDefaultPosition, wxSize(gaugeWidth, -1));
    sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    sizer->Add(m_cancel, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        onCancel();
        if (event.CanVeto())
            event.Veto();
    });
    // GTK draws the window and its controls in one pass, which starts here.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        m_painted = true;
        event.Skip();
    });
}

ProgressWindow::~ProgressWindow()
{
    enableOthers();
}

void ProgressWindow::enableOthers()
{
    m_disabler.reset();
}

void ProgressWindow::showDrawn()
{
    // Before anything is handled: a close box or a menu clicked while the
    // window is first drawn is refused as during the rest of the work.
    if (!m_disabler)
        m_disabler = std::make_unique<wxWindowDisabler>(this);
    Show();
    if (firstDrawWatcher)
        firstDrawWatcher(*this);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!m_painted && std::chrono::steady_clock::now() < deadline) {
        if (dispatchOne())
            continue;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(10);
        else
            break;
    }
    // What the pass left to do (the controls' own windows) is done now.
    Update();
}

bool ProgressWindow::dispatchOne()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop || !loop->Pending())
        return false;
    loop->Dispatch();
    return true;
}

void ProgressWindow::watchFirstDrawForTesting(std::function<void(ProgressWindow&)> watcher)
{
    firstDrawWatcher = std::move(watcher);
}
