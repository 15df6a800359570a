#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include <wx/button.h>
#include <wx/listbox.h>

#include "app/TransformationUnitDialog.h"
#include "language/Compiler.h"
#include "language/Statement.h"
#include "tests/language/support/ModuleFixture.h"
#include "tests/dialogs/DialogLayout.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/Watchdog.h"
#include "tests/support/gui/GuiTest.h"

using namespace zxtest;

namespace {

// A module "name" exporting the units given, plus a unit "hidden" it does
// not export; every unit applies the rule r.
std::string moduleExporting(const std::string& name, const std::vector<std::string>& units)
{
    std::string text = "module " + name + "\ngraph class : DirectedGraph\nexports\n";
    for (std::size_t i = 0; i < units.size(); i++)
        text += std::string(i ? ";\n" : "") + "\ttransformation unit " + units[i];
    text += "\nrealized by\n";
    for (const std::string& unit : units)
        text += "\ttransformation unit " + unit + "\n\tinitial :\n\tbody :\n\t\tapply once r\n\tterminal :\n\tend;\n";
    text += "\ttransformation unit hidden\n\tinitial :\n\tbody :\n\t\tapply once r\n\tterminal :\n\tend\nend.\n";
    return text;
}

struct TransformationUnitDialogTest : ModuleFixture {
    TransformationUnitDialogTest() { put("r.drl", relabelRule("r", "a", "b")); }
    void TearDown() override { zxtest::destroyAllWindows(); }

    static std::vector<std::string> entries(TransformationUnitDialog& d)
    {
        return listLines(d.item<wxListBox>("IDC_TUNITS"));
    }

    static void pressLoad(TransformationUnitDialog& d)
    {
        wxCommandEvent event(wxEVT_BUTTON);
        d.OnCommand(*d.findItem("IDC_LOAD"), event);
    }

    static zxtest::ExpectFileDialog chooseFile(const std::string& path)
    {
        return zxtest::ExpectFileDialog(wxString::FromUTF8(path)).withPrompt("Load DORVA module (*.mod) file", "*.mod");
    }
};

TEST_F(TransformationUnitDialogTest, WithoutModulesOkSaysNothingIsSelectedAndCancelGivesNoUnit)
{
    TransformationUnitDialog dialog(nullptr, &manager);
    EXPECT_EQ(dialog.GetTitle(), "Choose transformation unit...");
    expectResourceSize(dialog, 320, 200);
    EXPECT_EQ(dialog.findLabel("IDC_TUNITS")->GetPosition(), wxPoint(15, 13));
    const std::pair<const char*, wxPoint> buttons[] = {
        {"IDC_OK", {15, 144}}, {"IDC_CANCEL", {86, 144}}, {"IDC_LOAD", {238, 144}}};
    for (const auto& [name, place] : buttons)
        EXPECT_EQ(dialog.item<wxButton>(name)->GetPosition(), place) << name;
    EXPECT_TRUE(entries(dialog).empty());

    zxtest::RealModal real(zxtest::RealModal::ofType<TransformationUnitDialog>(), [&](wxDialog*) {
        wxTEST_DIALOG(zxtest::clickWindow(dialog.item<wxButton>("IDC_OK")),
                      zxtest::ExpectMessageBox("Nothing selected!!!", "Warning"));
        EXPECT_TRUE(dialog.IsModal());
        // An entry without a unit is refused too.
        auto* list = dialog.item<wxListBox>("IDC_TUNITS");
        list->Append("m.none", static_cast<void*>(nullptr));
        list->SetSelection(0);
        wxTEST_DIALOG(zxtest::clickWindow(dialog.item<wxButton>("IDC_OK")),
                      zxtest::ExpectMessageBox("Got a null pointer for the selected transformation unit!!!", "Alert"));
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_TRUE(zxtest::clickCloseBox(&dialog));
        EXPECT_TRUE(dialog.IsModal());
        zxtest::saveScreenshot(zxtest::captureWindow(&dialog), "transformation_unit_dialog");
        zxtest::clickWindow(dialog.item<wxButton>("IDC_CANCEL"));
    });
    EXPECT_FALSE(dialog.Show(true));
    EXPECT_EQ(dialog.getSelectedUnit(), nullptr);
}

TEST_F(TransformationUnitDialogTest, ListsTheExportedUnitsByTheDeclaredNamesAndReturnsTheChosenOne)
{
    dorvaCompiler* first = compile("first", moduleExporting("first", {"u", "v"}));
    ASSERT_NE(first, nullptr);
    // The file m.mod declares n: its entries begin with "n.".
    dorvaCompiler* second = compile("m", moduleExporting("n", {"w"}));
    ASSERT_NE(second, nullptr);

    // The modules the most recently loaded first; each module's units in the
    // order it declares them.
    TransformationUnitDialog dialog(nullptr, &manager);
    EXPECT_EQ(entries(dialog), (std::vector<std::string>{"n.w", "first.u", "first.v"}));

    const int chosen = dialog.item<wxListBox>("IDC_TUNITS")->FindString("first.v");
    zxtest::RealModal real(zxtest::RealModal::ofType<TransformationUnitDialog>(), [&](wxDialog*) {
        dialog.item<wxListBox>("IDC_TUNITS")->SetSelection(chosen);
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    ASSERT_TRUE(dialog.Show(true));
    EXPECT_EQ(dialog.getSelectedUnit(), first->getExportedUnit("v"));
}

TEST_F(TransformationUnitDialogTest, LoadCompilesTheChosenFile)
{
    compile("first", moduleExporting("first", {"u"}));
    TransformationUnitDialog dialog(nullptr, &manager);
    ASSERT_EQ(entries(dialog), std::vector<std::string>{"first.u"});

    // A file of the search path: compiled and listed.
    const std::string second = put("second.mod", moduleExporting("second", {"s"}));
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(second));
    EXPECT_EQ(entries(dialog), (std::vector<std::string>{"second.s", "first.u"}));

    // Chosen again after an edit: the file as it is now takes the module's place.
    put("second.mod", moduleExporting("second", {"s", "t"}));
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(second));
    EXPECT_EQ(entries(dialog), (std::vector<std::string>{"second.s", "second.t", "first.u"}));
    EXPECT_EQ(manager.getModules()->count(), 2);
    const std::vector<std::string> before = entries(dialog);

    // No file chosen: nothing happens.
    wxTEST_DIALOG(pressLoad(dialog), zxtest::ExpectFileDialog("", wxID_CANCEL));
    EXPECT_EQ(entries(dialog), before);

    // A file that does not compile: the box, with the reason on the console.
    const std::string broken = put("broken.mod", "module broken\ngraph class : DirectedGraph\nexports\n");
    console.lines.clear();
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(broken),
                  zxtest::ExpectMessageBox(
                      "The selected module contains errors!\nSee console output for more information!", "Alert"));
    EXPECT_EQ(entries(dialog), before);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines[0].rfind("Module '" + broken + "' contains errors near position ", 0), 0u)
        << console.lines[0];
}

// Modules outside the search path: the chosen file is compiled, never another
// file of its name, and its own folder comes first for the modules it uses.
TEST_F(TransformationUnitDialogTest, LoadTakesModulesFromTheChosenFolder)
{
    // On the search path: "second" and a "helper" without the unit h2.
    compile("second", moduleExporting("second", {"s"}));
    put("helper.mod", moduleExporting("helper", {"h1"}));
    TempDir elsewhere;
    TransformationUnitDialog dialog(nullptr, &manager);

    const std::string outside = elsewhere.write("outside.mod", moduleExporting("outside", {"o"}));
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(outside));
    EXPECT_EQ(entries(dialog), (std::vector<std::string>{"outside.o", "second.s"}));
    EXPECT_EQ(manager.findModule("outside")->getSourceFile(), String(outside.c_str()));

    // An edited copy of a module of the path: the copy, said on the console.
    const std::string copy = elsewhere.write("second.mod", moduleExporting("second", {"changed"}));
    console.lines.clear();
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(copy));
    EXPECT_EQ(entries(dialog), (std::vector<std::string>{"second.changed", "outside.o"}));
    EXPECT_EQ(console.lines, std::vector<std::string>{"Using module 'second' of '" + copy +
                                                      "' in place of the one of '" + modulePath("second") + "'"});

    // A module that uses another of its folder, which the path has too but
    // without the unit it applies (the used module is compiled, and listed,
    // while the user is).
    elsewhere.write("helper.mod", moduleExporting("helper", {"h2"}));
    std::string text = moduleExporting("user", {"x"});
    text.replace(text.find("exports"), 0, "uses helper;\n");
    text.replace(text.find("apply once r"), 12, "apply once helper.h2");
    const std::string user = elsewhere.write("user.mod", text);
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(user));
    EXPECT_EQ(entries(dialog),
              (std::vector<std::string>{"helper.h2", "user.x", "second.changed", "outside.o"}));

    // A module it uses that is nowhere: named with the folders searched.
    std::string lost = moduleExporting("lost", {"l"});
    lost.replace(lost.find("exports"), 0, "uses absent;\n");
    const std::string lostFile = elsewhere.write("lost.mod", lost);
    console.lines.clear();
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(lostFile),
                  zxtest::ExpectMessageBox(
                      "The selected module contains errors!\nSee console output for more information!", "Alert"));
    EXPECT_EQ(console.lines, (std::vector<std::string>{
                                 "Module 'absent' not found: no file 'absent.mod' in '" + elsewhere.path() + "', '" +
                                     dir.path() + "'!!!",
                                 "Module '" + lostFile + "' contains errors!!!"}));
}

// A FIFO or a device chosen is not read: the console says why at once.
TEST_F(TransformationUnitDialogTest, LoadRefusesWhatIsNoRegularFileWithoutWaiting)
{
    const std::string fifo = modulePath("piped");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TransformationUnitDialog dialog(nullptr, &manager);
    for (const std::string& file : {fifo, std::string("/dev/null")}) {
        console.lines.clear();
        Watchdog watchdog("loading " + file);
        wxTEST_DIALOG(pressLoad(dialog), chooseFile(file),
                      zxtest::ExpectMessageBox(
                          "The selected module contains errors!\nSee console output for more information!", "Alert"));
        EXPECT_EQ(console.lines, Lines{"Module '" + file + "' is not a regular file!!!"});
    }
    EXPECT_TRUE(entries(dialog).empty());
    EXPECT_TRUE(manager.getModules()->isEmpty());
}

TEST_F(TransformationUnitDialogTest, LoadsAnExampleModule)
{
    const std::string examples = std::string(ZX_SOURCE_DIR) + "/examples/modules";
    EnvVar modulesPath("dorvaModules", examples.c_str());
    EnvVar rulesPath("dorvaGraphRules", examples.c_str());
    TransformationUnitDialog dialog(nullptr, &manager);
    zxtest::RealModal real(zxtest::RealModal::ofType<TransformationUnitDialog>(), [&](wxDialog*) {
        wxTEST_DIALOG(zxtest::clickWindow(dialog.item<wxButton>("IDC_LOAD")),
                      chooseFile(examples + "/relabel.mod"));
        auto* list = dialog.item<wxListBox>("IDC_TUNITS");
        ASSERT_EQ(entries(dialog), std::vector<std::string>{"relabel.all"});
        list->SetSelection(0);
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    ASSERT_TRUE(dialog.Show(true));
    ASSERT_NE(dialog.getSelectedUnit(), nullptr);
    EXPECT_STREQ(dialog.getSelectedUnit()->getName().cstr(), "all");
}

}  // namespace
