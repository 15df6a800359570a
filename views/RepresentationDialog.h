#pragma once

#include <wx/string.h>
#include <wx/timer.h>

#include "foundation/String.h"
#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"
#include "views/ResourceDialog.h"

class OVXCanvas;
class OVXmaterial;
class OVXshape;
class wxButton;
class wxChoice;
class wxTextCtrl;

// The dialog "Representation" (resource IDD_REPRESENTATION) in which the user
// chooses how a vertex is drawn: one of the built-in shapes (IDC_CHOICE
// "Sphere", "Cone", "Cylinder", "Cube") in a colour (IDC_COLOR), or a geometry
// file (entry "User defined", IDC_FILE, chosen with IDC_CHOOSE "Browse"). A
// small 3D view (the preview, below "Preview") shows the chosen shape turning
// by the Euler angles (2, 3, 2.5) degrees every 100 ms, in front of a grey
// ground, with the camera standing back twice the shape's size.
//
// How the graph and rule editors use it ("Change representation"):
//
//   RepresentationDialog dialog(frame, representation, colour);
//   if (dialog.Show(true) && dialog.getPreviewShape()) {
//       vertex "representation" := dialog.getRepresentation();
//       vertex "color"          := dialog.getColor();
//       vertexObject->setGeometry(dialog.getPreviewShape()->getGeometry());
//   }
//
// where representation is the vertex's "representation" value and colour its
// "color" (the default vertex colour (0, 0.5, 1) without one). The geometry
// is reference-counted: the vertex object shares it and keeps it after the
// dialog (and its preview world) is gone. The built-in geometries have the
// graph view's own vertex sizes; they are made without display lists.
// Cancel, the close box, or Ok without a preview shape (an empty or unreadable
// geometry file) change nothing.
//
// GUI thread only; the preview takes the render lock like every 3D view.
class RepresentationDialog : public ResourceDialog {
public:
    // The preview's kinds, which are also the entries of IDC_CHOICE. ORDER:
    // they must agree with the table of built-in shapes in
    // RepresentationDialog.cpp.
    enum Kind : int {
        sphereKind = 0,
        coneKind = 1,
        cylinderKind = 2,
        cubeKind = 3,
        userDefinedKind = 4,  // a geometry file, named by the representation
    };

    // representation: "sphere", "cone", "cylinder", "cube" (exactly so) or the
    // path of a geometry file (.3rd); color: the colour of a built-in shape.
    // Builds the dialog and its preview; nothing is shown yet.
    RepresentationDialog(wxWindow* parent, const String& representation, const OVXcolor& color);
    // Stops the turning, then destroys the preview with its world.
    ~RepresentationDialog() override;

    // Builds the preview for the representation, sets the items to match
    // (IDC_CHOICE on its kind; for a geometry file its path in IDC_FILE,
    // Browse enabled and Color disabled, the other way round otherwise),
    // starts the turning, then shows the dialog: show true runs it modally
    // until Ok, Cancel or the close box ends it. Returns true when it ended
    // with Ok, and for show false.
    bool Show(bool show = true) override;

    // ID_OK, ID_CANCEL, IDC_CHOICE, IDC_CHOOSE, IDC_COLOR; other items are
    // ignored.
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;

    // One step of the turning (every 100 ms while it runs): the preview shape,
    // when there is one, turns by the Euler angles (2, 3, 2.5) degrees, the
    // turn put before its orientation.
    void Notify();

    // "sphere", "cone", "cylinder", "cube", or the path of a geometry file
    // (possibly empty).
    String getRepresentation() const { return m_representation; }
    // The chosen colour (alpha 1 once one was chosen); the colour given to the
    // constructor until then. Kept when a geometry file is chosen afterwards.
    OVXcolor getColor() const { return m_color; }
    // The shape the preview shows, null when none could be built. Owned by
    // the preview world: it goes with the dialog (its geometry lives on in
    // whoever shares it).
    OVXshape* getPreviewShape() const { return m_previewShape; }

    // The preview view (owned by the dialog).
    OVXCanvas* getPreview() const { return m_preview; }
    // Whether the preview is turning.
    bool isTurning() const { return m_timer.IsRunning(); }

    // The kind of a representation: its built-in shape, else userDefinedKind.
    static Kind kindOf(const String& representation);

    // The turn of one step, in Euler degrees, and its interval.
    static const OVXp3 turnStep;
    static constexpr int turnInterval = 100;  // milliseconds

protected:
    // The close box ends the dialog as Cancel does.
    void onCloseBox() override;

private:
    // Replaces the preview shape by one for m_representation, frames it and
    // repaints; returns its kind.
    Kind buildPreview();
    OVXshape* makeBuiltInShape(Kind kind);
    OVXshape* loadGeometryFile();
    void frameShape();
    // Browse enabled exactly for a geometry file, Color for a built-in shape.
    void enableFor(Kind kind);
    // IDC_FILE shows the path, and what it holds is read back as the path
    // itself while it shows it unchanged (also a path that is not UTF-8).
    void showFile(const String& file);
    String fileOfItem() const;

    void onChoice();
    void onChoose();
    void onColor();
    void close(int cancelled);

    OVXCanvas* m_preview;
    OVXcolor m_color;
    OVXmaterial* m_material = nullptr;
    OVXshape* m_previewShape = nullptr;
    String m_representation;
    wxTimer m_timer;  // ticks Notify
    bool m_inShow = false;

    wxChoice* m_choice;
    wxButton* m_colorButton;
    wxButton* m_chooseButton;
    wxTextCtrl* m_file;
    String m_fileText;     // the path put into IDC_FILE
    wxString m_fileShown;  // how IDC_FILE shows it
};

// The dialog "Object Info..." (resource IDD_OBJECT_INFO): the fields of an
// object's position (PX, PY, PZ), orientation (OX, OY, OZ) and size (SX, SY,
// SZ), and the button "Apply" (APPLY), which closes it. The fields are
// neither filled nor read. No window of the program opens it.
class ObjectInfoDialog : public ResourceDialog {
public:
    // Builds the dialog and runs it modally: returns once Apply closed it.
    explicit ObjectInfoDialog(wxWindow* parent);

    // APPLY; other items are ignored.
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;
};
