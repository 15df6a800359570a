// "&Save as HTML..." in the module editor: the page of an example module
// byte for byte, its rule picture read back with libpng, and what the user
// is told when the page or a picture cannot be written.

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/menu.h>

#include "app/ModuleHtmlExport.h"
#include "graph/ReplacingFile.h"
#include "tests/htmlexport/PngFile.h"
#include "tests/htmlexport/SnapshotSupport.h"
#include "tests/moduleeditor/EditorFixture.h"
#include "tests/support/Watchdog.h"

using namespace zxtest;

namespace {

const std::string examples = ZX_SOURCE_DIR "/examples/modules";

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> namesIn(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (dirent* entry = readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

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
    exportTo(page, ExpectMessageBox("Could not write the page '" + page + "' (No space left on device)!!!", "Warning"));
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
    exportTo(page, ExpectMessageBox("Could not write the rule picture '" + dir.path("relabel/mark.png") +
                                        "' (Not a directory)!!!",
                                    "Warning"));
    EXPECT_NE(fileBytes(page).find("<IMG SRC=\"relabel/mark.png\" ALT=\"relabel.mark\""), std::string::npos);
    EXPECT_EQ(fileBytes(dir.path("relabel")), "not a directory");
    EXPECT_EQ(m_editor->GetTitle(), "DORVA Editor - untitled");
}

// A link where a picture goes is replaced by the picture, and the file it
// named stays as it was; a FIFO there is refused without waiting for a
// reader. The page is written all the same, and no temporary file stays.
TEST_F(HtmlExport, PicturesReplaceALinkAndRefuseAFifo)
{
    const std::string page = dir.path("relabel.html");
    const std::string secret = dir.write("secret.txt", "secret");
    const std::string picture = dir.path("relabel/mark.png");
    ASSERT_EQ(mkdir(dir.path("relabel").c_str(), 0700), 0);
    ASSERT_EQ(symlink(secret.c_str(), picture.c_str()), 0);
    exportTo(page, ExpectMessageBox("HMTL export successfull!!!", "MOD 2 HTML v1"));
    EXPECT_EQ(fileBytes(secret), "secret");
    struct stat st;
    ASSERT_EQ(lstat(picture.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(readPng(picture).ok);

    ASSERT_EQ(unlink(picture.c_str()), 0);
    ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
    {
        Watchdog watchdog("an export with a FIFO where a picture goes");
        exportTo(page, ExpectMessageBox("Could not write the rule picture '" + picture + "' (Not a regular file)!!!",
                                        "Warning"));
    }
    EXPECT_EQ(fileBytes(page).rfind("<HTML>\n", 0), 0u);
    EXPECT_TRUE(pictureWindowGone());
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"relabel", "relabel.html", "secret.txt"}));
    EXPECT_EQ(namesIn(dir.path("relabel")), std::vector<std::string>{"mark.png"});
}

// However often the text names a rule, its picture is drawn and written once.
TEST_F(HtmlExport, ARuleNamedManyTimesIsDrawnOnce)
{
    std::string text = fileBytes(examples + "/relabel.mod");
    for (int i = 0; i < 200; i++)
        text += "relabel.mark\n";
    setText(text);
    const std::string page = dir.path("many.html");
    const HtmlExportResult result = exportModuleHtml(m_editor, page);
    EXPECT_TRUE(result.pageWritten);
    EXPECT_TRUE(result.failedPictures.empty());
    EXPECT_EQ(result.picturesDrawn, 1);
    const std::string written = fileBytes(page);
    int links = 0;
    for (std::size_t at = written.find("<IMG SRC=\"relabel/mark.png\""); at != std::string::npos;
         at = written.find("<IMG SRC=\"relabel/mark.png\"", at + 1))
        links++;
    EXPECT_EQ(links, 201);  // the body's and the 200 added (the condition is one token)
    EXPECT_TRUE(readPng(dir.path("relabel/mark.png")).ok);
    EXPECT_TRUE(pictureWindowGone());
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
