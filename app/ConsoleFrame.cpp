#include "app/ConsoleFrame.h"

#include <string>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/TextFiles.h"
#include "views/FirstShow.h"

namespace {

// Lines are bytes: UTF-8 as a rule, but a file name or a value read from a
// file may be in another encoding. Such a line is shown as Latin-1 rather
// than dropped.
wxString toWxString(const String& line)
{
    wxString text = wxString::FromUTF8(line.cstr(), static_cast<size_t>(line.length()));
    if (text.empty() && !line.isEmpty())
        text = wxString(line.cstr(), wxConvISO8859_1, static_cast<size_t>(line.length()));
    return text;
}

}  // namespace

ConsoleFrame::ConsoleFrame(wxFrame* parent)
    : wxFrame(parent, wxID_ANY, "Zentabrix - Console", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              wxASCII_STR(wxFrameNameStr)),
      m_textWindow(nullptr)
{
    // Not read-only: the user may type into the console, and saving keeps it.
    m_textWindow = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxDefaultSize, wxTE_MULTILINE,
                                  wxDefaultValidator, "textWindow");
    buildMenus();
    Bind(wxEVT_MENU, &ConsoleFrame::onMenu, this);
    Bind(wxEVT_CLOSE_WINDOW, &ConsoleFrame::onCloseWindow, this);
    // The client area keeps the size the default size gives it; the console
    // is the program's first window shown before the window manager has told
    // the size of its frames.
    setClientSizeBeforeShow(this);
    Show();
    setInterval(20);
    start();
}

ConsoleFrame::~ConsoleFrame()
{
    // First, so that step() never runs on a console being torn down.
    stop();
    if (consoleStream == this)
        consoleStream = zx::standardErrorStream();
}

void ConsoleFrame::buildMenus()
{
    wxMenu* edit = new wxMenu;
    edit->Append(clearCommand, "&Clear console...");
    edit->Append(saveCommand, "&Save content...");
    wxMenuBar* bar = new wxMenuBar;
    bar->Append(edit, "&Edit");
    SetMenuBar(bar);
}

// ---- the stream side and the console's thread ----

void ConsoleFrame::flush()
{
    buffer += "\n";
    {
        CriticalSectionGuard guard(m_lock);
        m_pending.append(buffer);
    }
    buffer = String();
}

void ConsoleFrame::step()
{
    List<String> batch;
    {
        CriticalSectionGuard guard(m_lock);
        if (m_pending.isEmpty())
            return;
        batch = m_pending;
        m_pending.clear();
    }
    // Queued calls run on the GUI thread in the order they were queued, so
    // batches reach the window in the order they were taken. The lock is not
    // held here: the hand-over takes the GUI library's queue lock.
    CallAfter([this, batch]() mutable { showLines(batch); });
}

// ---- the GUI thread ----

// New lines go to the end of the text whatever the user has selected or
// where the caret is; the user's selection and caret stay where they were,
// except that a caret at the very end keeps following the new lines.
void ConsoleFrame::showLines(List<String>& lines)
{
    wxString text;
    for (String* line = lines.first(); line; line = lines.next())
        text += toWxString(*line);
    long from = 0, to = 0;
    m_textWindow->GetSelection(&from, &to);
    long caret = m_textWindow->GetInsertionPoint();
    bool following = from == to && caret == m_textWindow->GetLastPosition();
    m_textWindow->AppendText(text);
    if (following)
        return;
    if (from != to)
        m_textWindow->SetSelection(from, to);
    else
        m_textWindow->SetInsertionPoint(caret);
}

void ConsoleFrame::saveContent()
{
    // The selector runs a modal event loop, so it is shown before m_lock is
    // taken (see the lock order at the top of the class).
    wxString path = wxSaveFileSelector("Text file (*.txt)", "txt", wxEmptyString, nullptr);
    if (path.empty())
        return;
    const std::string bytes = m_textWindow->GetValue().utf8_string();
    wxString reason;
    bool written;
    {
        // Writers that finish a line meanwhile wait; their lines follow the save.
        CriticalSectionGuard guard(m_lock);
        written = writeWholeFile(path, bytes, reason);
    }
    if (!written)
        wxMessageBox("Could not write the console's content to '" + path + "' (" + reason + ")!!!", "Warning",
                     wxOK | wxICON_WARNING, this);
}

void ConsoleFrame::OnMenuCommand(int id)
{
    switch (id) {
    case clearCommand:
        // Lines still queued appear with the next batch.
        m_textWindow->Clear();
        break;
    case saveCommand:
        saveContent();
        break;
    default:
        break;
    }
}

bool ConsoleFrame::OnClose()
{
    return false;
}

void ConsoleFrame::onMenu(wxCommandEvent& event)
{
    OnMenuCommand(event.GetId());
}

// The console goes only with the main window, which destroys it without
// asking. A request that cannot be refused is ignored as well.
void ConsoleFrame::onCloseWindow(wxCloseEvent& event)
{
    if (!OnClose() && event.CanVeto())
        event.Veto();
}
