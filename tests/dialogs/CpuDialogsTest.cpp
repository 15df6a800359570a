/*
 * Drives the CPU settings dialog and the step dialog through real modal loops. RealModal waits for
 * a dialog of the given type to go modal and runs its callback inside the loop. The callback
 * clicks items and finally a button that ends the dialog, after which Show or the constructor
 * returns and the test reads the getters. Pixel helpers check that the step dialog's bitmap is a
 * real picture and is shown unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "app/CpuDialogs.h"
#include "tests/dialogs/DialogLayout.h"
#include "tests/support/gui/GuiTest.h"

namespace {

// Destroying every window after each test keeps windows left by one test, for instance a failing
// one, out of the next.
struct CpuDialogsTest : ::testing::Test {
    void TearDown() override { zxtest::destroyAllWindows(); }
};

wxTextCtrl* snoozeOf(CpuPropertiesDialog& d)
{
    return d.item<wxTextCtrl>("IDC_SNOOZE");
}

wxCheckBox* box(CpuPropertiesDialog& d, const char* name)
{
    return d.item<wxCheckBox>(name);
}

TEST_F(CpuDialogsTest, PropertiesShowTheSettings)
{
    // All settings zero: the snooze field shows 0 and is enabled, and every box starts unchecked.
    CpuPropertiesDialog fresh(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(fresh.GetTitle(), "CPU Properties...");
    expectResourceSize(fresh, 320, 220);
    EXPECT_EQ(fresh.findLabel("IDC_SNOOZE")->GetPosition(), wxPoint(31, 18));
    EXPECT_EQ(snoozeOf(fresh)->GetValue(), "0");
    EXPECT_TRUE(snoozeOf(fresh)->IsEnabled());
    const std::pair<const char*, const char*> boxes[] = {{"IDC_MESSAGEBOX", "Popup message box..."},
                                                         {"IDC_MORPHISM", "Show morphism..."},
                                                         {"IDC_INTERMEDIATE", "Show intermediate step(s)..."},
                                                         {"IDC_DEBUG", "Trace source code..."}};
    for (const auto& [name, text] : boxes) {
        ASSERT_NE(box(fresh, name), nullptr) << name;
        EXPECT_EQ(box(fresh, name)->GetLabel(), text);
        EXPECT_FALSE(box(fresh, name)->GetValue()) << name;
    }
    EXPECT_EQ(box(fresh, "IDC_DEBUG")->GetPosition(), wxPoint(42, 120));
    EXPECT_EQ(fresh.item<wxButton>("IDC_OK")->GetPosition(), wxPoint(85, 159));
    EXPECT_EQ(fresh.item<wxButton>("IDC_CANCEL")->GetPosition(), wxPoint(159, 159));

    // The last three arguments feed getShowMorphism, getShowIntermediate and getTrace, as the
    // cancel test shows. A snooze of -1 checks the message box, disables the field and shows 0. A
    // trace argument of 7 still checks its box, so any nonzero value counts.
    CpuPropertiesDialog stepping(nullptr, -1, 1, 0, 7);
    EXPECT_FALSE(snoozeOf(stepping)->IsEnabled());
    EXPECT_EQ(snoozeOf(stepping)->GetValue(), "0");
    EXPECT_TRUE(box(stepping, "IDC_MESSAGEBOX")->GetValue());
    EXPECT_TRUE(box(stepping, "IDC_MORPHISM")->GetValue());
    EXPECT_FALSE(box(stepping, "IDC_INTERMEDIATE")->GetValue());
    EXPECT_TRUE(box(stepping, "IDC_DEBUG")->GetValue());

    // A positive snooze is shown as its decimal text and leaves the message box unchecked.
    CpuPropertiesDialog pausing(nullptr, 250, 0, 1, 0);
    EXPECT_EQ(snoozeOf(pausing)->GetValue(), "250");
    EXPECT_FALSE(box(pausing, "IDC_MESSAGEBOX")->GetValue());
}

TEST_F(CpuDialogsTest, SingleSteppingSwitchesTheSnoozeFieldOffAndOkReadsIt)
{
    CpuPropertiesDialog dialog(nullptr, 250, 0, 0, 0);
    // The callback runs while the dialog is modal; Show(true) below returns only once the OK click
    // ends the loop, and answers true for OK.
    zxtest::RealModal real(zxtest::RealModal::ofType<CpuPropertiesDialog>(), [&](wxDialog*) {
        ASSERT_TRUE(zxtest::clickWindow(box(dialog, "IDC_MESSAGEBOX")));
        EXPECT_FALSE(snoozeOf(dialog)->IsEnabled());
        zxtest::clickWindow(box(dialog, "IDC_MESSAGEBOX"));
        // Unchecking the box enables the field again with its earlier text, 250.
        EXPECT_TRUE(snoozeOf(dialog)->IsEnabled());
        EXPECT_EQ(snoozeOf(dialog)->GetValue(), "250");
        zxtest::clickWindow(box(dialog, "IDC_MESSAGEBOX"));
        zxtest::clickWindow(box(dialog, "IDC_MORPHISM"));
        zxtest::clickWindow(box(dialog, "IDC_DEBUG"));
        // The close box is tried but must not end the dialog, which is still modal afterwards.
        EXPECT_TRUE(zxtest::clickCloseBox(&dialog));
        EXPECT_TRUE(dialog.IsModal());
        zxtest::saveScreenshot(zxtest::captureWindow(&dialog), "cpu_properties_dialog");
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    ASSERT_TRUE(dialog.Show(true));
    // With the message box checked at OK the snooze reads -1 whatever the field holds; the
    // morphism and trace boxes, toggled on, read 1.
    EXPECT_EQ(dialog.getSnooze(), -1);
    EXPECT_EQ(dialog.getShowMorphism(), 1);
    EXPECT_EQ(dialog.getShowIntermediate(), 0);
    EXPECT_EQ(dialog.getTrace(), 1);
}

TEST_F(CpuDialogsTest, SnoozeTextIsReadAsADecimalInteger)
{
    // The field is read like atoi with clamping: 250ms gives 250, abc and the empty text give 0,
    // and 99999999999 clamps to 2147483647.
    const std::pair<const char*, int> cases[] = {
        {"250", 250}, {"250ms", 250}, {"abc", 0}, {"", 0}, {" -7", -7}, {"-1", -1}, {"99999999999", 2147483647},
    };
    for (const auto& [typed, snooze] : cases) {
        // Copied to a plain pointer so the lambda below can capture it; structured bindings cannot
        // be captured by a lambda before C++20.
        const char* text = typed;
        CpuPropertiesDialog dialog(nullptr, 0, 1, 1, 1);
        zxtest::RealModal real(zxtest::RealModal::ofType<CpuPropertiesDialog>(), [&](wxDialog*) {
            snoozeOf(dialog)->SetValue(text);
            zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
        });
        ASSERT_TRUE(dialog.Show(true));
        EXPECT_EQ(dialog.getSnooze(), snooze) << text;
        // The three boxes started checked and were left alone, so their sum after OK must be 3.
        EXPECT_EQ(dialog.getShowMorphism() + dialog.getShowIntermediate() + dialog.getTrace(), 3);
    }
}

TEST_F(CpuDialogsTest, CancelLeavesTheSettings)
{
    CpuPropertiesDialog dialog(nullptr, 100, 1, 0, 1);
    zxtest::RealModal real(zxtest::RealModal::ofType<CpuPropertiesDialog>(), [&](wxDialog*) {
        snoozeOf(dialog)->SetValue("5");
        zxtest::clickWindow(box(dialog, "IDC_MORPHISM"));
        zxtest::clickWindow(box(dialog, "IDC_INTERMEDIATE"));
        zxtest::clickWindow(dialog.item<wxButton>("IDC_CANCEL"));
    });
    // Cancel makes Show return false and leaves every getter at its constructor value, despite the
    // edits made while open.
    EXPECT_FALSE(dialog.Show(true));
    EXPECT_EQ(dialog.getSnooze(), 100);
    EXPECT_EQ(dialog.getShowMorphism(), 1);
    EXPECT_EQ(dialog.getShowIntermediate(), 0);
    EXPECT_EQ(dialog.getTrace(), 1);
}

// A picture, not a blank: many colours, none of them covering most of it, and
// no more than a 256-colour bitmap holds.
void expectAPicture(const wxImage& image)
{
    // Each pixel's colour is packed into 24 bits as red, green and blue, so the map's size is the
    // number of distinct colours.
    std::map<unsigned long, int> colours;
    for (int y = 0; y < image.GetHeight(); y++)
        for (int x = 0; x < image.GetWidth(); x++)
            colours[(image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y)]++;
    int most = 0;
    for (const auto& [colour, count] : colours)
        most = std::max(most, count);
    EXPECT_GE(colours.size(), 16u);
    EXPECT_LE(colours.size(), 256u);
    // For the 211 by 212 step bitmap, 44732 pixels, no single colour may cover 33549 pixels or
    // more.
    EXPECT_LT(most, image.GetWidth() * image.GetHeight() * 3 / 4);
}

// How many pixels two images of the same size have alike.
int samePixels(const wxImage& a, const wxImage& b)
{
    // Images of different sizes count as having no pixels alike.
    if (a.GetSize() != b.GetSize())
        return 0;
    int same = 0;
    for (int y = 0; y < a.GetHeight(); y++)
        for (int x = 0; x < a.GetWidth(); x++)
            same += a.GetRed(x, y) == b.GetRed(x, y) && a.GetGreen(x, y) == b.GetGreen(x, y) &&
                    a.GetBlue(x, y) == b.GetBlue(x, y);
    return same;
}

// Runs a step dialog and clicks the named button (after trying its close box).
CpuDebugDialog::Choice step(std::atomic<int>* snooze, const char* button)
{
    CpuDebugDialog* shown = nullptr;
    zxtest::RealModal real(zxtest::RealModal::ofType<CpuDebugDialog>(), [&](wxDialog* d) {
        shown = static_cast<CpuDebugDialog*>(d);
        EXPECT_EQ(shown->GetTitle(), "DORVA CPU...");
        EXPECT_TRUE(zxtest::clickCloseBox(shown));
        EXPECT_TRUE(shown->IsModal());
        zxtest::clickWindow(shown->item<wxButton>(button));
    });
    // The constructor itself runs the modal loop, so when it returns the callback has already run
    // and shown must be this dialog.
    CpuDebugDialog dialog(nullptr, snooze);
    EXPECT_EQ(shown, &dialog);
    EXPECT_FALSE(dialog.IsShown());
    return dialog.getChoice();
}

TEST_F(CpuDialogsTest, StepDialogButtons)
{
    // The dialog gets the snooze counter by pointer: Next step leaves -1, while Go sets it to 0.
    std::atomic<int> snooze{-1};
    EXPECT_EQ(step(&snooze, "ID_STEP"), CpuDebugDialog::nextStep);
    EXPECT_EQ(snooze.load(), -1);
    EXPECT_EQ(step(&snooze, "ID_GO"), CpuDebugDialog::go);
    EXPECT_EQ(snooze.load(), 0);
    // Reset to -1 so the next check shows that Stop writes 0 itself rather than keeping the value
    // Go left.
    snooze = -1;
    EXPECT_EQ(step(&snooze, "ID_STOP"), CpuDebugDialog::stop);
    EXPECT_EQ(snooze.load(), 0);
}

TEST_F(CpuDialogsTest, StepDialogLayout)
{
    std::atomic<int> snooze{-1};
    zxtest::RealModal real(zxtest::RealModal::ofType<CpuDebugDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<CpuDebugDialog*>(d);
        expectResourceSize(*dialog, 320, 240);
        // The picture "bitmap3", where the resource puts it, shown as drawn.
        auto* picture = dynamic_cast<wxStaticBitmap*>(dialog->findItem("IDC_PICTURE"));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetRect(), wxRect(2, 2, 211, 212));
        ASSERT_TRUE(dialog->getBitmap().IsOk());
        EXPECT_EQ(dialog->getBitmap().GetSize(), wxSize(211, 212));
        EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(211, 212));
        expectAPicture(dialog->getBitmap().ConvertToImage());
        const wxImage shown = zxtest::captureWindow(picture);
        ASSERT_TRUE(shown.IsOk());
        // Every one of the 211 x 212 = 44732 pixels captured from the picture control must match
        // the bitmap; on failure the saveScreenshot result is added to the message.
        EXPECT_EQ(samePixels(shown, dialog->getBitmap().ConvertToImage()), 211 * 212)
            << zxtest::saveScreenshot(shown, "cpu_step_picture");
        const std::pair<const char*, wxRect> buttons[] = {{"ID_STEP", {221, 63, 85, 23}},
                                                          {"ID_STOP", {244, 96, 62, 23}},
                                                          {"ID_GO", {259, 130, 46, 23}}};
        const char* texts[] = {"Next step...", "Stop...", "Go..."};
        int i = 0;
        // Only the button positions are compared; widths and heights in the table go unchecked.
        // Labels come from texts in the same order as the buttons.
        for (const auto& [name, box] : buttons) {
            auto* button = dialog->item<wxButton>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->GetLabel(), texts[i++]);
            EXPECT_EQ(button->GetPosition(), box.GetPosition()) << name;
            EXPECT_EQ(button->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << name;
            EXPECT_TRUE(button->GetFont().GetUnderlined()) << name;
            EXPECT_EQ(button->GetFont().GetPointSize(), 11) << name;
        }
        zxtest::saveScreenshot(zxtest::captureWindow(dialog), "cpu_step_dialog");
        zxtest::clickWindow(dialog->item<wxButton>("ID_STEP"));
    });
    // Constructing the dialog runs it modally; the callback above ends it with Next step.
    CpuDebugDialog dialog(nullptr, &snooze);
}

}  // namespace
