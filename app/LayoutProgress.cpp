#include "app/LayoutProgress.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

const char* const LayoutProgress::title = "Layout graph...";

LayoutProgress::LayoutProgress(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Laying out the graph..."), 0, wxALL, 8);
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(260, -1));
    sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    auto* cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
    sizer->Add(cancelButton, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
    cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        cancel();
        if (event.CanVeto())
            event.Veto();
    });
    Show();
    m_disabler = std::make_unique<wxWindowDisabler>(this);
}

LayoutProgress::~LayoutProgress()
{
    // The other windows come back before this one goes.
    m_disabler.reset();
}

bool LayoutProgress::step(int done, int total)
{
    if (total > 0) {
        m_gauge->SetRange(total);
        m_gauge->SetValue(done < 0 ? 0 : done > total ? total : done);
    } else {
        m_gauge->Pulse();
    }
    // The plug-in holds the GUI thread: what has arrived meanwhile (a click
    // on Cancel, repaints) is handled now, without waiting for more.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        while (!m_cancelled && loop->Pending())
            loop->Dispatch();
    return !m_cancelled;
}

void LayoutProgress::cancel()
{
    m_cancelled = true;
}
