#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtexture.h"
#include "support/ViewsTestSupport.h"
#include "tests/dialogs/DialogLayout.h"
#include "tests/graph/support/GraphTestSupport.h"
#include "tests/support/gui/ExpectColourDialog.h"
#include "tests/support/gui/GuiTest.h"
#include "views/DialogText.h"
#include "views/OVXCanvas.h"
#include "views/RepresentationDialog.h"

namespace {

using viewstest::countPixels;

// The picture of a view as it shows it once its first frame is drawn: the
// world's top level is drawn newest first, so a shape added after the lights
// is lit by the light settings of the frame before.
wxImage renderToImage(OVXCanvas* canvas)
{
    viewstest::renderToImage(canvas);
    return viewstest::renderToImage(canvas);
}
using Kind = RepresentationDialog::Kind;

struct RepresentationDialogTest : ::testing::Test {
    void TearDown() override { zxtest::destroyAllWindows(); }
};

std::string text(const String& s)
{
    return s.cstr();
}

std::string shapeFile(const char* name)
{
    return std::string(ZX_SOURCE_DIR) + "/examples/shapes/" + name;
}

wxChoice* choiceOf(RepresentationDialog& d)
{
    return d.item<wxChoice>("IDC_CHOICE");
}

wxButton* button(RepresentationDialog& d, const char* name)
{
    return d.item<wxButton>(name);
}

wxString fileOf(RepresentationDialog& d)
{
    return d.item<wxTextCtrl>("IDC_FILE")->GetValue();
}

// Picks an entry of IDC_CHOICE as GTK reports the user's pick (its pop-up
// list cannot be driven from outside): the selection changes and the choice
// sends its event.
void choose(RepresentationDialog& d, int entry)
{
    wxChoice* choice = choiceOf(d);
    choice->SetSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(entry);
    choice->GetEventHandler()->ProcessEvent(event);
}

// A text is shown whole: its window is as wide as the text.
void expectWholeText(wxWindow* text)
{
    ASSERT_NE(text, nullptr);
    EXPECT_GE(text->GetSize().x, text->GetTextExtent(text->GetLabel()).x) << text->GetLabel();
}

// GUI tests running side by side share one display: the windows here keep to
// a corner of the screen that the other tests' windows leave free, so that
// showing and hiding them does not make those windows repaint.
const wxPoint dialogPlace(880, 640), editorPlace(940, 330);

// Runs the dialog modally for real; `whileOpen` acts in it and ends it.
bool run(RepresentationDialog& d, const std::function<void()>& whileOpen)
{
    d.Move(dialogPlace);
    zxtest::RealModal real(zxtest::RealModal::ofType<RepresentationDialog>(), [&](wxDialog*) { whileOpen(); });
    return d.Show(true);
}

bool clickButton(RepresentationDialog& d, const char* name)
{
    return zxtest::clickWindow(button(d, name));
}

// Clicks the named button, which opens the dialog `expected` answers, and
// waits until it has answered: GTK may handle a click a little later than
// the window system delivers it.
template <class Expectation>
void clickToOpen(RepresentationDialog& d, const char* name, const Expectation& expected)
{
    bool answered = false;
    wxTEST_DIALOG(
        {
            EXPECT_TRUE(clickButton(d, name));
            EXPECT_TRUE(zxtest::pumpUntil([&] { return answered; })) << "no dialog opened from " << name;
        },
        expected.whileOpen([&] { answered = true; }));
}

bool closeWith(RepresentationDialog& d, const char* name)
{
    return clickButton(d, name);
}

// ---- what the preview shows ----

bool ground(int r, int g, int b)
{
    return std::abs(r - 191) <= 3 && std::abs(g - 191) <= 3 && std::abs(b - 191) <= 3;
}

bool reddish(int r, int g, int b)
{
    return r > 90 && g < r / 3 && b < r / 3;
}

bool greenish(int r, int g, int b)
{
    return g > 90 && r < g / 3 && b < g / 3;
}

bool bluish(int r, int g, int b)
{
    return b > 90 && r < b / 4 && g < b;
}

// The house's walls (0.85, 0.8, 0.7), lit.
bool wallColoured(int r, int g, int b)
{
    return r > g && g > b && b > 60 && r - b < 80;
}

// Not the grey ground: something is drawn there.
bool drawn(int r, int g, int b)
{
    return !ground(r, g, b);
}

// The preview as rendered now, saved for people to look at.
wxImage previewPicture(RepresentationDialog& d, const char* name)
{
    wxImage picture = renderToImage(d.getPreview());
    EXPECT_TRUE(picture.IsOk());
    if (picture.IsOk())
        zxtest::saveScreenshot(picture, name);
    return picture;
}

void expectGroundCorners(const wxImage& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (auto [x, y] : {std::pair{1, 1}, std::pair{w - 2, 1}, std::pair{1, h - 2}, std::pair{w - 2, h - 2}})
        EXPECT_TRUE(ground(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)))
            << "(" << x << ", " << y << ")";
}

// The camera stands back twice the length of the shape's size.
void expectFramed(RepresentationDialog& d)
{
    ASSERT_NE(d.getPreviewShape(), nullptr);
    const OVXp3 size = d.getPreviewShape()->getSize();
    const double l = std::sqrt(size.dot(size));
    const OVXp3 camera = d.getPreview()->getWorld()->getCamera()->getPosition(1);
    EXPECT_NEAR(camera.x, 0, 1e-12);
    EXPECT_NEAR(camera.y, -l / 2, 1e-12);
    EXPECT_NEAR(camera.z, -2 * l, 1e-12);
}

void expectSize(const OVXshape* shape, const OVXp3& expected)
{
    const OVXp3 size = shape->getSize();
    EXPECT_NEAR(size.x, expected.x, 1e-12);
    EXPECT_NEAR(size.y, expected.y, 1e-12);
    EXPECT_NEAR(size.z, expected.z, 1e-12);
}

void expectColour(const OVXcolor& c, double r, double g, double b)
{
    EXPECT_DOUBLE_EQ(c.r, r);
    EXPECT_DOUBLE_EQ(c.g, g);
    EXPECT_DOUBLE_EQ(c.b, b);
    EXPECT_DOUBLE_EQ(c.a, 1.0);
}

int shapesIn(OVXscene* world)
{
    int n = 0;
    for (auto* node = world->getRoot()->getSiblings().headNode(); node; node = node->next)
        n += (*node->item)->getType() == OVX_SHAPE;
    return n;
}

// ---- turning ----

bool sameTurn(const OVXquaternion& a, const OVXquaternion& b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9 &&
           std::abs(a.w - b.w) < 1e-9;
}

// How many steps of the turn lead from `before` to `after` (0 to 5), or -1
// when `after` is no such turn of `before`.
int stepsBetween(OVXquaternion before, const OVXquaternion& after)
{
    const OVXquaternion step(RepresentationDialog::turnStep);
    for (int k = 0; k <= 5; k++, before = step * before)
        if (sameTurn(before, after))
            return k;
    return -1;
}

OVXquaternion orientationOf(RepresentationDialog& d)
{
    return d.getPreviewShape()->getOrientation(1);
}

void pumpFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    zxtest::pumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

// ---- the resource ------------------------------------------------------------------------

TEST_F(RepresentationDialogTest, ItemsAsTheResourceGivesThem)
{
    RepresentationDialog dialog(nullptr, "cube", OVXcolor(1, 0, 0));
    EXPECT_EQ(dialog.GetTitle(), "Representation");
    EXPECT_EQ(dialog.GetName(), "IDD_REPRESENTATION");
    expectResourceSize(dialog, 380, 320);

    wxChoice* choice = choiceOf(dialog);
    ASSERT_NE(choice, nullptr);
    const char* entries[] = {"Sphere", "Cone", "Cylinder", "Cube", "User defined"};
    ASSERT_EQ(choice->GetCount(), 5u);
    for (unsigned i = 0; i < 5; i++)
        EXPECT_EQ(choice->GetString(i), entries[i]);
    auto* geometryLabel = dynamic_cast<wxStaticText*>(dialog.findLabel("IDC_CHOICE"));
    ASSERT_NE(geometryLabel, nullptr);
    EXPECT_EQ(geometryLabel->GetLabel(), "Geometry");
    EXPECT_EQ(geometryLabel->GetPosition(), wxPoint(9, 24));
    // Beside its label.
    expectWholeText(geometryLabel);
    EXPECT_GT(choice->GetPosition().x, geometryLabel->GetRect().GetRight());
    EXPECT_EQ(choice->GetPosition().y, 24);

    auto* fileLabel = dynamic_cast<wxStaticText*>(dialog.findLabel("IDC_FILE"));
    ASSERT_NE(fileLabel, nullptr);
    EXPECT_EQ(fileLabel->GetLabel(), "User defined geometry:");
    EXPECT_EQ(fileLabel->GetPosition(), wxPoint(66, 56));
    auto* file = dialog.item<wxTextCtrl>("IDC_FILE");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsEditable());
    EXPECT_EQ(file->GetPosition().x, 66);
    EXPECT_GT(file->GetPosition().y, 56);

    const std::pair<const char*, wxPoint> buttons[] = {{"IDC_COLOR", {301, 25}}, {"IDC_CHOOSE", {301, 70}},
                                                       {"ID_OK", {233, 267}},    {"ID_CANCEL", {305, 267}}};
    const char* texts[] = {"Color", "Browse", "Ok", "Cancel"};
    int i = 0;
    for (const auto& [name, at] : buttons) {
        ASSERT_NE(button(dialog, name), nullptr) << name;
        EXPECT_EQ(button(dialog, name)->GetLabel(), texts[i++]);
        EXPECT_EQ(button(dialog, name)->GetPosition(), at) << name;
    }
    auto* previewText = dynamic_cast<wxStaticText*>(dialog.findItem("message9"));
    ASSERT_NE(previewText, nullptr);
    EXPECT_EQ(previewText->GetLabel(), "Preview");
    EXPECT_EQ(previewText->GetPosition(), wxPoint(9, 110));
    expectWholeText(previewText);

    // The preview below it, a 3D view of its own with the camera at (0, -1, -4)
    // until a shape is framed; nothing is built or turning before Show.
    OVXCanvas* preview = dialog.getPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetParent(), &dialog);
    EXPECT_EQ(preview->GetRect(), wxRect(9, 125, 200, 150));
    const OVXp3 camera = preview->getWorld()->getCamera()->getPosition(1);
    EXPECT_EQ(camera.x, 0);
    EXPECT_EQ(camera.y, -1);
    EXPECT_EQ(camera.z, -4);
    EXPECT_EQ(dialog.getPreviewShape(), nullptr);
    EXPECT_EQ(shapesIn(preview->getWorld()), 0);
    EXPECT_FALSE(dialog.isTurning());
    EXPECT_EQ(text(dialog.getRepresentation()), "cube");
    expectColour(dialog.getColor(), 1, 0, 0);
}

TEST_F(RepresentationDialogTest, RepresentationsAndTheirKinds)
{
    const std::pair<const char*, Kind> cases[] = {
        {"sphere", RepresentationDialog::sphereKind},
        {"cone", RepresentationDialog::coneKind},
        {"cylinder", RepresentationDialog::cylinderKind},
        {"cube", RepresentationDialog::cubeKind},
        {"Sphere", RepresentationDialog::userDefinedKind},
        {"cube ", RepresentationDialog::userDefinedKind},
        {"", RepresentationDialog::userDefinedKind},
        {"examples/shapes/cube.3rd", RepresentationDialog::userDefinedKind},
    };
    for (const auto& [representation, kind] : cases)
        EXPECT_EQ(RepresentationDialog::kindOf(representation), kind) << representation;
}

// ---- built-in shapes ---------------------------------------------------------------------

TEST_F(RepresentationDialogTest, CubeOpensInItsColourOnGreyAndTurns)
{
    RepresentationDialog dialog(nullptr, "cube", OVXcolor(1, 0, 0));
    const bool accepted = run(dialog, [&] {
        EXPECT_EQ(choiceOf(dialog)->GetSelection(), RepresentationDialog::cubeKind);
        EXPECT_TRUE(button(dialog, "IDC_COLOR")->IsEnabled());
        EXPECT_FALSE(button(dialog, "IDC_CHOOSE")->IsEnabled());
        EXPECT_EQ(fileOf(dialog), "");
        EXPECT_TRUE(dialog.isTurning());

        OVXshape* shape = dialog.getPreviewShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shapesIn(dialog.getPreview()->getWorld()), 1);
        EXPECT_NE(dynamic_cast<OVXcube*>(shape->getGeometry()), nullptr);
        expectSize(shape, OVXp3(0.7, 0.7, 0.7));
        expectFramed(dialog);

        const wxImage first = previewPicture(dialog, "representation_cube");
        expectGroundCorners(first);
        EXPECT_GT(countPixels(first, reddish), 400);
        EXPECT_EQ(countPixels(first, greenish) + countPixels(first, bluish), 0);

        // Each tick turns the cube by the same step, put before its orientation.
        const OVXquaternion start = orientationOf(dialog);
        ASSERT_TRUE(zxtest::pumpUntil([&] { return !sameTurn(orientationOf(dialog), start); }));
        const OVXquaternion once = orientationOf(dialog);
        // One step, or a few when a busy machine delayed the check.
        const int steps = stepsBetween(start, once);
        EXPECT_GE(steps, 1);
        EXPECT_LE(steps, 3);
        const auto since = std::chrono::steady_clock::now();
        pumpFor(std::chrono::milliseconds(1000));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        // About ten steps a second: count them by walking the turn on.
        OVXquaternion walked = once;
        int n = 0;
        while (n < 40 && !sameTurn(walked, orientationOf(dialog))) {
            walked = OVXquaternion(RepresentationDialog::turnStep) * walked;
            n++;
        }
        EXPECT_LT(n, 40) << "the shape turned in other steps";
        // Never faster than a step in 100 ms; late ticks on a busy machine
        // make it slower.
        EXPECT_GE(n, static_cast<int>(seconds * 3));
        EXPECT_LE(n, static_cast<int>(seconds * 10) + 2);

        // The preview shows it turned.
        const wxImage later = previewPicture(dialog, "representation_cube_turned");
        EXPECT_GT(countPixels(later, reddish), 400);
        int changed = 0;
        for (int y = 0; y < first.GetHeight(); y++)
            for (int x = 0; x < first.GetWidth(); x++)
                changed += first.GetRed(x, y) != later.GetRed(x, y);
        EXPECT_GT(changed, 100);

        zxtest::saveScreenshot(zxtest::captureWindow(&dialog), "representation_dialog");
        closeWith(dialog, "ID_OK");
    });
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(text(dialog.getRepresentation()), "cube");
    expectColour(dialog.getColor(), 1, 0, 0);
    EXPECT_NE(dialog.getPreviewShape(), nullptr);
}

TEST_F(RepresentationDialogTest, EveryBuiltInShapeHasTheVertexSizes)
{
    // The graph view's vertex geometries: 6 slices (and stacks), radius
    // 0.375, height 0.8, side 0.7.
    struct Case {
        Kind kind;
        const char* representation;
        std::function<OVXgeometry*()> reference;
    };
    const Case cases[] = {
        {RepresentationDialog::coneKind, "cone", [] { return new OVXcone(6, 0.375, 0.8, nullptr); }},
        {RepresentationDialog::cylinderKind, "cylinder", [] { return new OVXcylinder(6, 0.375, 0.8, nullptr); }},
        {RepresentationDialog::cubeKind, "cube", [] { return new OVXcube(OVXp3(0.7, 0.7, 0.7), nullptr); }},
        {RepresentationDialog::sphereKind, "sphere", [] { return new OVXsphere(6, 6, 0.375, nullptr); }},
    };
    RepresentationDialog dialog(nullptr, "sphere", OVXcolor(0, 0.5, 1));
    ASSERT_TRUE(run(dialog, [&] {
        for (const Case& c : cases) {
            choose(dialog, c.kind);
            EXPECT_EQ(text(dialog.getRepresentation()), c.representation);
            OVXshape* shape = dialog.getPreviewShape();
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(shapesIn(dialog.getPreview()->getWorld()), 1) << c.representation;

            OVXshape reference(c.reference(), OVXp3(), OVXquaternion(), OVXp3(1, 1, 1));
            const OVXgeometry& g = *shape->getGeometry();
            const OVXgeometry& expectedGeometry = *reference.getGeometry();
            EXPECT_EQ(typeid(g), typeid(expectedGeometry)) << c.representation;
            EXPECT_EQ(g.getVertexCount(), expectedGeometry.getVertexCount()) << c.representation;
            EXPECT_EQ(g.getPolygonCount(), expectedGeometry.getPolygonCount()) << c.representation;
            expectSize(shape, reference.getSize());
            expectFramed(dialog);

            EXPECT_TRUE(button(dialog, "IDC_COLOR")->IsEnabled());
            EXPECT_FALSE(button(dialog, "IDC_CHOOSE")->IsEnabled());
            const std::string name = std::string("representation_") + c.representation;
            EXPECT_GT(countPixels(previewPicture(dialog, name.c_str()), bluish), 200) << c.representation;
        }
        closeWith(dialog, "ID_OK");
    }));
    EXPECT_EQ(text(dialog.getRepresentation()), "sphere");
}

// ---- the colour --------------------------------------------------------------------------

TEST_F(RepresentationDialogTest, ChosenColourRecoloursThePreviewAtOnceAndIsKept)
{
    RepresentationDialog dialog(nullptr, "cone", OVXcolor(0, 0.5, 1));
    ASSERT_TRUE(run(dialog, [&] {
        EXPECT_GT(countPixels(previewPicture(dialog, "representation_cone_blue"), bluish), 200);
        OVXshape* shape = dialog.getPreviewShape();

        clickToOpen(dialog, "IDC_COLOR", zxtest::ExpectColourDialog(wxColour(0, 255, 0)).childOf(&dialog));
        expectColour(dialog.getColor(), 0, 1, 0);
        EXPECT_EQ(dialog.getPreviewShape(), shape);
        const wxImage green = previewPicture(dialog, "representation_cone_green");
        EXPECT_GT(countPixels(green, greenish), 200);
        EXPECT_EQ(countPixels(green, bluish), 0);

        // Components are read as parts of 255.
        clickToOpen(dialog, "IDC_COLOR", zxtest::ExpectColourDialog(wxColour(255, 128, 51)));
        expectColour(dialog.getColor(), 1, 128 / 255.0, 51 / 255.0);

        // A cancelled colour dialog changes nothing.
        clickToOpen(dialog, "IDC_COLOR", zxtest::ExpectColourDialog(wxColour(255, 0, 0), wxID_CANCEL));
        expectColour(dialog.getColor(), 1, 128 / 255.0, 51 / 255.0);

        // A new shape takes the colour chosen.
        choose(dialog, RepresentationDialog::cubeKind);
        clickToOpen(dialog, "IDC_COLOR", zxtest::ExpectColourDialog(wxColour(255, 0, 0)));
        choose(dialog, RepresentationDialog::sphereKind);
        EXPECT_GT(countPixels(previewPicture(dialog, "representation_sphere_red"), reddish), 200);

        // "User defined" with no file: an empty preview, Color off, and the
        // colour stays chosen.
        choose(dialog, RepresentationDialog::userDefinedKind);
        EXPECT_EQ(dialog.getPreviewShape(), nullptr);
        EXPECT_EQ(shapesIn(dialog.getPreview()->getWorld()), 0);
        EXPECT_EQ(text(dialog.getRepresentation()), "");
        EXPECT_FALSE(button(dialog, "IDC_COLOR")->IsEnabled());
        EXPECT_TRUE(button(dialog, "IDC_CHOOSE")->IsEnabled());
        const wxImage empty = previewPicture(dialog, "representation_empty");
        EXPECT_EQ(countPixels(empty, drawn), 0);
        // A tick without a shape changes nothing.
        dialog.Notify();
        EXPECT_EQ(shapesIn(dialog.getPreview()->getWorld()), 0);
        closeWith(dialog, "ID_OK");
    }));
    // Ok without a shape: accepted, but nothing for an editor to take.
    EXPECT_EQ(dialog.getPreviewShape(), nullptr);
    EXPECT_EQ(text(dialog.getRepresentation()), "");
    expectColour(dialog.getColor(), 1, 0, 0);
}

// ---- geometry files ----------------------------------------------------------------------

TEST_F(RepresentationDialogTest, BrowseLoadsAGeometryFile)
{
    const std::string house = shapeFile("house.3rd");
    RepresentationDialog dialog(nullptr, "cylinder", OVXcolor(0, 0.5, 1));
    ASSERT_TRUE(run(dialog, [&] {
        choose(dialog, RepresentationDialog::userDefinedKind);
        EXPECT_EQ(dialog.getPreviewShape(), nullptr);

        clickToOpen(dialog, "IDC_CHOOSE", zxtest::ExpectFileDialog(house).withPrompt("Load Geometry files (*.3rd) file", "*.3rd"));
        EXPECT_EQ(fileOf(dialog), house);
        EXPECT_EQ(text(dialog.getRepresentation()), house);
        OVXshape* shape = dialog.getPreviewShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->getName(), "house");
        // The file's object at the origin, unturned, unscaled (its roof and
        // chimney hang below it).
        EXPECT_EQ(shapesIn(dialog.getPreview()->getWorld()), 1);
        const OVXp3 at = shape->getPosition(1);
        EXPECT_EQ(at.x + at.y + at.z, 0);
        expectSize(shape, OVXp3(2, 1.5, 2));
        // A big shape is framed as a small one: the camera stands back further.
        expectFramed(dialog);
        const wxImage picture = previewPicture(dialog, "representation_house");
        expectGroundCorners(picture);
        // The walls' own colour (0.85, 0.8, 0.7), not the chosen one.
        EXPECT_GT(countPixels(picture, wallColoured),
                  300);
        EXPECT_EQ(countPixels(picture, bluish), 0);

        // A cancelled selector changes nothing.
        clickToOpen(dialog, "IDC_CHOOSE", zxtest::ExpectFileDialog("", wxID_CANCEL));
        EXPECT_EQ(fileOf(dialog), house);
        EXPECT_EQ(dialog.getPreviewShape(), shape);

        // Away to a built-in shape and back: the file field keeps the path.
        choose(dialog, RepresentationDialog::coneKind);
        EXPECT_EQ(text(dialog.getRepresentation()), "cone");
        EXPECT_FALSE(button(dialog, "IDC_CHOOSE")->IsEnabled());
        choose(dialog, RepresentationDialog::userDefinedKind);
        ASSERT_NE(dialog.getPreviewShape(), nullptr);
        EXPECT_EQ(dialog.getPreviewShape()->getName(), "house");
        closeWith(dialog, "ID_OK");
    }));
    EXPECT_EQ(text(dialog.getRepresentation()), house);
}

TEST_F(RepresentationDialogTest, OpensOnAGeometryFile)
{
    struct Case {
        std::string representation;
        const char* shapeName;  // null: the file gives no shape
    };
    const Case cases[] = {
        {shapeFile("pyramid.3rd"), "pyramid"},
        {shapeFile("twins.3rd"), nullptr},  // two objects: not one shape
        {shapeFile("missing.3rd"), nullptr},
        {"Sphere", nullptr},
        {"", nullptr},
        {shapeFile("caf\xe9.3rd"), nullptr},  // a name that is not UTF-8
    };
    for (const Case& c : cases) {
        RepresentationDialog dialog(nullptr, c.representation.c_str(), OVXcolor(1, 0, 0));
        ASSERT_TRUE(run(dialog, [&] {
            EXPECT_EQ(choiceOf(dialog)->GetSelection(), RepresentationDialog::userDefinedKind);
            EXPECT_EQ(fileOf(dialog), zx::toWx(c.representation.c_str()));
            EXPECT_FALSE(button(dialog, "IDC_COLOR")->IsEnabled());
            EXPECT_TRUE(button(dialog, "IDC_CHOOSE")->IsEnabled());
            EXPECT_TRUE(dialog.isTurning());
            const wxImage picture = renderToImage(dialog.getPreview());
            if (c.shapeName) {
                ASSERT_NE(dialog.getPreviewShape(), nullptr);
                EXPECT_STREQ(dialog.getPreviewShape()->getName().cstr(), c.shapeName);
                expectFramed(dialog);
                EXPECT_GT(countPixels(picture, drawn), 300) << c.representation;
            } else {
                EXPECT_EQ(dialog.getPreviewShape(), nullptr) << c.representation;
                EXPECT_EQ(shapesIn(dialog.getPreview()->getWorld()), 0);
                EXPECT_EQ(countPixels(picture, drawn), 0) << c.representation;
            }
            // Away to a built-in shape and back: the same file again.
            choose(dialog, RepresentationDialog::cubeKind);
            choose(dialog, RepresentationDialog::userDefinedKind);
            EXPECT_EQ(dialog.getPreviewShape() != nullptr, c.shapeName != nullptr);
            closeWith(dialog, "ID_OK");
        }));
        EXPECT_EQ(text(dialog.getRepresentation()), c.representation);
        EXPECT_EQ(dialog.getPreviewShape() != nullptr, c.shapeName != nullptr);
    }
}

// An editor's window: a 3D view with one vertex object, a blue cube.
struct Editor {
    viewstest::RecordingFrame* frame = new viewstest::RecordingFrame("editor", wxSize(320, 260));
    OVXCanvas* canvas = new OVXCanvas(frame, 0, 0, 300, 220, 1);
    OVXshape* vertex = viewstest::cubeShape(OVXcolor(0, 0.5, 1));

    // Shows the window; whether it came on screen.
    bool show()
    {
        frame->Move(editorPlace);
        viewstest::addToWorld(canvas, vertex);
        return viewstest::showAndWait(frame, canvas);
    }
};

// A square seen from both sides, textured with a picture of 2 x 2 green pixels.
class TexturedSquare {
public:
    TexturedSquare()
    {
        const std::string texture = "TEXTURE \"" +
                                    m_dir.write("green.ppm", "P3\n2 2\n255\n0 255 0 0 255 0 0 255 0 0 255 0\n") +
                                    "\"";
        m_file = m_dir.write("square.3rd", "3rd v1\nsquare {\n  VERTICES 4 -1 -1 0 1 -1 0 1 1 0 -1 1 0\n"
                                           "  FACES 2 4 0 1 2 3 " + texture + " 4 3 2 1 0 " + texture + "\n}\n");
    }

    const std::string& file() const { return m_file; }

    // The width of the texture picture of the shape's first face.
    static int pictureWidth(const OVXshape* shape)
    {
        OVXattribute* a = shape->getGeometry()->getPolygon(0)->getAttribute();
        return a && a->getKind() == OVX_TEXTURE ? static_cast<OVXtexture*>(a)->getImage()->getWidth() : -1;
    }

private:
    zxtest::TempDir m_dir;
    std::string m_file;
};

// A textured file read for the first preview (before the dialog shows, no GL
// context current) shows its texture, and so does the editor's vertex that
// takes the geometry into another window after the preview's context is gone.
TEST_F(RepresentationDialogTest, AGeometryFilesTexturesShowInThePreviewAndTheEditor)
{
    TexturedSquare square;
    Editor editor;
    ASSERT_TRUE(editor.show());
    wxFrame* frame = editor.frame;
    OVXCanvas* canvas = editor.canvas;
    OVXshape* vertex = editor.vertex;
    {
        RepresentationDialog dialog(frame, square.file().c_str(), OVXcolor(0, 0.5, 1));
        ASSERT_TRUE(run(dialog, [&] {
            ASSERT_TRUE(zxtest::pumpUntil([&] {
                return dialog.getPreviewShape() && TexturedSquare::pictureWidth(dialog.getPreviewShape()) == 2;
            })) << "the preview's texture has no picture";
            EXPECT_EQ(shapesIn(dialog.getPreview()->getWorld()), 1);
            expectFramed(dialog);
            EXPECT_GT(countPixels(previewPicture(dialog, "representation_textured"), greenish), 100);
            closeWith(dialog, "ID_OK");
        }));
        ASSERT_NE(dialog.getPreviewShape(), nullptr);
        OVXlock(canvas->getContext());
        vertex->setGeometry(dialog.getPreviewShape()->getGeometry());
        OVXunlock();
    }
    EXPECT_EQ(TexturedSquare::pictureWidth(vertex), 2);
    const wxImage picture = renderToImage(canvas);
    EXPECT_GT(countPixels(picture, greenish), 300) << zxtest::saveScreenshot(picture, "representation_editor_textured");
}

// ---- ending the dialog -------------------------------------------------------------------

TEST_F(RepresentationDialogTest, CancelAndTheCloseBoxReturnFalse)
{
    for (bool closeBox : {false, true}) {
        RepresentationDialog dialog(nullptr, "sphere", OVXcolor(0, 0.5, 1));
        const bool accepted = run(dialog, [&] {
            choose(dialog, RepresentationDialog::cubeKind);
            if (closeBox)
                EXPECT_TRUE(zxtest::clickCloseBox(&dialog));
            else
                closeWith(dialog, "ID_CANCEL");
        });
        EXPECT_FALSE(accepted) << (closeBox ? "close box" : "Cancel");
        EXPECT_FALSE(dialog.IsShown());
    }
    // Hiding a dialog that is not shown answers true.
    RepresentationDialog hidden(nullptr, "cube", OVXcolor(1, 0, 0));
    EXPECT_TRUE(hidden.Show(false));
    EXPECT_FALSE(hidden.IsShown());
}

// ---- what the editors take ---------------------------------------------------------------

// As the graph and rule editors do with an accepted dialog: the vertex object
// shares the preview's geometry and keeps it after the dialog is gone.
TEST_F(RepresentationDialogTest, EditorsTakeTheGeometryAndKeepItAfterTheDialog)
{
    Editor editor;
    ASSERT_TRUE(editor.show());
    wxFrame* frame = editor.frame;
    OVXCanvas* canvas = editor.canvas;
    OVXshape* vertex = editor.vertex;
    EXPECT_GT(countPixels(renderToImage(canvas), bluish), 300);

    struct Case {
        std::string representation;  // chosen in the dialog
        std::function<bool(int, int, int)> shows;
    };
    const Case cases[] = {
        {"cylinder", reddish},
        {shapeFile("house.3rd"), wallColoured},
    };
    for (const Case& c : cases) {
        {
            RepresentationDialog dialog(frame, "sphere", OVXcolor(0, 0.5, 1));
            ASSERT_TRUE(run(dialog, [&] {
                if (c.representation == "cylinder") {
                    choose(dialog, RepresentationDialog::cylinderKind);
                    clickToOpen(dialog, "IDC_COLOR", zxtest::ExpectColourDialog(wxColour(255, 0, 0)));
                } else {
                    choose(dialog, RepresentationDialog::userDefinedKind);
                    clickToOpen(dialog, "IDC_CHOOSE", zxtest::ExpectFileDialog(c.representation));
                }
                closeWith(dialog, "ID_OK");
            }));
            ASSERT_NE(dialog.getPreviewShape(), nullptr);
            EXPECT_EQ(text(dialog.getRepresentation()), c.representation);
            OVXlock(canvas->getContext());
            vertex->setGeometry(dialog.getPreviewShape()->getGeometry());
            OVXunlock();
        }
        // The dialog and its preview world are gone; the vertex draws on.
        ASSERT_NE(vertex->getGeometry(), nullptr);
        const wxImage picture = renderToImage(canvas);
        zxtest::saveScreenshot(picture, ("representation_editor_" + std::to_string(&c - cases)).c_str());
        EXPECT_GT(countPixels(picture, c.shows), 300) << c.representation;
        EXPECT_EQ(countPixels(picture, bluish), 0) << c.representation;
    }
}

// ---- the object-information dialog -------------------------------------------------------

TEST_F(RepresentationDialogTest, ObjectInfoDialogClosesWithApplyOnly)
{
    zxtest::RealModal real(zxtest::RealModal::ofType<ObjectInfoDialog>(), [&](wxDialog* d) {
        auto* dialog = static_cast<ObjectInfoDialog*>(d);
        EXPECT_EQ(dialog->GetTitle(), "Object Info...");
        expectResourceSize(*dialog, 350, 190);
        const std::pair<const char*, const char*> texts[] = {
            {"message2", "Position"}, {"message3", "Orientation"}, {"message4", "Size"}};
        const int textY[] = {20, 60, 100};
        for (int i = 0; i < 3; i++) {
            auto* text = dynamic_cast<wxStaticText*>(dialog->findItem(texts[i].first));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetLabel(), texts[i].second);
            EXPECT_EQ(text->GetPosition(), wxPoint(10, textY[i]));
            expectWholeText(text);
        }
        const char* names[3][3] = {{"PX", "PY", "PZ"}, {"OX", "OY", "OZ"}, {"SX", "SY", "SZ"}};
        const char* labels[] = {"X", "Y", "Z"};
        const int rowY[] = {17, 54, 94}, columnX[] = {100, 180, 260};
        for (int row = 0; row < 3; row++)
            for (int column = 0; column < 3; column++) {
                const char* name = names[row][column];
                auto* field = dialog->item<wxTextCtrl>(name);
                ASSERT_NE(field, nullptr) << name;
                EXPECT_EQ(field->GetValue(), "") << name;
                auto* label = dynamic_cast<wxStaticText*>(dialog->findLabel(name));
                ASSERT_NE(label, nullptr) << name;
                EXPECT_EQ(label->GetLabel(), labels[column]);
                EXPECT_EQ(label->GetPosition(), wxPoint(columnX[column], rowY[row])) << name;
                EXPECT_GT(field->GetPosition().x, label->GetRect().GetRight()) << name;
                EXPECT_EQ(field->GetPosition().y, rowY[row]) << name;
            }
        auto* apply = dialog->item<wxButton>("APPLY");
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->GetLabel(), "Apply");
        EXPECT_EQ(apply->GetPosition(), wxPoint(262, 133));
        zxtest::saveScreenshot(zxtest::captureWindow(dialog), "object_info_dialog");
        EXPECT_TRUE(zxtest::clickCloseBox(dialog));
        EXPECT_TRUE(dialog->IsModal());
        zxtest::clickWindow(apply);
    });
    ObjectInfoDialog dialog(nullptr);
    EXPECT_TRUE(real.shown());
    EXPECT_FALSE(dialog.IsShown());
}

}  // namespace
