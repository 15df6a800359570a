/*
 * Checks the dialogs a GUI test expects and answers them. The builder methods return changed
 * copies. OnInvoked checks the dialog's text and buttons with gtest expectations, then returns the
 * button id the expectation holds. A file dialog answered with OK first gets its path set.
 */
#include <gtest/gtest.h>

#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/Gtk.h"

namespace zxtest {

// Works on a copy, so calls can be chained and the expectation it started from stays unchanged.
ExpectFileDialog ExpectFileDialog::withPrompt(const wxString& prompt, const wxString& wildcard) const
{
    ExpectFileDialog e(*this);
    e.m_prompt = prompt;
    e.m_wildcard = wildcard;
    e.m_checkPrompt = true;
    return e;
}

ExpectFileDialog ExpectFileDialog::whileOpen(std::function<void()> action) const
{
    ExpectFileDialog e(*this);
    e.m_whileOpen = std::move(action);
    return e;
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dialog) const
{
    if (m_checkPrompt) {
        EXPECT_EQ(dialog->GetMessage(), m_prompt);
        EXPECT_EQ(dialog->GetWildcard(), m_wildcard);
    }
    if (m_whileOpen)
        m_whileOpen();
    // Any answer but OK (wxID_CANCEL, say) returns here and leaves the path unset.
    if (m_id != wxID_OK)
        return m_id;
    // GTK's chooser takes a path only once its widget exists, and reports it
    // back only after it has handled the change in its own events.
    gtk::realize(dialog);
    dialog->SetPath(m_path);
    // A timeout records a failed expectation but still returns m_id.
    EXPECT_TRUE(pumpUntil([&] { return dialog->GetPath() == m_path; }))
        << "the file selector did not take the path " << m_path;
    return m_id;
}

ExpectMessageBox ExpectMessageBox::containing(const wxString& part, const wxString& caption, int id)
{
    ExpectMessageBox e(part, caption, id);
    // With m_whole false, the message only has to contain part.
    e.m_whole = false;
    return e;
}

ExpectMessageBox ExpectMessageBox::withButtons(long buttons) const
{
    ExpectMessageBox e(*this);
    e.m_buttons = buttons;
    return e;
}

int ExpectMessageBox::OnInvoked(wxMessageDialog* dialog) const
{
    // A zero m_buttons skips this check. Only the OK, Cancel and Yes/No bits are compared, so a
    // wxYES_NO | wxICON_QUESTION box matches wxYES_NO.
    if (m_buttons) {
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO), m_buttons)
            << "the buttons of the message box " << dialog->GetMessage();
    }
    if (m_whole)
        EXPECT_EQ(dialog->GetMessage(), m_message);
    else
        EXPECT_NE(dialog->GetMessage().Find(m_message), wxNOT_FOUND)
            << "message box text: " << dialog->GetMessage() << "\nexpected a part: " << m_message;
    EXPECT_EQ(dialog->GetCaption(), m_caption);
    return m_id;
}

}  // namespace zxtest
