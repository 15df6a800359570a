// A graph view in a real 3D window under X: real clicks and a real drag
// through the canvas to the navigator, the picture's pick, and the shared
// commands (ground modes and their check marks, background colour, the VR
// interface, screenshots, zoom to fit) through the window's menu.

#include <gtest/gtest.h>

#include <wx/colordlg.h>

#include <cstring>
#include <sys/stat.h>

#include "scene/OVXcamera.h"
#include "scene/OVXscene.h"
#include "support/ViewFixture.h"
#include "support/ViewWindow.h"
#include "support/ViewsTestSupport.h"
#include "tests/support/gui/ExpectColourDialog.h"
#include "tests/support/Watchdog.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace zxtest;
namespace EA = ElementAttributes;


// Fixture that opens one real ViewWindow for each test, waits until it is shown and attaches a
// frame counter to its canvas; TearDown destroys every window, including extra ones a test opens
// itself.
class GraphViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new ViewWindow;
        // A fatal failure here skips the test body, so every helper below can rely on a shown
        // canvas whose camera has a size.
        ASSERT_TRUE(viewstest::showAndWait(window, window->canvas));
        // The counter is attached once, here; waitFrames takes its current count as the baseline,
        // so every wait in a test reads this one counter.
        frames = viewstest::countFrames(window->canvas);
    }
    void TearDown() override { destroyAllWindows(); }

    // The scene goes through a real file, written as g.dg into the test's temporary directory and
    // loaded from that path.
    void load(const char* text) { ASSERT_TRUE(window->view->load(dir.write("g.dg", text).c_str())); }
    // Waits for n more frames of the canvas's repaint timer, or until the
    // picture shows the scene as it is (an untouched view draws no more).
    bool waitFrames(int n)
    {
        // The target is relative to the count at call time: with 5 frames drawn and n = 2, the
        // wait ends at frame 7.
        int until = frames->frames + n;
        // pumpUntil runs the event loop so that the repaint timer can fire; without the isUpToDate
        // escape, a view that has stopped repainting would make every wait time out.
        return pumpUntil([&] { return frames->frames >= until || window->canvas->isUpToDate(); });
    }
    // Where the last frame showed a world point, in canvas coordinates.
    wxPoint pixelOf(const OVXp3& p)
    {
        // The camera is read under the context's render lock, the same lock that picks and paints
        // hold.
        RenderLock lock(window->canvas->getContext());
        OVXcamera* camera = window->canvas->getWorld()->getCamera();
        OVXp3 w = camera->project(p);
        // project counts y from the bottom of the viewport, while window rows count from the top:
        // for a camera 480 rows high, y = 0 becomes row 479.
        return wxPoint(static_cast<int>(w.x), camera->getHeight() - 1 - static_cast<int>(w.y));
    }
    // Maps a vertex index, in the graph's vertex order, to the scene object the view made for it.
    OVXobject* objectOf(int vertex) { return window->view->objectOf(vertices(*window->view->getGraph())[vertex]); }
    SceneNavigator* navigator() { return window->view->getNavigator(); }
    // Drives the Screenshot menu entry, answers its file dialog with a path in the temporary
    // directory, and returns the bytes written there.
    std::string screenshotOf(ViewWindow* w, const std::string& name)
    {
        std::string path = dir.path(name);
        wxTEST_DIALOG(clickMenu(w, ViewWindow::Screenshot), ExpectFileDialog(path));
        return readFile(path);
    }

    TempDir dir;
    ViewWindow* window = nullptr;
    viewstest::FrameCounter* frames = nullptr;
};

TEST_F(GraphViewWindow, RealClicksPickWhatTheCanvasShows)
{
    load(clickScene);
    // In Select mode a left click picks instead of moving anything.
    navigator()->setMode(SceneNavigator::Select);
    // Two frames let the picture and the camera match the loaded scene before pixelOf projects
    // through that camera.
    ASSERT_TRUE(waitFrames(2));
    OVXobject* a = objectOf(0);
    ASSERT_TRUE(clickWindow(window->canvas, wxMOUSE_BTN_LEFT, pixelOf(a->getPosition(0))));
    EXPECT_EQ(navigator()->getSelected(), a);
    EXPECT_EQ(a->isSelected(), 1);
    // A click in the corner at (3, 3), away from the graph, must clear the selection.
    ASSERT_TRUE(clickWindow(window->canvas, wxMOUSE_BTN_LEFT, wxPoint(3, 3)));
    EXPECT_EQ(navigator()->getSelected(), nullptr);
    // A finished click must not leave the canvas holding the mouse.
    EXPECT_FALSE(window->canvas->HasCapture());
}

TEST_F(GraphViewWindow, ARealDragMovesAVertexAndTheGraphFollows)
{
    load(clickScene);
    // In Translate mode, a click on a vertex selects it and gives it a handle.
    navigator()->setMode(SceneNavigator::Translate);
    ASSERT_TRUE(waitFrames(2));
    OVXobject* b = objectOf(1);
    wxPoint at = pixelOf(b->getPosition(0));
    ASSERT_TRUE(clickWindow(window->canvas, wxMOUSE_BTN_LEFT, at));
    ASSERT_EQ(navigator()->getSelected(), b);
    // Saving clears the modified flag, so the wait below can only succeed through the drag's
    // write-back.
    ASSERT_TRUE(window->view->save(dir.path("saved.dg").c_str()));

    // The drag starts away from the click (a second press there would be a
    // double click): handles move wherever a drag starts.
    wxPoint start = at + wxPoint(0, 12);
    // dragInWindow runs the lambda while the button is still held, between the press and the
    // release.
    ASSERT_TRUE(dragInWindow(window->canvas, wxMOUSE_BTN_LEFT, start, start + wxPoint(40, 0), [&] {
        EXPECT_EQ(navigator()->getButtons(), 1);
        EXPECT_TRUE(waitFrames(3));  // the handle follows on the frames while the button is held
        EXPECT_TRUE(window->canvas->HasCapture()) << "the window holds the mouse during a drag";
    }));
    EXPECT_FALSE(window->canvas->HasCapture());
    // 40 pixels to the right is one unit along x, so b goes from x = 1.5 to x = 2.5.
    EXPECT_TRUE(near(b->getPosition(1), OVXp3(2.5, 0, 0), 1e-9));
    // The scene reaches the graph only after a later frame, so the test pumps events until the
    // flag is set.
    ASSERT_TRUE(pumpUntil([&] { return window->view->isModified() == 1; }));
    OVXp3 p;
    ASSERT_TRUE(EA::readPoint(vertices(*window->view->getGraph())[1], "position", p));
    EXPECT_TRUE(near(p, OVXp3(2.5, 0, 0), 1e-9));
}

TEST_F(GraphViewWindow, LosingTheCaptureReleasesTheButtons)
{
    // No graph is loaded; in Fly mode the drag acts on the camera.
    navigator()->setMode(SceneNavigator::Fly);
    OVXcamera* camera = window->canvas->getWorld()->getCamera();
    OVXp3 turned;
    ASSERT_TRUE(dragInWindow(window->canvas, wxMOUSE_BTN_LEFT, wxPoint(100, 100), wxPoint(200, 100), [&] {
        EXPECT_EQ(navigator()->getButtons(), 1);
        // The handler is called directly, as it would be when another window takes the mouse; it
        // must clear the navigator's button state even though no release follows.
        window->canvas->OnMouseCaptureLost();
        EXPECT_EQ(navigator()->getButtons(), 0);
        // The orientation is sampled right after the loss; three more frames must leave it
        // unchanged.
        turned = camera->getOrientation(1).getEuler();
        EXPECT_TRUE(waitFrames(3));
        EXPECT_TRUE(near(camera->getOrientation(1).getEuler(), turned, 1e-9)) << "the camera stops";
    }));
}

TEST_F(GraphViewWindow, GroundEntriesCheckOneModeAtATime)
{
    wxMenuBar* bar = window->GetMenuBar();
    // Collects which of the four ground entries carry a check mark; exactly one is expected at a
    // time.
    auto checked = [&] {
        std::vector<int> ids;
        for (int id : {HideGround, WireframeGround, SolidGround, TransparentGround})
            if (bar->IsChecked(id))
                ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(checked(), std::vector<int>{SolidGround});
    ASSERT_TRUE(clickMenu(window, TransparentGround));
    EXPECT_EQ(checked(), std::vector<int>{TransparentGround});
    // Transparent mode sets the alpha of first to 0.5.
    EXPECT_DOUBLE_EQ(window->first->getAlpha(), 0.5);
    ASSERT_TRUE(clickMenu(window, HideGround));
    EXPECT_EQ(checked(), std::vector<int>{HideGround});
    EXPECT_EQ(window->ground->getDrawMode(), OVX_HIDDEN);
    // Hiding the ground leaves the alpha of second at the 0.5 it got from transparent mode.
    EXPECT_DOUBLE_EQ(window->second->getAlpha(), 0.5);
    ASSERT_TRUE(clickMenu(window, SolidGround));
    // The first click checks Solid and the second unchecks it again; the ground still draws solid,
    // and the alpha goes back to 1.
    ASSERT_TRUE(clickMenu(window, SolidGround));
    EXPECT_TRUE(checked().empty()) << "choosing the checked entry removes its mark";
    EXPECT_EQ(window->ground->getDrawMode(), OVX_SOLID);
    EXPECT_DOUBLE_EQ(window->first->getAlpha(), 1.0);
}

TEST_F(GraphViewWindow, TheVRInterfaceSwitchStopsAndStartsTheRepaints)
{
    wxMenuBar* bar = window->GetMenuBar();
    // Switching VR off sets the timer interval to 0, which stops the repaints, and relabels the
    // entry so that it offers to enable VR again.
    ASSERT_TRUE(clickMenu(window, ViewWindow::VRInterface));
    EXPECT_EQ(window->canvas->GetInterval(), 0);
    EXPECT_EQ(bar->GetLabel(ViewWindow::VRInterface), "Enable &VR Interface...");
    wxImage shown = captureWindow(window->canvas);
    // The notice is recognised by more than 20 pixels with little red and a lot of green and blue;
    // on failure the capture is saved and named in the message.
    EXPECT_GT(viewstest::countPixels(shown, [](int r, int g, int b) { return r < 40 && g > 200 && b > 200; }), 20)
        << "the notice is shown " << saveScreenshot(shown, "graphview_vr_disabled");
    int stopped = frames->frames;
    // The predicate is never true, so this pumps events for the full 300 ms; one frame already
    // under way is allowed.
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_LE(frames->frames, stopped + 1) << "no timer repaints";
    ASSERT_TRUE(clickMenu(window, ViewWindow::VRInterface));
    // Switching VR on again restores the canvas's standard repaint interval.
    EXPECT_EQ(window->canvas->GetInterval(), OVXCanvas::repaintInterval);
    EXPECT_EQ(bar->GetLabel(ViewWindow::VRInterface), "Disable &VR Interface...");
    EXPECT_TRUE(waitFrames(2));
}

// Each window keeps its own background; the screenshot holds what its canvas
// shows, top row first.
TEST_F(GraphViewWindow, BackgroundColourAndScreenshotOfEachWindow)
{
    // A second window, placed below the first; destroyAllWindows in TearDown disposes of it too.
    auto* other = new ViewWindow("second graph view", wxPoint(20, 650));
    ASSERT_TRUE(viewstest::showAndWait(other, other->canvas));
    for (ViewWindow* w : {window, other})
        ASSERT_TRUE(clickMenu(w, HideGround));
    wxTEST_DIALOG(clickMenu(window, ViewWindow::Background), ExpectColourDialog(wxColour(255, 0, 0)));
    wxTEST_DIALOG(clickMenu(other, ViewWindow::Background), ExpectColourDialog(wxColour(0, 0, 255)));
    // A cancelled dialog must leave the first window with the colour it already had.
    wxTEST_DIALOG(clickMenu(window, ViewWindow::Background), ExpectColourDialog(wxColour(0, 255, 0), wxID_CANCEL));

    for (ViewWindow* w : {window, other}) {
        std::string file = screenshotOf(w, w == window ? "first.ppm" : "second.ppm");
        wxSize size = w->canvas->GetClientSize();
        // A binary PPM header: P6, then width and height, then a maximum value of 255. A 640×480
        // canvas gives "P6\n640 480\n255\n", followed by 3·640·480 bytes of RGB.
        std::string header = "P6\n" + std::to_string(size.x) + " " + std::to_string(size.y) + "\n255\n";
        ASSERT_EQ(file.size(), header.size() + 3u * size.x * size.y);
        EXPECT_EQ(file.substr(0, header.size()), header);
        // The expected pixel is the colour accepted in that window's dialog.
        std::string pixel = w == window ? std::string("\xff\x00\x00", 3) : std::string("\x00\x00\xff", 3);
        int others = 0;
        // Counts the RGB triples that differ from the expected pixel; on failure, the first
        // pixel's values are printed.
        for (std::size_t at = header.size(); at < file.size(); at += 3)
            others += file.compare(at, 3, pixel) != 0;
        EXPECT_EQ(others, 0) << int(static_cast<unsigned char>(file[header.size()])) << " "
                             << int(static_cast<unsigned char>(file[header.size() + 1])) << " "
                             << int(static_cast<unsigned char>(file[header.size() + 2]));
    }
}

TEST_F(GraphViewWindow, ScreenshotOfTheGraphMatchesTheCanvas)
{
    load(clickScene);
    ASSERT_TRUE(waitFrames(2));
    std::string file = screenshotOf(window, "graph.ppm");
    // Renders the canvas into an image so that it can be compared with the file.
    wxImage shown = viewstest::renderToImage(window->canvas);
    ASSERT_TRUE(shown.IsOk());
    // The header length is derived as the file size minus the RGB data; if the file were shorter
    // than the data, this unsigned subtraction would wrap to a huge value, which the next check
    // catches.
    std::size_t header = file.size() - 3u * shown.GetWidth() * shown.GetHeight();
    ASSERT_LT(header, file.size());
    // The pixel bytes must equal the image's RGB data, top row first.
    EXPECT_EQ(0, std::memcmp(file.data() + header, shown.GetData(), file.size() - header));
}

TEST_F(GraphViewWindow, AScreenshotThatCannotBeWrittenIsReported)
{
    std::string path = "/proc/zentabrix-shot.ppm";  // no file can be made there
    // An unwritable path must produce a warning message box naming that path.
    wxTEST_DIALOG(clickMenu(window, ViewWindow::Screenshot), ExpectFileDialog(path),
                  ExpectMessageBox::containing(path, "Warning"));
    // A FIFO is not opened: the window does not wait for a reader.
    const std::string fifo = dir.path("fifo.ppm");
    // Creates a named pipe; opening it for writing would block until a reader came.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        // The watchdog covers only this block, so a screenshot that hung on the FIFO would be
        // caught.
        Watchdog watchdog("a screenshot to a FIFO");
        wxTEST_DIALOG(clickMenu(window, ViewWindow::Screenshot), ExpectFileDialog(fifo),
                      ExpectMessageBox("The screenshot could not be written to '" + fifo + "' (Not a regular file)!!!",
                                       "Warning"));
    }
    // A cancelled dialog writes nothing.
    wxTEST_DIALOG(clickMenu(window, ViewWindow::Screenshot), ExpectFileDialog(dir.path("no.ppm"), wxID_CANCEL));
    // Only the FIFO remains in the directory, so neither the failed nor the cancelled screenshot
    // left a file behind.
    EXPECT_EQ(dir.files(), std::vector<std::string>{"fifo.ppm"});
}

TEST_F(GraphViewWindow, ZoomToFitShowsEveryVertex)
{
    load(clickScene);
    OVXcamera* camera = window->canvas->getWorld()->getCamera();
    {
        RenderLock lock(window->canvas->getContext());
        // The camera is moved under the render lock, as the canvas draws it.
        camera->setPosition(OVXp3(50, 50, 50));  // looking away from the graph
    }
    ASSERT_TRUE(clickMenu(window, ViewWindow::Zoom));
    ASSERT_TRUE(waitFrames(2));
    for (int v = 0; v < 2; v++) {
        wxPoint p = pixelOf(objectOf(v)->getPosition(0));
        wxSize size = window->canvas->GetClientSize();
        // Strict bounds: each of the first two vertices must project inside the canvas, not onto
        // its border.
        EXPECT_TRUE(p.x > 0 && p.y > 0 && p.x < size.x && p.y < size.y) << v;
    }
}

}  // namespace
