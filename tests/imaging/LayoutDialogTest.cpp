// The layout chooser "Choose layout algorithm..." in a real modal loop, driven
// by real clicks and keys (test plug-ins in bin/testlayouts, the shipped ones
// in bin/plugins).

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/LayoutDialog.h"
#include "tests/language/support/LanguageTestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using zxtest::EnvVar;

const std::string testLayouts = ZX_TEST_LAYOUTS;

wxListBox* listOf(LayoutDialog& dialog)
{
    return dialog.item<wxListBox>("IDC_ALGORITHMS");
}

wxTextCtrl* descriptionOf(LayoutDialog& dialog)
{
    // The cast yields null when the named window is not a text control, which
    // ItemsAsTheResourceSays checks before using it.
    return dynamic_cast<wxTextCtrl*>(dialog.findItem("textWindow"));
}

std::vector<wxString> entries(LayoutDialog& dialog)
{
    std::vector<wxString> result;
    // The entries are collected in display order, so the vector comparisons below check their
    // order as well as their names.
    for (unsigned int i = 0; i < listOf(dialog)->GetCount(); i++)
        result.push_back(listOf(dialog)->GetString(i));
    return result;
}

// A real click in the middle of the list's entry `index`.
void clickEntry(wxListBox* list, int index)
{
    // Each client row is probed at x = 10, keeping the first and last y that hit `index`. Clicking
    // at their midpoint lands inside the entry whatever the row height: rows 17 to 32 give y = 24.
    int first = -1, last = -1;
    for (int y = 0; y < list->GetClientSize().y; y++)
        if (list->HitTest(wxPoint(10, y)) == index) {
            first = first < 0 ? y : first;
            last = y;
        }
    ASSERT_GE(first, 0) << "entry " << index << " is not visible";
    ASSERT_TRUE(zxtest::clickWindow(list, wxMOUSE_BTN_LEFT, wxPoint(20, (first + last) / 2)));
    // The click is delivered through the event loop, so events are pumped until the selection
    // matches. A failed ASSERT here only returns from this helper, not from the calling test.
    ASSERT_TRUE(zxtest::pumpUntil([&] { return list->GetSelection() == index; }));
}

void click(LayoutDialog& dialog, const char* button)
{
    ASSERT_TRUE(zxtest::clickWindow(dialog.item<wxButton>(button)));
}

TEST(LayoutDialog, ItemsAsTheResourceSays)
{
    // The variable is left unset, and the last check expects an empty list from that.
    EnvVar var("ZentabrixLayout", nullptr);
    LayoutDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Choose layout algorithm...");
    EXPECT_EQ(dialog.GetName(), "IDD_LAYOUT");
    EXPECT_EQ(dialog.GetClientSize(), wxSize(350, 300));
    EXPECT_EQ(dialog.item<wxButton>("ID_OK")->GetLabel(), "Ok");
    EXPECT_EQ(dialog.item<wxButton>("ID_OK")->GetPosition(), wxPoint(109, 242));
    EXPECT_EQ(dialog.item<wxButton>("ID_CANCEL")->GetLabel(), "Cancel");
    EXPECT_EQ(dialog.item<wxButton>("ID_CANCEL")->GetPosition(), wxPoint(180, 242));
    auto* label = dynamic_cast<wxStaticText*>(dialog.findLabel("IDC_ALGORITHMS"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Algorithms");
    EXPECT_EQ(label->GetPosition(), wxPoint(18, 20));
    EXPECT_GT(listOf(dialog)->GetPosition().x, label->GetPosition().x) << "the label stands beside the list";
    EXPECT_EQ(listOf(dialog)->GetPosition().y, 20);
    EXPECT_EQ(dialog.item<wxStaticText>("message2")->GetLabel(), "Description");
    EXPECT_EQ(dialog.item<wxStaticText>("message2")->GetPosition(), wxPoint(18, 117));
    ASSERT_NE(descriptionOf(dialog), nullptr);
    EXPECT_TRUE(descriptionOf(dialog)->IsMultiLine());
    EXPECT_EQ(descriptionOf(dialog)->GetPosition(), wxPoint(80, 117));
    EXPECT_EQ(descriptionOf(dialog)->GetSize(), wxSize(234, 101));
    EXPECT_TRUE(entries(dialog).empty()) << "no variable, no entries";
}

TEST(LayoutDialog, ListsTheDirectoryTheVariableNames)
{
    {
        // Each block's EnvVar lives only as long as its block, so each dialog is built while just
        // that block's value is set.
        EnvVar var("ZentabrixLayout", testLayouts.c_str());
        LayoutDialog dialog(nullptr);
        EXPECT_EQ(entries(dialog), (std::vector<wxString>{"Full", "NoComplete", "NoDescription"}));
    }
    {
        EnvVar var("ZentabrixLayout", (testLayouts + ";" + ZX_PLUGIN_DIR).c_str());
        LayoutDialog dialog(nullptr);
        EXPECT_TRUE(entries(dialog).empty()) << "a search path names no directory";
    }
    {
        // A trailing "/" still names the directory, unlike the ";"-joined value above.
        EnvVar var("ZentabrixLayout", ZX_PLUGIN_DIR "/");
        LayoutDialog dialog(nullptr);
        EXPECT_EQ(entries(dialog), (std::vector<wxString>{"Circle", "Coordinates", "ForceDirected"}));
    }
}

TEST(LayoutDialog, DescriptionsOnSelectionThenOk)
{
    EnvVar var("ZentabrixLayout", testLayouts.c_str());
    LayoutDialog dialog(nullptr);
    // The lambda drives the dialog while it runs modally. Show(true) below is expected to return
    // true after Ok and false after Cancel, the close box or Escape.
    zxtest::RealModal real(zxtest::RealModal::ofType<LayoutDialog>(), [&](wxDialog*) {
        clickEntry(listOf(dialog), 0);
        EXPECT_EQ(descriptionOf(dialog)->GetValue(), "Test layout: full");
        EXPECT_EQ(dlopen((testLayouts + "/Full.layout").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the plug-in is unloaded once its description is shown";
        // Without lyDescription the box keeps the text it had.
        clickEntry(listOf(dialog), 2);
        // Entry 2 is NoDescription in the sorted list.
        EXPECT_EQ(descriptionOf(dialog)->GetValue(), "Test layout: full");
        // Entry 1 is NoComplete, the last entry clicked, so its file is the path Ok yields below.
        clickEntry(listOf(dialog), 1);
        EXPECT_EQ(descriptionOf(dialog)->GetValue(), "Test layout: no layout");
        click(dialog, "ID_OK");
    });
    EXPECT_TRUE(dialog.Show(true));
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.getSelectedPath(), String((testLayouts + "/NoComplete.layout").c_str()));
}

TEST(LayoutDialog, OkWithoutSelectionStaysOpen)
{
    EnvVar var("ZentabrixLayout", testLayouts.c_str());
    LayoutDialog dialog(nullptr);
    zxtest::RealModal real(zxtest::RealModal::ofType<LayoutDialog>(), [&](wxDialog*) {
        EXPECT_EQ(listOf(dialog)->GetSelection(), wxNOT_FOUND) << "nothing selected at first";
        click(dialog, "ID_OK");
        // Pending events are handled first, so IsModal is checked only after the Ok click has been
        // processed.
        zxtest::pumpPending();
        EXPECT_TRUE(dialog.IsModal());
        click(dialog, "ID_CANCEL");
    });
    EXPECT_FALSE(dialog.Show(true));
    // Cancel leaves the selected path empty.
    EXPECT_EQ(dialog.getSelectedPath(), String());
}

TEST(LayoutDialog, CloseBoxAndEscapeCancel)
{
    EnvVar var("ZentabrixLayout", ZX_PLUGIN_DIR);
    LayoutDialog closed(nullptr);
    zxtest::RealModal byCloseBox(zxtest::RealModal::ofType<LayoutDialog>(), [&](wxDialog*) {
        // In the plug-in directory's sorted list, entry 1 is Coordinates and entry 0 is Circle.
        clickEntry(listOf(closed), 1);
        EXPECT_TRUE(descriptionOf(closed)->GetValue().StartsWith("Coordinates: "));
        EXPECT_TRUE(zxtest::clickCloseBox(&closed));
    });
    EXPECT_FALSE(closed.Show(true));

    LayoutDialog escaped(nullptr);
    zxtest::RealModal byEscape(zxtest::RealModal::ofType<LayoutDialog>(), [&](wxDialog*) {
        clickEntry(listOf(escaped), 0);
        EXPECT_TRUE(descriptionOf(escaped)->GetValue().StartsWith("Circle"));
        // Escape goes out as a real key event, and the loop waits until the modal loop has ended.
        wxUIActionSimulator keys;
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(zxtest::pumpUntil([&] { return !escaped.IsModal(); }));
    });
    EXPECT_FALSE(escaped.Show(true));
}

}  // namespace
