// "&Save as HTML..." in the module editor: the page of an example module
// byte for byte, its rule picture read back with libpng, and what the user
// is told when the page or a picture cannot be written.

#include <sys/stat.h>

#include <wx/menu.h>

#include "app/ModuleHtmlExport.h"
#include "graph/ReplacingFile.h"
#include "tests/htmlexport/PngFile.h"
#include "tests/htmlexport/SnapshotSupport.h"
#include "tests/moduleeditor/EditorFixture.h"

using namespace zxtest;

namespace {

const std::string examples = ZX_SOURCE_DIR "/examples/modules";

class HtmlExport : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        setText(fileBytes(examples + "/relabel.mod"));
    }

    // Exports through the menu into `page`, answering the box that follows.
    void exportTo(const std::string& page, const ExpectMessageBox& box)
    {
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::htmlCommand)), ExpectFileDialog(page), box);
    }
    bool pictureWindowGone()
    {
        return pumpUntil([] { return findTopLevelWindow("Preview v1") == nullptr; });
    }

    SnapshotEnvironment environment{examples};
    TempDir dir;
};

TEST_F(HtmlExport, ThePageOfAnExampleModuleWithItsRulePicture)
{
    const std::string page = dir.path("relabel.html");
    exportTo(page, ExpectMessageBox("HMTL export successfull!!!", "MOD 2 HTML v1"));

    std::string expected = fileBytes(ZX_SOURCE_DIR "/tests/htmlexport/expected/relabel.html");
    ASSERT_FALSE(expected.empty());
    expected.replace(expected.find("@PAGE@"), 6, page);
    EXPECT_EQ(fileBytes(page), expected);
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - untitled");
    EXPECT_TRUE(pictureWindowGone());

    // The picture the page links, beside the page: the left-hand side (a
    // vertex labelled "1: a") on black, the right-hand side ("1: b") on white.
    PngFile png = readPng(dir.path("relabel/mark.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 502);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.colourType, 2);  // RGB
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.texts["Title"], "graphrule");
    expectRulePicture(pixelsOf(png), 251, Black, White);
}

TEST_F(HtmlExport, APageThatCannotBeWrittenIsReportedAndKeepsTheOldOne)
{
    const std::string page = dir.write("relabel.html", "old page");
    ReplacingFile::failWritesAfterForTesting(0);  // as on a full disk
    exportTo(page, ExpectMessageBox("Could not write the page '" + page + "'!!!", "Warning"));
    ReplacingFile::failWritesAfterForTesting(-1);
    EXPECT_EQ(fileBytes(page), "old page");
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor v2");
    EXPECT_TRUE(pictureWindowGone());
}

TEST_F(HtmlExport, APictureThatCannotBeWrittenIsNamedAndStillLinked)
{
    // A file where the picture's directory would be.
    dir.write("relabel", "not a directory");
    const std::string page = dir.path("relabel.html");
    exportTo(page, ExpectMessageBox("Could not write the rule picture '" + dir.path("relabel/mark.png") + "'!!!",
                                    "Warning"));
    EXPECT_NE(fileBytes(page).find("<IMG SRC=\"relabel/mark.png\" ALT=\"relabel.mark\""), std::string::npos);
    EXPECT_EQ(fileBytes(dir.path("relabel")), "not a directory");
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - untitled");
}

TEST_F(HtmlExport, ACancelledDialogWritesNothing)
{
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_editor, ModuleEditorFrame::htmlCommand)),
                  ExpectFileDialog("", wxID_CANCEL));
    EXPECT_TRUE(dir.files().empty());
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - untitled");
}

TEST_F(HtmlExport, AnExistingPageIsReplaced)
{
    const std::string page = dir.write("relabel.html", "old page");
    exportTo(page, ExpectMessageBox("HMTL export successfull!!!", "MOD 2 HTML v1"));
    EXPECT_EQ(fileBytes(page).rfind("<HTML>\n", 0), 0u);
}

}  // namespace
