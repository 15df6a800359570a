/*
 * Runs the vertex-representation dialog with a small 3D preview, and builds the object-information
 * dialog from a generated item table. Show builds the preview from m_representation, sets the
 * items to match and starts the timer. The choice, Browse and Color handlers then change
 * m_representation or m_color and rebuild or recolour the preview, while each tick turns
 * m_previewShape. Every change to the preview world happens under the render lock, and m_material
 * is set only for a built-in shape.
 */
#include "views/RepresentationDialog.h"

#include <cmath>
#include <iterator>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "views/DialogText.h"
#include "views/OVXCanvas.h"

namespace {

const DialogResource representationResource = {
    "IDD_REPRESENTATION", "Representation", 478, 275, 380, 320, true,
    {
        {DialogItem::Choice, "IDC_CHOICE", "Geometry", 9, 24, 192, 22, DialogItem::Beside},
        {DialogItem::Button, "IDC_COLOR", "Color", 301, 25, 65, 23},
        {DialogItem::ReadOnlyText, "IDC_FILE", "User defined geometry:", 66, 56, 229, 38, DialogItem::Above},
        {DialogItem::Button, "IDC_CHOOSE", "Browse", 301, 70, 65, 23},
        {DialogItem::Message, "message9", "Preview", 9, 110, 50, 14},
        {DialogItem::Button, "ID_OK", "Ok", 233, 267, 64, 23},
        {DialogItem::Button, "ID_CANCEL", "Cancel", 305, 267, 64, 23},
    },
};

// The preview below "Preview".
constexpr int previewX = 9, previewY = 125, previewWidth = 200, previewHeight = 150;
// Where the camera stands until a shape is framed; frameShape moves it for each shape built.
const OVXp3 previewCamera(0, -1, -4);
const OVXcolor previewGround(0.75, 0.75, 0.75);

// ORDER: the built-in shapes in the order of RepresentationDialog::Kind and of
// the entries of IDC_CHOICE, with the graph view's own vertex sizes.
struct BuiltInShape {
    const char* entry;           // in IDC_CHOICE
    const char* representation;  // the vertex's "representation"
};
// An index into this table is a Kind: kindOf returns it, onChoice reads the representation back
// with it, and Show selects the entry of the same index.
const BuiltInShape builtInShapes[] = {
    {"Sphere", "sphere"},
    {"Cone", "cone"},
    {"Cylinder", "cylinder"},
    {"Cube", "cube"},
};
const char* const userDefinedEntry = "User defined";

constexpr int slices = 6, stacks = 6;
constexpr double radius = 0.375, height = 0.8, cubeSide = 0.7;

// The default branch makes the cube for cubeKind and any other value; buildPreview never passes
// userDefinedKind here.
OVXgeometry* builtInGeometry(RepresentationDialog::Kind kind, OVXmaterial* material)
{
    switch (kind) {
    case RepresentationDialog::sphereKind:
        return new OVXsphere(slices, stacks, radius, material);
    case RepresentationDialog::coneKind:
        return new OVXcone(slices, radius, height, material);
    case RepresentationDialog::cylinderKind:
        return new OVXcylinder(slices, radius, height, material);
    default:
        return new OVXcube(OVXp3(cubeSide, cubeSide, cubeSide), material);
    }
}

// GTK draws some texts wider than it reports, and wider than the resources'
// sizes: a static text or a label beside its item grows to the right until
// its whole text shows, and the item beside the label moves along.
void showWholeText(wxWindow* text, wxWindow* besideItem = nullptr)
{
    constexpr int slack = 4;
    const wxSize size = text->GetSize();
    // For example, a text 50 pixels wide whose label measures 60 grows by 60 + 4 − 50 = 14 to 64,
    // and the item beside it moves 14 to the right.
    const int grow = text->GetTextExtent(text->GetLabel()).x + slack - size.x;
    if (grow <= 0)
        return;
    text->SetSize(size.x + grow, size.y);
    if (besideItem)
        besideItem->Move(besideItem->GetPosition() + wxPoint(grow, 0));
}

// Holds the render lock, with the canvas's context current when it can be.
class RenderLock {
public:
    explicit RenderLock(OVXcontext* context) { OVXlock(context); }
    ~RenderLock() { OVXunlock(); }
    RenderLock(const RenderLock&) = delete;
    RenderLock& operator=(const RenderLock&) = delete;
};

}  // namespace

const OVXp3 RepresentationDialog::turnStep(2, 3, 2.5);

RepresentationDialog::RepresentationDialog(wxWindow* parent, const String& representation, const OVXcolor& color)
    : ResourceDialog(parent, representationResource),
      m_preview(new OVXCanvas(this, previewX, previewY, previewWidth, previewHeight, 1)),
      m_color(color),
      m_representation(representation),
      m_timer(this),
      m_choice(item<wxChoice>("IDC_CHOICE")),
      m_colorButton(item<wxButton>("IDC_COLOR")),
      m_chooseButton(item<wxButton>("IDC_CHOOSE")),
      m_file(item<wxTextCtrl>("IDC_FILE"))
{
    // The choice's label, made beside it by buildItem, widens and pushes the choice to the right.
    showWholeText(findLabel("IDC_CHOICE"), m_choice);
    showWholeText(findItem("message9"));
    for (const BuiltInShape& shape : builtInShapes)
        m_choice->Append(shape.entry);
    m_choice->Append(userDefinedEntry);
    {
        RenderLock lock(m_preview->getContext());
        m_preview->getWorld()->getCamera()->setPosition(previewCamera);
    }
    m_preview->setBackgroundColour(previewGround);
    // The timer has the dialog as its owner, so its ticks arrive here and go to Notify.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Notify(); }, m_timer.GetId());
}

RepresentationDialog::~RepresentationDialog()
{
    // Stopped first, so no tick reaches Notify once the preview and its world are gone.
    m_timer.Stop();
    delete m_preview;
}

RepresentationDialog::Kind RepresentationDialog::kindOf(const String& representation)
{
    // Only an exact match counts as a built-in shape; anything else, the empty string included, is
    // taken as a geometry file path.
    for (int kind = 0; kind < static_cast<int>(std::size(builtInShapes)); kind++)
        if (representation == builtInShapes[kind].representation)
            return static_cast<Kind>(kind);
    return userDefinedKind;
}

// ---- showing and closing ----------------------------------------------------------

bool RepresentationDialog::Show(bool show)
{
    // The modal run shows and hides the window through here too.
    if (m_inShow)
        return ResourceDialog::Show(show);
    // ShowModal shows the window through this override, and close calls Show(false); the m_inShow
    // guard sends both calls straight to the base, so the preview is built once per run.
    const Kind kind = buildPreview();
    enableFor(kind);
    if (kind == userDefinedKind)
        showFile(m_representation);
    // Kind values equal the entry indices, because the constructor appends the table's entries and
    // then User defined.
    m_choice->SetSelection(kind);
    m_timer.Start(turnInterval);
    m_inShow = true;
    // True when the run ended with wxID_OK, which the base picks when m_cancelled is zero.
    const bool accepted = ResourceDialog::Show(show);
    m_inShow = false;
    return accepted;
}

void RepresentationDialog::onCloseBox()
{
    close(1);
}

void RepresentationDialog::close(int cancelled)
{
    m_cancelled = cancelled;
    Show(false);
}

// ---- commands -----------------------------------------------------------------------

void RepresentationDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    // Items carry wxID_ANY, so they are told apart by the resource names they were created with.
    const wxString name = item.GetName();
    if (name == "ID_OK")
        close(0);
    else if (name == "ID_CANCEL")
        close(1);
    else if (name == "IDC_CHOICE")
        onChoice();
    else if (name == "IDC_CHOOSE")
        onChoose();
    else if (name == "IDC_COLOR")
        onColor();
}

void RepresentationDialog::enableFor(Kind kind)
{
    m_chooseButton->Enable(kind == userDefinedKind);
    m_colorButton->Enable(kind != userDefinedKind);
}

void RepresentationDialog::onChoice()
{
    const int selected = m_choice->GetSelection();
    if (selected < 0)
        return;
    // Entry 4 and any later entry count as User defined; the built-in entries map straight to
    // their Kind.
    const Kind kind = selected < userDefinedKind ? static_cast<Kind>(selected) : userDefinedKind;
    enableFor(kind);
    // Back on User defined, the representation is what IDC_FILE now holds, possibly edited or
    // empty.
    m_representation = kind == userDefinedKind ? fileOfItem() : String(builtInShapes[kind].representation);
    buildPreview();
}

void RepresentationDialog::onChoose()
{
    const wxString path = wxLoadFileSelector("Geometry files (*.3rd)", "3rd", wxEmptyString, this);
    // Empty when the user cancelled the selector; nothing changes then.
    if (path.empty())
        return;
    showFile(zx::fromWx(path));
    m_representation = fileOfItem();
    buildPreview();
}

void RepresentationDialog::showFile(const String& file)
{
    m_fileShown = zx::toWx(file);
    m_fileText = file;
    m_file->ChangeValue(m_fileShown);
}

String RepresentationDialog::fileOfItem() const
{
    // The values showFile stored let textOfItem tell whether the item still holds what was put in.
    return zx::textOfItem(m_file->GetValue(), m_fileText, m_fileShown);
}

void RepresentationDialog::onColor()
{
    wxColourDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxColour chosen = dialog.GetColourData().GetColour();
    // Each channel goes from 0–255 to 0–1, so 128 becomes about 0.502.
    m_color = OVXcolor(chosen.Red() / 255.0, chosen.Green() / 255.0, chosen.Blue() / 255.0);
    // There is no material while a geometry file or nothing is shown, and the colour is then only
    // kept for the next built-in shape. Otherwise the existing material is recoloured in place,
    // without rebuilding the shape.
    if (!m_material)
        return;
    RenderLock lock(m_preview->getContext());
    m_material->getAmbient() = m_color;
    m_material->getDiffuse() = m_color;
}

// ---- the preview --------------------------------------------------------------------

RepresentationDialog::Kind RepresentationDialog::buildPreview()
{
    const Kind kind = kindOf(m_representation);
    {
        // With the preview's context current when it can be: a geometry file's
        // textures take their pictures into it.
        RenderLock lock(m_preview->getContext());
        m_preview->getWorld()->deleteAllOfType(OVX_SHAPE);
        // Cleared after the world's shapes are deleted, so that when building yields null neither
        // pointer still names the deleted shape or its material.
        m_previewShape = nullptr;
        m_material = nullptr;
        m_previewShape = kind == userDefinedKind ? loadGeometryFile() : makeBuiltInShape(kind);
        if (m_previewShape)
            frameShape();
    }
    m_preview->OnPaint();
    return kind;
}

OVXshape* RepresentationDialog::makeBuiltInShape(Kind kind)
{
    m_material = new OVXmaterial(m_color);
    auto* shape = new OVXshape(builtInGeometry(kind, m_material), OVXp3(0, 0, 0), OVXquaternion(), OVXp3(1, 1, 1));
    m_preview->getWorld()->add(shape, nullptr, 0);
    return shape;
}

OVXshape* RepresentationDialog::loadGeometryFile()
{
    // An empty path loads nothing and leaves the preview empty.
    if (m_representation.length() == 0)
        return nullptr;
    return m_preview->getWorld()->load(m_representation, OVXp3(0, 0, 0), OVXquaternion(0.0, 0.0, 0.0),
                                       OVXp3(1, 1, 1), nullptr, 0);
}

void RepresentationDialog::frameShape()
{
    // Twice the shape's diagonal away, whatever its size.
    const OVXp3 size = m_previewShape->getSize();
    // For a size of (1, 1, 1), l = √3 ≈ 1.73, so the camera stands at (0, −0.87, −3.46).
    const double l = std::sqrt(size.dot(size));
    m_preview->getWorld()->getCamera()->setPosition(OVXp3(0, -l / 2, -2 * l));
}

void RepresentationDialog::Notify()
{
    if (!m_previewShape)
        return;
    RenderLock lock(m_preview->getContext());
    // Under the lock, like every other change to the preview world here.
    m_previewShape->rotate(turnStep);
}

// ---- the object-information dialog --------------------------------------------------

namespace {

// The nine fields: three rows (position, orientation, size) of X, Y and Z.
DialogResource objectInfoResource()
{
    DialogResource resource = {
        "IDD_OBJECT_INFO", "Object Info...", 357, 483, 350, 190, true,
        {
            {DialogItem::Message, "message2", "Position", 10, 20, 47, 14},
            {DialogItem::Message, "message3", "Orientation", 10, 60, 62, 14},
            {DialogItem::Message, "message4", "Size", 10, 100, 31, 14},
        },
    };
    static const char* const names[3][3] = {{"PX", "PY", "PZ"}, {"OX", "OY", "OZ"}, {"SX", "SY", "SZ"}};
    static const char* const labels[3] = {"X", "Y", "Z"};
    // The field in row r and column c stands at (columnX[c], rowY[r]), so OZ is at (260, 54).
    const int rowY[3] = {17, 54, 94}, columnX[3] = {100, 180, 260};
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            resource.items.push_back({DialogItem::Text, names[row][column], labels[column], columnX[column],
                                      rowY[row], 70, 21, DialogItem::Beside});
    resource.items.push_back({DialogItem::Button, "APPLY", "Apply", 262, 133, 70, 23});
    return resource;
}

}  // namespace

ObjectInfoDialog::ObjectInfoDialog(wxWindow* parent) : ResourceDialog(parent, objectInfoResource())
{
    for (const char* text : {"message2", "message3", "message4"})
        showWholeText(findItem(text));
    // Runs the dialog modally, so the constructor returns only once the run has ended, for example
    // through Apply.
    Show(true);
}

void ObjectInfoDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    // While the dialog is modal, the base's Show(false) ends the run with EndModal.
    if (item.GetName() == "APPLY")
        Show(false);
}
