/*
 * Tests RulePropertiesDialog, which edits a DirectedGraphRule's name and application condition.
 * The fixture gives each test a rule named "unnamed" with no condition. run opens a real modal
 * loop, types both fields, then either clicks Ok or hands the open dialog to a callback that must
 * end it. The tests cover layout and initial values, that Ok stores a valid condition and the
 * name, that a refused condition warns and keeps the dialog open, and the static check
 * whyConditionRefused over a table of good and bad texts.
 */
#include <gtest/gtest.h>

#include <memory>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "app/RulePropertiesDialog.h"
#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "graph/GraphMorphism.h"
#include "tests/dialogs/DialogLayout.h"
#include "tests/support/gui/GuiTest.h"

namespace {

struct RulePropertiesDialogTest : ::testing::Test {
    RulePropertiesDialogTest() : rule("unnamed", new DirectedGraph, new GraphMorphism, new DirectedGraph) {}
    // Destroys every window after each test, so nothing a test leaves open outlives it.
    void TearDown() override { zxtest::destroyAllWindows(); }

    // Opens the dialog, types name and condition and presses Ok; `more` runs
    // after that (the dialog may still be open) and must end it.
    bool run(const char* name, const char* condition, std::function<void(RulePropertiesDialog&)> more = {})
    {
        RulePropertiesDialog dialog(nullptr, &rule);
        zxtest::RealModal real(zxtest::RealModal::ofType<RulePropertiesDialog>(), [&](wxDialog*) {
            dialog.item<wxTextCtrl>("IDC_NAME")->SetValue(name);
            dialog.item<wxTextCtrl>("IDC_APPCOND")->SetValue(condition);
            // With a callback, Ok is not clicked here; the callback must click Ok, Cancel or
            // otherwise end the loop.
            if (more) {
                more(dialog);
                return;
            }
            zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
        });
        // Returns what Show(true) reports once the loop ends: true for Ok and false for Cancel.
        return dialog.Show(true);
    }

    DirectedGraphRule rule;
};

TEST_F(RulePropertiesDialogTest, ANewRuleShowsUnnamedAndNoCondition)
{
    RulePropertiesDialog dialog(nullptr, &rule);
    EXPECT_EQ(dialog.GetTitle(), "Rule properties...");
    expectResourceSize(dialog, 280, 200);
    EXPECT_EQ(dialog.findLabel("IDC_NAME")->GetPosition(), wxPoint(12, 15));
    EXPECT_EQ(dialog.findLabel("IDC_APPCOND")->GetPosition(), wxPoint(12, 70));
    EXPECT_EQ(dialog.item<wxButton>("IDC_OK")->GetPosition(), wxPoint(70, 138));
    EXPECT_EQ(dialog.item<wxButton>("IDC_CANCEL")->GetPosition(), wxPoint(143, 138));
    EXPECT_EQ(dialog.item<wxTextCtrl>("IDC_NAME")->GetValue(), "unnamed");
    EXPECT_EQ(dialog.item<wxTextCtrl>("IDC_APPCOND")->GetValue(), "");
}

TEST_F(RulePropertiesDialogTest, OkStoresAValidConditionAndTheName)
{
    ASSERT_TRUE(run("grow", "x.n < 3 && x.label == \"A\""));
    EXPECT_STREQ(rule.getName().cstr(), "grow");
    EXPECT_STREQ(rule.getCondition().cstr(), "x.n < 3 && x.label == \"A\"");
    {
        // A fresh dialog on the same rule shows the stored values, so the fields are filled from
        // the rule.
        RulePropertiesDialog again(nullptr, &rule);
        EXPECT_EQ(again.item<wxTextCtrl>("IDC_NAME")->GetValue(), "grow");
        EXPECT_EQ(again.item<wxTextCtrl>("IDC_APPCOND")->GetValue(), "x.n < 3 && x.label == \"A\"");
    }
    // An empty condition: always applicable. A name is taken as typed.
    ASSERT_TRUE(run("unnamed", ""));
    EXPECT_STREQ(rule.getName().cstr(), "unnamed");
    EXPECT_TRUE(rule.getCondition().isEmpty());
}

TEST_F(RulePropertiesDialogTest, ARefusedConditionSaysWhyAndChangesNothing)
{
    // A known condition is stored first so the test can see that it is left unchanged.
    ASSERT_TRUE(rule.setCondition("true"));
    const bool accepted = run("renamed", "x.n <", [](RulePropertiesDialog& dialog) {
        auto* ok = dialog.item<wxButton>("IDC_OK");
        // Clicking Ok must raise a "Warning" message box with exactly this text, and the dialog
        // must stay modal afterward.
        wxTEST_DIALOG(zxtest::clickWindow(ok),
                      zxtest::ExpectMessageBox("The application condition 'x.n <' is not an expression:\nit must be "
                                               "one expression of the expression language, and the libraries it "
                                               "calls must load.",
                                               "Warning"));
        EXPECT_TRUE(dialog.IsModal());
        // A text that compiles but that a rule file cannot hold.
        dialog.item<wxTextCtrl>("IDC_APPCOND")->SetValue("x.label == \"]\"");
        wxTEST_DIALOG(zxtest::clickWindow(ok), zxtest::ExpectMessageBox::containing("closing bracket", "Warning"));
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_STREQ(dialog.item<wxTextCtrl>("IDC_APPCOND")->GetValue().utf8_str().data(), "x.label == \"]\"");
        EXPECT_TRUE(zxtest::clickCloseBox(&dialog));
        EXPECT_TRUE(dialog.IsModal());
        zxtest::saveScreenshot(zxtest::captureWindow(&dialog), "rule_properties_dialog");
        zxtest::clickWindow(dialog.item<wxButton>("IDC_CANCEL"));
    });
    // Cancel leaves both the old name and the condition "true" in place, despite the text typed
    // into the fields.
    EXPECT_FALSE(accepted);
    EXPECT_STREQ(rule.getName().cstr(), "unnamed");
    EXPECT_STREQ(rule.getCondition().cstr(), "true");
}

TEST_F(RulePropertiesDialogTest, ConditionsTable)
{
    // An empty reason means the text is accepted; the empty condition counts as good.
    for (const char* good : {"", "true", "v.n + 1 > 2", "a.label == \"x\" || !b"})
        EXPECT_TRUE(RulePropertiesDialog::whyConditionRefused(good).isEmpty()) << good;
    // The quoted "]" is a well-formed expression, yet it is refused like the malformed ones.
    for (const char* bad : {"1 2", "x <", "(", "$(nosuchlibrary.f)", "\"]\""})
        EXPECT_FALSE(RulePropertiesDialog::whyConditionRefused(bad).isEmpty()) << bad;
}

}  // namespace
