// An initial graph that cannot be loaded: the console says why, and the
// window keeps its graph.

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/interpreter/InterpreterFixture.h"

namespace {

using namespace zxtest;

using InterpreterLoadFailureTest = InterpreterTest;

// The file selector takes only what is there: a link to a file that went.
TEST_F(InterpreterLoadFailureTest, AFileThatCannotBeOpenedIsReportedWithTheSystemsReason)
{
    ASSERT_TRUE(loadGraph(isolatedVertices(2)));
    const std::string gone = scratchFile("gone.dg", "directed graph G\n{\n}\n");
    const std::string link = gone.substr(0, gone.rfind('/')) + "/link.dg";
    ASSERT_EQ(symlink(gone.c_str(), link.c_str()), 0);
    ASSERT_EQ(unlink(gone.c_str()), 0);
    emptyConsole();
    wxTEST_DIALOG(clickMenu(m_window, InterpreterFrame::loadCommand),
                  ExpectMessageBox(modifiedQuestion, "Alert", wxID_OK), ExpectFileDialog(wxString::FromUTF8(link)));
    EXPECT_TRUE(consoleContains("File '" + wxString::FromUTF8(link) + "' cannot be opened: No such file or directory\n"))
        << consoleText();
    EXPECT_FALSE(consoleText().Contains("contains errors")) << consoleText();
    EXPECT_EQ(vertexLabels(), (std::vector<std::string>{"a", "a"}));
}

}  // namespace
