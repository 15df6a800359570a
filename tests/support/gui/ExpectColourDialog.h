#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <wx/colordlg.h>
#include <wx/testing.h>

namespace zxtest {

// Inside wxTEST_DIALOG: expects a colour dialog (wxColourDialog) and answers
// it with `colour` and `id`, as a user who picks the colour and presses OK
// (or, with wxID_CANCEL, cancels it) does. The dialog does not run: the
// colour is put into its colour data and its chooser, from where the dialog
// hands it to the caller after ShowModal().
class ExpectColourDialog : public wxExpectModalBase<wxColourDialog, ExpectColourDialog> {
public:
    explicit ExpectColourDialog(const wxColour& colour, int id = wxID_OK) : m_colour(colour), m_id(id) {}

    // Also checks the dialog's parent window.
    ExpectColourDialog childOf(const wxWindow* parent) const
    {
        ExpectColourDialog e(*this);
        e.m_parent = parent;
        e.m_checkParent = true;
        return e;
    }

    // Runs `action` when the dialog is opened, before it answers.
    ExpectColourDialog whileOpen(std::function<void()> action) const
    {
        ExpectColourDialog e(*this);
        e.m_whileOpen = std::move(action);
        return e;
    }

protected:
    int OnInvoked(wxColourDialog* dialog) const override
    {
        if (m_whileOpen)
            m_whileOpen();
        if (m_checkParent) {
            EXPECT_EQ(dialog->GetParent(), m_parent) << "the colour dialog has another parent";
        }
        if (m_id == wxID_OK) {
            dialog->GetColourData().SetColour(m_colour);
            // GTK's dialog reads its answer back from its chooser after the
            // hook: the chooser shows the colour too.
            ChooserAccess::show(dialog);
        }
        return m_id;
    }

private:
    // Reaches the dialog's own copy of its colour data into its chooser.
    struct ChooserAccess : wxColourDialog {
        static void show(wxColourDialog* dialog) { (dialog->*(&ChooserAccess::ColourDataToDialog))(); }
    };

    wxColour m_colour;
    int m_id;
    const wxWindow* m_parent = nullptr;
    bool m_checkParent = false;
    std::function<void()> m_whileOpen;
};

}  // namespace zxtest
