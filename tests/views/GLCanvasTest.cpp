// The GL canvas and its context: when a context can be current, the GL state
// set once at the first make-current, the failure boxes and exit code of a
// pixel format the display lacks, a canvas without context, and palettes.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <wx/frame.h>

#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"
#include "tests/support/gui/GuiTest.h"
#include "views/GLCanvas.h"

namespace {

// The test canvas counts its initialiseGL calls and notes whether a context was current during
// them; its clear colour marks that the initialisation reached the GL state.
class TestCanvas : public GLCanvas {
public:
    explicit TestCanvas(wxWindow* parent, const wxGLAttributes& format = GLContext::pixelFormat(),
                        bool makeContext = true, wxPalette* palette = nullptr)
        : GLCanvas(parent, 0, 0, 120, 80, 0, "TestCanvas", format, palette, makeContext)
    {
    }
    int initialisations = 0;
    bool initialisedWithContext = false;

protected:
    void initialiseGL() override
    {
        initialisations++;
        initialisedWithContext = OVXglContextIsCurrent();
        // The green value 0.5f can be represented exactly, so the test can read it back from
        // GL_COLOR_CLEAR_VALUE with an exact comparison.
        glClearColor(0, 0.5f, 0, 1);
    }
};

// A format no display offers.
wxGLAttributes unavailableFormat()
{
    wxGLAttributes format;
    format.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).Stencil(64).AuxBuffers(64).EndList();
    return format;
}

class GLCanvasTest : public ::testing::Test {
protected:
    // Every test ends with all windows destroyed, so the next one starts with none.
    void TearDown() override { zxtest::destroyAllWindows(); }
};

}  // namespace

TEST_F(GLCanvasTest, ContextBecomesCurrentOnceShownAndIsSetUpOnce)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "GL canvas", wxPoint(20, 20), wxSize(200, 150));
    auto* canvas = new TestCanvas(frame);
    ASSERT_NE(canvas->getGLContext(), nullptr);
    EXPECT_TRUE(canvas->getGLContext()->isOk());
    // GTK has no window for it yet.
    EXPECT_FALSE(canvas->setCurrent());
    EXPECT_EQ(canvas->initialisations, 0);
    // Before the canvas is shown there is no handle, and it gets no initialisation.
    EXPECT_EQ(canvas->getGLContext()->getHDC(), 0u);

    frame->Show();
    ASSERT_TRUE(zxtest::pumpUntil([&] { return canvas->IsShownOnScreen(); }));
    // The lock is taken before setCurrent; the OVXunlock at the end is the outermost unlock, after
    // which no context is current.
    OVXlock(nullptr);
    EXPECT_TRUE(canvas->setCurrent());
    EXPECT_TRUE(canvas->setCurrent());
    // The second setCurrent does not initialise again, so the count stays at 1.
    EXPECT_EQ(canvas->initialisations, 1);
    EXPECT_TRUE(canvas->initialisedWithContext);
    EXPECT_NE(canvas->getGLContext()->getHDC(), 0u);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[1], 0.5f);
    canvas->swapBuffers();
    // Swapping buffers leaves the context current until the unlock.
    EXPECT_TRUE(OVXglContextIsCurrent());
    OVXunlock();
    // The outermost unlock leaves the thread without a context.
    EXPECT_FALSE(OVXglContextIsCurrent());
}

TEST_F(GLCanvasTest, CanvasWithoutContextDoesNothing)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "GL canvas", wxPoint(20, 20), wxSize(200, 150));
    // makeContext false: no GL context is made, and every GL call below must be a no-op.
    auto* canvas = new TestCanvas(frame, GLContext::pixelFormat(), false);
    EXPECT_EQ(canvas->getGLContext(), nullptr);
    frame->Show();
    ASSERT_TRUE(zxtest::pumpUntil([&] { return canvas->IsShownOnScreen(); }));
    EXPECT_FALSE(canvas->setCurrent());
    canvas->swapBuffers();
    canvas->setColour("RED");
    EXPECT_FALSE(OVXglContextIsCurrent());
    EXPECT_EQ(canvas->initialisations, 0);
}

TEST_F(GLCanvasTest, SetColourDividesByTwoHundredFiftySix)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "GL canvas", wxPoint(20, 20), wxSize(200, 150));
    auto* canvas = new TestCanvas(frame);
    frame->Show();
    ASSERT_TRUE(zxtest::pumpUntil([&] { return canvas->IsShownOnScreen(); }));
    OVXlock(nullptr);
    ASSERT_TRUE(canvas->setCurrent());
    GLfloat colour[4] = {};
    canvas->setColour("RED");
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // A channel of 255 is divided by 256, so it comes out as about 0.996, not 1.
    EXPECT_FLOAT_EQ(colour[0], 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    canvas->setColour("NO SUCH COLOUR");
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // An unknown colour name leaves the current colour as the previous call set it.
    EXPECT_FLOAT_EQ(colour[0], 255.0f / 256.0f);
    OVXunlock();
}

// ---- pixel formats ------------------------------------------------------------------------

TEST_F(GLCanvasTest, PixelFormatIsOfferedByTheDisplay)
{
    EXPECT_TRUE(wxGLCanvas::IsDisplaySupported(GLContext::pixelFormat()));
    EXPECT_FALSE(wxGLCanvas::IsDisplaySupported(unavailableFormat()));
}

TEST_F(GLCanvasTest, UnavailablePixelFormatShowsTheBoxAndEndsWithCodeOne)
{
    // The body runs in a child process, which must show the error box and exit with code 1; the
    // empty pattern accepts any output on stderr.
    EXPECT_EXIT(
        {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
            wxTEST_DIALOG(new TestCanvas(frame, unavailableFormat()),
                          zxtest::ExpectMessageBox("ChoosePixelFormat failed.", "Error"));
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(GLCanvasTest, FormatThatCannotBeSetShowsItsBoxAndEndsWithCodeOne)
{
    EXPECT_EXIT(
        {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
            wxTEST_DIALOG(GLContext::pixelFormatFailed(frame, "SetPixelFormat failed."),
                          zxtest::ExpectMessageBox("SetPixelFormat failed.", "Error"));
        },
        ::testing::ExitedWithCode(1), "");
}

// ---- palettes -----------------------------------------------------------------------------

TEST_F(GLCanvasTest, DefaultPaletteGivesEachIndexTheColourOfItsBitFields)
{
    // 3 red bits at shift 0, 3 green bits at shift 3, 2 blue bits at shift 6.
    const std::vector<wxColour> palette = GLContext::defaultPaletteColours({8, 3, 3, 2, 0, 3, 6});
    // 8 bits give 2^8 = 256 entries.
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[7].Red(), 255);
    // Red bits 011 are 3 of 7, and 3 * 255 / 7 = 109.3 gives 109; index 7 has all three red bits
    // set, which gives 255.
    EXPECT_EQ(palette[3].Red(), 109);
    EXPECT_EQ(palette[3].Green(), 0);
    // Green 5 of 7: 5 * 255 / 7 = 182.1 gives 182; blue 2 of 3 gives 170.
    EXPECT_EQ(palette[5 << 3].Green(), 182);
    EXPECT_EQ(palette[2 << 6].Blue(), 170);
    EXPECT_EQ(palette[255], wxColour(255, 255, 255));
    // A channel without bits stays 0.
    const std::vector<wxColour> grey = GLContext::defaultPaletteColours({2, 0, 0, 0, 0, 0, 0});
    // Two bits give 4 entries, and with no channel bits the top entry is still black.
    ASSERT_EQ(grey.size(), 4u);
    EXPECT_EQ(grey[3], wxColour(0, 0, 0));
}

TEST_F(GLCanvasTest, TrueColourDisplayUsesNoPalette)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "GL canvas", wxPoint(20, 20), wxSize(200, 150));
    unsigned char red[2] = {0, 255}, green[2] = {0, 0}, blue[2] = {0, 0};
    wxPalette given(2, red, green, blue);
    auto* canvas = new TestCanvas(frame, GLContext::pixelFormat(), true, &given);
    ASSERT_NE(canvas->getGLContext(), nullptr);
    // On a true colour display the context keeps no palette, even though one is given.
    EXPECT_EQ(canvas->getGLContext()->getPalette(), nullptr);
    EXPECT_FALSE(canvas->OnQueryNewPalette());
    // With no palette, neither a change caused by another window nor one caused by the canvas
    // itself is handled.
    EXPECT_FALSE(canvas->OnPaletteChanged(frame));
    EXPECT_FALSE(canvas->OnPaletteChanged(canvas));
}
