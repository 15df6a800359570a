/*
 * Tests the console window opened at start-up: its title, menu and text window, and how lines
 * written to consoleStream from one or two threads appear there. It also covers clearing, saving
 * through a file selector with all-or-nothing writes, refusing to close, and standard error taking
 * over once the console is gone. A written line shows only after its newline is written and the
 * GUI thread has run its event loop, so checks pump events until the expected text appears. Most
 * tests clear the console first, so the expected text holds only the test's own lines.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "app/ConsoleFrame.h"
#include "foundation/MessageStream.h"
#include "graph/ReplacingFile.h"
#include "tests/app/AppFixture.h"
#include "tests/support/Watchdog.h"

using namespace zxtest;

namespace {

// A directory of its own under the system's temporary directory, removed
// with everything in it.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp fills in the Xs in place; on failure the path stays empty and the destructor
        // removes nothing.
        char name[] = "/tmp/zx-console-XXXXXX";
        m_path = mkdtemp(name) ? name : "";
    }
    ~TempDir()
    {
        if (!m_path.empty())
            wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
    }
    wxString file(const char* name) const { return m_path + "/" + name; }
    const wxString& path() const { return m_path; }

private:
    wxString m_path;
};

std::string readFile(const wxString& path)
{
    // Binary mode keeps the bytes exactly as saved, for byte-by-byte comparison.
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

wxString numberedLines(const char* prefix, int from, int to)
{
    wxString text;
    for (int i = from; i < to; i++)
        text << prefix << i << "\n";
    return text;
}

}  // namespace

TEST_F(AppTest, ConsoleHasItsTitleMenuAndEditableTextWindow)
{
    EXPECT_EQ(m_console->GetTitle(), "Zentabrix - Console");
    EXPECT_EQ(m_console->GetName(), "frame");
    EXPECT_EQ(m_console->GetParent(), m_main);
    EXPECT_TRUE(m_console->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(m_console->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_EQ(m_console->GetStatusBar(), nullptr);
    EXPECT_EQ(m_console->GetToolBar(), nullptr);

    wxMenuBar* bar = m_console->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 1u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&Edit");
    wxMenu* edit = bar->GetMenu(0);
    ASSERT_EQ(edit->GetMenuItemCount(), 2u);
    // Labels and command ids in menu order.
    const std::pair<const char*, int> items[] = {{"&Clear console...", 2}, {"&Save content...", 4}};
    for (size_t i = 0; i < 2; i++) {
        wxMenuItem* item = edit->FindItemByPosition(i);
        EXPECT_EQ(item->GetItemLabel(), items[i].first);
        EXPECT_EQ(item->GetId(), items[i].second);
        EXPECT_TRUE(item->GetHelp().empty());
        EXPECT_TRUE(item->IsEnabled());
    }

    wxTextCtrl* text = textWindow();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsMultiLine());
    EXPECT_TRUE(text->IsEditable());
    // Position and size are compared only once the window is on screen.
    ASSERT_TRUE(pumpUntil([&] { return text->IsShownOnScreen(); }));
    EXPECT_EQ(text->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(text->GetSize(), m_console->GetClientSize());
}

TEST_F(AppTest, LineAppearsOnlyWhenItsNewlineIsWritten)
{
    clearConsole();
    *consoleStream << "abc";
    // A whole line of another writer shows that the console's step has run.
    std::thread([] { *consoleStream << "other" << '\n'; }).join();
    // "abc" is held back for this thread and not joined to the other thread's line, so partial
    // lines are kept per writer.
    ASSERT_TRUE(consoleShows("other\n"));
    *consoleStream << '\n';
    // The newline releases "abc" as a line of its own, after "other".
    EXPECT_TRUE(consoleShows("other\nabc\n")) << consoleText();
}

TEST_F(AppTest, LinesInAnotherEncodingAreShownAsLatin1)
{
    clearConsole();
    *consoleStream << "caf\xe9 " << "\xc3\xbc" << '\n';
    *consoleStream << "caf\xc3\xa9" << '\n';
    EXPECT_TRUE(consoleShows(wxString::FromUTF8("caf\xc3\xa9 \xc3\x83\xc2\xbc\ncaf\xc3\xa9\n"))) << consoleText();
}

TEST_F(AppTest, ClearEmptiesTheConsoleAndQueuedLinesFollow)
{
    clearConsole();
    *consoleStream << "shown" << '\n';
    ASSERT_TRUE(consoleShows("shown\n"));
    // Still queued: the GUI thread has not run the event loop since.
    *consoleStream << "queued" << '\n';
    // The clear runs without pumping events first, so it empties only the shown text, and the
    // still-queued line appears afterwards.
    ASSERT_TRUE(clickMenu(m_console, ConsoleFrame::clearCommand));
    EXPECT_EQ(consoleText(), "");
    EXPECT_TRUE(consoleShows("queued\n")) << consoleText();
}

TEST_F(AppTest, NewLinesGoToTheEndAndLeaveTheUserSelectionAlone)
{
    clearConsole();
    wxTextCtrl* text = textWindow();
    text->AppendText("typed by the user\n");
    wxString expected = "typed by the user\n";
    {
        // No other client may select text meanwhile: GTK would drop ours.
        ExclusiveDisplay alone;
        // Selects "by" in the typed line; appending a console line must keep this selection.
        text->SetSelection(6, 8);
        *consoleStream << "line one" << '\n';
        expected << "line one\n";
        ASSERT_TRUE(consoleShows(expected)) << consoleText();
        long from = 0, to = 0;
        text->GetSelection(&from, &to);
        EXPECT_EQ(from, 6);
        EXPECT_EQ(to, 8);
    }

    // A caret inside the text stays where it is after a line is appended.
    text->SetInsertionPoint(3);
    *consoleStream << "caret stays" << '\n';
    expected << "caret stays\n";
    ASSERT_TRUE(consoleShows(expected)) << consoleText();
    EXPECT_EQ(text->GetInsertionPoint(), 3);

    // A caret at the very end follows the new lines.
    text->SetInsertionPointEnd();
    *consoleStream << "caret follows" << '\n';
    expected << "caret follows\n";
    ASSERT_TRUE(consoleShows(expected)) << consoleText();
    EXPECT_EQ(text->GetInsertionPoint(), text->GetLastPosition());
}

TEST_F(AppTest, ThousandLinesFromOneThreadAppearWholeAndInOrder)
{
    clearConsole();
    // One writer, no pumping in between: none of the 1000 lines may be lost, split or reordered.
    for (int i = 0; i < 1000; i++)
        *consoleStream << "line " << i << '\n';
    EXPECT_TRUE(consoleShows(numberedLines("line ", 0, 1000)));
}

TEST_F(AppTest, LinesOfTwoThreadsAppearInTheOrderOfTheirNewlines)
{
    clearConsole();
    // Each line is written bit by bit; the shared ticket fixes which newline
    // comes first.
    std::mutex order;
    // The ticket and the whole line are written under one lock, so ticket order is newline order,
    // and line i must carry ticket i.
    int ticket = 0;
    auto writer = [&](const char* who) {
        for (int i = 0; i < 500; i++) {
            std::lock_guard<std::mutex> guard(order);
            *consoleStream << "line " << ticket++ << " from " << who << '\n';
        }
    };
    std::thread worker(writer, "worker");
    // The GUI thread also writes without pumping, so both threads' lines wait queued until
    // pumpUntil.
    writer("gui");
    worker.join();

    // More than 1000 lines are needed because the text ends with a newline, which also makes
    // wxSplit return 1001 pieces, the last one empty.
    ASSERT_TRUE(pumpUntil([&] { return textWindow()->GetNumberOfLines() > 1000; }));
    wxArrayString lines = wxSplit(consoleText(), '\n', 0);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines.Last(), "");
    for (int i = 0; i < 1000; i++)
        EXPECT_TRUE(lines[i] == wxString::Format("line %d from gui", i) ||
                    lines[i] == wxString::Format("line %d from worker", i))
            << lines[i];
}

TEST_F(AppTest, LinesWrittenAtOnceByTwoThreadsStayWhole)
{
    clearConsole();
    // No lock: the threads' lines may interleave freely, but each must arrive whole.
    auto writer = [](const char* who) {
        for (int i = 0; i < 500; i++)
            *consoleStream << who << ' ' << i << " of " << 500 << '\n';
    };
    std::thread worker(writer, "worker");
    writer("gui");
    worker.join();

    ASSERT_TRUE(pumpUntil([&] { return textWindow()->GetNumberOfLines() > 1000; }));
    wxArrayString lines = wxSplit(consoleText(), '\n', 0);
    ASSERT_EQ(lines.size(), 1001u);
    // One counter per writer checks that each writer's own lines stay in order, however they
    // interleave.
    int next[2] = {0, 0};
    for (size_t i = 0; i < 1000; i++) {
        int who = lines[i].StartsWith("gui ") ? 0 : 1;
        EXPECT_EQ(lines[i], wxString::Format("%s %d of 500", who == 0 ? "gui" : "worker", next[who]));
        next[who]++;
    }
    EXPECT_EQ(next[0], 500);
    EXPECT_EQ(next[1], 500);
}

TEST_F(AppTest, SaveWritesEveryLineShownAndTypedAndReplacesTheFile)
{
    clearConsole();
    *consoleStream << "first line" << '\n';
    *consoleStream << "caf\xc3\xa9" << '\n';
    ASSERT_TRUE(consoleShows(wxString::FromUTF8("first line\ncaf\xc3\xa9\n")));
    // Typed text without a newline, so the next console line is joined onto it.
    textWindow()->AppendText("typed by the user");

    TempDir dir;
    const wxString path = dir.file("console.txt");
    // The old content is longer than the new, so a save that overwrote in place would leave a tail
    // behind.
    std::ofstream(path.utf8_string()) << "an older and much longer content that must go away\n";
    // A worker that writes a line while the selector is open is not held up.
    bool writerDone = false;
    auto writeMeanwhile = [&] {
        // Written from another thread while the selector's modal loop runs; the write must finish
        // within 10 seconds.
        auto done = std::async(std::launch::async, [] { *consoleStream << "written meanwhile" << '\n'; });
        writerDone = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_console, ConsoleFrame::saveCommand)),
                  ExpectFileDialog(path).withPrompt("Save Text file (*.txt) file", "*.txt").whileOpen(writeMeanwhile));
    EXPECT_TRUE(writerDone);
    // The selector's event loop showed that line before the file was written.
    EXPECT_EQ(readFile(path), "first line\ncaf\xc3\xa9\ntyped by the userwritten meanwhile\n");
    EXPECT_EQ(consoleText(), wxString::FromUTF8("first line\ncaf\xc3\xa9\ntyped by the userwritten meanwhile\n"));
}

TEST_F(AppTest, CancelledSaveChangesNothing)
{
    ASSERT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n"));
    TempDir dir;
    // After a cancelled save the directory must hold neither the file nor any temporary file.
    wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_console, ConsoleFrame::saveCommand)),
                  ExpectFileDialog(dir.file("console.txt"), wxID_CANCEL));
    EXPECT_FALSE(wxFileName::Exists(dir.file("console.txt")));
    EXPECT_FALSE(wxDir(dir.path()).HasFiles());
    // Pumping shows that the cancel queued no new console line.
    pumpPending();
    EXPECT_EQ(consoleText(), "Zentabrix v2 r5\nREADY.\n");
}

// A save writes all or nothing: a failure names the file and the reason, an
// old file stays as it was, and a FIFO or a device is not opened (the window
// would wait for a reader for good).
TEST_F(AppTest, SaveThatCannotWriteWarnsNamingTheFileAndKeepsTheOldOne)
{
    ASSERT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n"));
    TempDir dir;
    const wxString old = dir.file("old.txt");
    {
        std::ofstream(old.utf8_string(), std::ios::binary) << "old content";
    }
    // A FIFO with no reader; opening it for writing would block.
    ASSERT_EQ(mkfifo(dir.file("fifo.txt").utf8_string().c_str(), 0600), 0);
    const struct {
        wxString path;
        const char* reason;
        bool diskFull;
    } cases[] = {
        {"/dev/full", "Not a regular file", false},
        {dir.path(), "Is a directory", false},
        {dir.file("fifo.txt"), "Not a regular file", false},
        {old, "No space left on device", true},  // the disk fills up while writing
    };
    for (const auto& c : cases) {
        Watchdog watchdog("saving the console to " + c.path.utf8_string());
        // Only the disk-full case makes writes fail partway.
        ReplacingFile::failWritesAfterForTesting(c.diskFull ? 5 : -1);
        wxTEST_DIALOG(EXPECT_TRUE(clickMenu(m_console, ConsoleFrame::saveCommand)), ExpectFileDialog(c.path),
                      ExpectMessageBox("Could not write the console's content to '" + c.path + "' (" + c.reason +
                                           ")!!!",
                                       "Warning"));
        // Reset after each case, so later cases and tests write normally.
        ReplacingFile::failWritesAfterForTesting(-1);
    }
    EXPECT_EQ(readFile(old), "old content");
    wxArrayString files;
    wxDir::GetAllFiles(dir.path(), &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(files.size(), 2u);  // old.txt and the FIFO: no temporary file stays
    // Failed saves add nothing to the console.
    EXPECT_EQ(consoleText(), "Zentabrix v2 r5\nREADY.\n");
}

TEST_F(AppTest, ConsoleRefusesToClose)
{
    ASSERT_TRUE(pumpUntil([&] { return m_console->IsShownOnScreen(); }));
    // The close box is clicked, but the console must stay shown with its thread running.
    EXPECT_TRUE(clickCloseBox(m_console));
    pumpPending();
    EXPECT_TRUE(m_console->IsShown());
    // Close() reports the veto by returning false.
    EXPECT_FALSE(m_console->Close());
    pumpPending();
    EXPECT_EQ(findTopLevelWindow("Zentabrix - Console"), m_console);
    EXPECT_TRUE(m_console->isRunning());
}

TEST_F(AppTest, LinesWrittenAfterTheConsoleWentGoToStandardError)
{
    ASSERT_TRUE(consoleShows("Zentabrix v2 r5\nREADY.\n"));
    // Opened after the console, so destroyed after it with the main window.
    struct LateWindow : wxFrame {
        explicit LateWindow(wxWindow* parent) : wxFrame(parent, wxID_ANY, "late") {}
        ~LateWindow() override { *consoleStream << "the late window goes" << '\n'; }
    };
    new LateWindow(m_main);
    // Capturing starts before the windows go, because the late line is written to standard error.
    testing::internal::CaptureStderr();
    destroyAllWindows();
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(consoleStream, zx::standardErrorStream());
    EXPECT_NE(written.find("the late window goes\n"), std::string::npos) << written;
}
