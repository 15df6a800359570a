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

    TransformationUnitDialog dialog(nullptr, &manager);
    std::vector<std::string> expected;
    for (auto* m = manager.getModules()->headNode(); m; m = m->next) {
        const List<dorvaTransformationUnit*> units = (*m->item)->getExports();
        for (auto* u = units.headNode(); u; u = u->next)
            expected.push_back(std::string((*m->item)->getName().cstr()) + "." + (*u->item)->getName().cstr());
    }
    EXPECT_EQ(entries(dialog), expected);
    std::vector<std::string> sorted = entries(dialog);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"first.u", "first.v", "n.w"}));

    const int chosen = dialog.item<wxListBox>("IDC_TUNITS")->FindString("first.v");
    zxtest::RealModal real(zxtest::RealModal::ofType<TransformationUnitDialog>(), [&](wxDialog*) {
        dialog.item<wxListBox>("IDC_TUNITS")->SetSelection(chosen);
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    ASSERT_TRUE(dialog.Show(true));
    EXPECT_EQ(dialog.getSelectedUnit(), first->getExportedUnit("v"));
}

TEST_F(TransformationUnitDialogTest, LoadCompilesTheModuleOfTheChosenNameAlongTheSearchPath)
{
    compile("first", moduleExporting("first", {"u"}));
    TransformationUnitDialog dialog(nullptr, &manager);
    ASSERT_EQ(entries(dialog), std::vector<std::string>{"first.u"});

    // A file of the search path: compiled and listed.
    const std::string second = put("second.mod", moduleExporting("second", {"s"}));
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(second));
    EXPECT_EQ(manager.getModules()->count(), 2);
    std::vector<std::string> lines = entries(dialog);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"first.u", "second.s"}));

    // A module already compiled: the list is made again, nothing compiles.
    const std::vector<std::string> before = entries(dialog);
    wxTEST_DIALOG(pressLoad(dialog), chooseFile(second));
    EXPECT_EQ(entries(dialog), before);
    EXPECT_EQ(manager.getModules()->count(), 2);

    // No file chosen: nothing happens.
    wxTEST_DIALOG(pressLoad(dialog), zxtest::ExpectFileDialog("", wxID_CANCEL));
    EXPECT_EQ(entries(dialog), before);

    // A file that does not compile, and one outside the search path whose
    // name the path does not have: the same message, the list unchanged.
    const std::string broken = put("broken.mod", "module broken\ngraph class : DirectedGraph\nexports\n");
    TempDir elsewhere;
    const std::string outside = elsewhere.write("outside.mod", moduleExporting("outside", {"o"}));
    for (const std::string& file : {broken, outside}) {
        wxTEST_DIALOG(pressLoad(dialog), chooseFile(file),
                      zxtest::ExpectMessageBox(
                          "The selected module contains errors!\nSee console output for more information!", "Alert"));
        EXPECT_EQ(entries(dialog), before) << file;
    }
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
