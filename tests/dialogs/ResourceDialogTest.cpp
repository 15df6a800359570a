/*
 * Tests ResourceDialog, which builds a dialog from a DialogResource table of items, each with a
 * kind, name, label, place and size. A SampleDialog subclass records every command it receives and
 * ends itself on Ok or Cancel. Layout is checked directly after construction. zxtest::RealModal
 * runs its callback while Show(true) blocks in a real modal loop, and that callback must end the
 * dialog. The tests expect Show(true) to return true after Ok and false after Cancel. The last
 * test answers the dialog through the wxTEST_DIALOG hook instead of a real loop.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tests/dialogs/DialogLayout.h"
#include "tests/support/gui/GuiTest.h"
#include "views/ResourceDialog.h"

namespace {

// Each item row gives kind, name, label, x, y, width and height. The tests below check 300 by 120
// as the resource size and compare item places against these x and y values.
const DialogResource sample = {
    "IDD_SAMPLE", "Sample...", 200, 150, 300, 120, true,
    {
        {DialogItem::Text, "IDC_NAME", "Name", 13, 13, 120, 38},
        {DialogItem::CheckBox, "IDC_FLAG", "Flag", 150, 30, 100, 14},
        {DialogItem::Button, "IDC_OK", "Ok", 80, 80, 64, 23},
        {DialogItem::Button, "IDC_CANCEL", "Cancel", 154, 80, 64, 23},
    },
};

// A dialog as the program's dialogs are written: buttons found by name,
// Ok and Cancel end it through Show(false).
class SampleDialog : public ResourceDialog {
public:
    // closeBoxCancels decides whether onCloseBox ends the dialog as cancelled; the default false
    // leaves the close box with no effect.
    explicit SampleDialog(bool closeBoxCancels = false)
        : ResourceDialog(nullptr, sample), m_closeBoxCancels(closeBoxCancels)
    {
    }

    // Item names in the order OnCommand received them, so a test can see that a click on the check
    // box reached OnCommand even though it does not end the dialog.
    std::vector<wxString> fired;

    // m_cancelled is set before hiding, so Show(true), once its loop ends, reports Ok as accepted
    // and Cancel as not; any other item is only recorded.
    void OnCommand(wxWindow& item, wxCommandEvent&) override
    {
        fired.push_back(item.GetName());
        if (item.GetName() == "IDC_OK") {
            m_cancelled = 0;
            Show(false);
        } else if (item.GetName() == "IDC_CANCEL") {
            m_cancelled = 1;
            Show(false);
        }
    }

protected:
    // When m_closeBoxCancels is false nothing happens, so the dialog stays shown and modal after a
    // close-box click.
    void onCloseBox() override
    {
        if (m_closeBoxCancels) {
            m_cancelled = 1;
            Show(false);
        }
    }

private:
    bool m_closeBoxCancels;
};

// The text item's box is x 13, y 13, 120 wide and 38 high; its label is a separate static text
// found by findLabel, and both must fit inside that box.
TEST(ResourceDialog, ItemsHaveTheirNamesLabelsAndPlaces)
{
    SampleDialog dialog;
    EXPECT_EQ(dialog.GetTitle(), "Sample...");
    expectResourceSize(dialog, 300, 120);
    auto* name = dialog.item<wxTextCtrl>("IDC_NAME");
    ASSERT_NE(name, nullptr);
    auto* label = dynamic_cast<wxStaticText*>(dialog.findLabel("IDC_NAME"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Name");
    // The label sits above its item, both inside the item's box.
    EXPECT_EQ(label->GetPosition(), wxPoint(13, 13));
    EXPECT_EQ(name->GetPosition().x, 13);
    EXPECT_GT(name->GetPosition().y, 13);
    // The bottom may reach 52, which is 13 + 38 plus one pixel of slack.
    EXPECT_LE(name->GetPosition().y + name->GetSize().y, 13 + 38 + 1);
    EXPECT_EQ(dialog.item<wxCheckBox>("IDC_FLAG")->GetLabel(), "Flag");
    // A check box draws its own text, so no separate label is made for it.
    EXPECT_EQ(dialog.findLabel("IDC_FLAG"), nullptr);
    EXPECT_EQ(dialog.item<wxButton>("IDC_OK")->GetPosition(), wxPoint(80, 80));
    EXPECT_EQ(dialog.findItem("IDC_NONE"), nullptr);
}

TEST(ResourceDialog, OkClickedInARealModalLoopAccepts)
{
    SampleDialog dialog;
    // Clicking the check box before Ok proves that items which do not end the dialog still reach
    // OnCommand and keep their state.
    zxtest::RealModal real(zxtest::RealModal::ofType<SampleDialog>(), [&](wxDialog*) {
        ASSERT_TRUE(zxtest::clickWindow(dialog.item<wxCheckBox>("IDC_FLAG")));
        ASSERT_TRUE(zxtest::clickWindow(dialog.item<wxButton>("IDC_OK")));
    });
    // Blocks until Ok hides the dialog, then returns true.
    EXPECT_TRUE(dialog.Show(true));
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.fired, (std::vector<wxString>{"IDC_FLAG", "IDC_OK"}));
    EXPECT_TRUE(dialog.item<wxCheckBox>("IDC_FLAG")->GetValue());
}

TEST(ResourceDialog, CancelEndsNotAccepted)
{
    SampleDialog dialog;
    zxtest::RealModal real(zxtest::RealModal::ofType<SampleDialog>(),
                           [&](wxDialog*) { zxtest::clickWindow(dialog.item<wxButton>("IDC_CANCEL")); });
    EXPECT_FALSE(dialog.Show(true));
}

TEST(ResourceDialog, CloseBoxDoesNothingUnlessTheDialogSaysSo)
{
    SampleDialog dialog;
    zxtest::RealModal real(zxtest::RealModal::ofType<SampleDialog>(), [&](wxDialog*) {
        // The close box is clicked but the dialog stays modal, so Ok is still needed here or
        // Show(true) would never return.
        EXPECT_TRUE(zxtest::clickCloseBox(&dialog));
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_TRUE(dialog.IsModal());
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    EXPECT_TRUE(dialog.Show(true));

    SampleDialog cancelling(true);
    zxtest::RealModal again(zxtest::RealModal::ofType<SampleDialog>(),
                            [&](wxDialog*) { EXPECT_TRUE(zxtest::clickCloseBox(&cancelling)); });
    EXPECT_FALSE(cancelling.Show(true));
}

TEST(ResourceDialog, EscapeDoesNotEndIt)
{
    SampleDialog dialog;
    zxtest::RealModal real(zxtest::RealModal::ofType<SampleDialog>(), [&](wxDialog*) {
        dialog.item<wxTextCtrl>("IDC_NAME")->SetFocus();
        zxtest::typeText("ab");
        // Escape is sent straight to the dialog as a char-hook event, and pumpPending runs any
        // queued handling before the dialog is checked to be still modal; the typed text must also
        // survive.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(escape);
        zxtest::pumpPending();
        EXPECT_TRUE(dialog.IsModal());
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    EXPECT_TRUE(dialog.Show(true));
    EXPECT_EQ(dialog.item<wxTextCtrl>("IDC_NAME")->GetValue(), "ab");
}

TEST(ResourceDialog, SmallItemsGrowInPlaceAndButtonsMayBeBoldAndUnderlined)
{
    const DialogResource small = {
        "IDD_SMALL", "Small...", 200, 150, 300, 120, true,
        {
            {DialogItem::Choice, "IDC_KIND", "Kind  of thing", 10, 10, 60, 30},
            {DialogItem::CheckBox, "IDC_FLAG", "A rather long flag text", 100, 10, 50, 10},
            {DialogItem::Button, "IDC_GO", "Go...", 100, 60, 46, 23, DialogItem::DialogDefault,
             DialogItem::BoldUnderlinedFont},
        },
    };
    struct Small : ResourceDialog {
        explicit Small(const DialogResource& r) : ResourceDialog(nullptr, r) {}
        void OnCommand(wxWindow&, wxCommandEvent&) override {}
    } dialog(small);
    // Places are kept; sizes grow to what the toolkit needs to draw the item.
    wxWindow* label = dialog.findLabel("IDC_KIND");
    EXPECT_EQ(label->GetPosition(), wxPoint(10, 10));
    // The label keeps its place but widens to at least the width its text needs, including the
    // double space.
    EXPECT_GE(label->GetSize().x, label->GetTextExtent("Kind  of thing").x);
    wxWindow* kind = dialog.findItem("IDC_KIND");
    EXPECT_EQ(kind->GetPosition().x, 10);
    // The choice keeps its 60-pixel width, while its height may grow past 30 to the toolkit's best
    // height.
    EXPECT_EQ(kind->GetSize().x, 60);
    EXPECT_GE(kind->GetSize().y, kind->GetBestSize().y);
    auto* flag = dialog.item<wxCheckBox>("IDC_FLAG");
    EXPECT_EQ(flag->GetPosition(), wxPoint(100, 10));
    EXPECT_GE(flag->GetSize().x, flag->GetBestSize().x);
    EXPECT_GE(flag->GetSize().y, flag->GetBestSize().y);
    auto* go = dialog.item<wxButton>("IDC_GO");
    EXPECT_EQ(go->GetPosition(), wxPoint(100, 60));
    // The button keeps its 23-pixel height, and its width becomes at least the larger of 46 and
    // the width of "Go...".
    EXPECT_EQ(go->GetSize().y, 23);
    EXPECT_GE(go->GetSize().x, std::max(46, go->GetTextExtent("Go...").x));
    EXPECT_EQ(go->GetLabel(), "Go...");
    EXPECT_EQ(go->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(go->GetFont().GetUnderlined());
    // The bold underlined button font is expected at 11 points.
    EXPECT_EQ(go->GetFont().GetPointSize(), 11);
    // Only the item that asks for a font style gets it.
    EXPECT_FALSE(dialog.item<wxCheckBox>("IDC_FLAG")->GetFont().GetUnderlined());
}

// Answers any modal SampleDialog with a fixed id without running a loop.
class ExpectSample : public wxExpectModalBase<SampleDialog> {
public:
    explicit ExpectSample(int id) : m_id(id) {}

protected:
    int OnInvoked(SampleDialog*) const override { return m_id; }

private:
    int m_id;
};

TEST(ResourceDialog, AnsweredByATestHookAsItsIdSays)
{
    SampleDialog dialog;
    // wxID_OK makes Show(true) return true, and wxID_CANCEL makes it return false.
    wxTEST_DIALOG(EXPECT_TRUE(dialog.Show(true)), ExpectSample(wxID_OK));
    wxTEST_DIALOG(EXPECT_FALSE(dialog.Show(true)), ExpectSample(wxID_CANCEL));
}

}  // namespace
