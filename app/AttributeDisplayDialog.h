#pragma once

#include <wx/dialog.h>

#include "foundation/String.h"

class Attribute;
class AttributedObject;
class wxCloseEvent;
class wxListBox;

// "Attributes...": a small modeless dialog that lists the label and the
// attributes of one vertex or edge, one line each, for reading only. The
// interpreter window opens it on a middle-button pick and deletes it with the
// next mouse event over its view (or it goes with its parent). Its close box
// does nothing. GUI thread only.
//
// The lines, in this order:
//   "label " + label                       only when the label is not empty
//   "boolean b = true"                     "true" for the value 1, else "false"
//   "integer n = 7"
//   "real r = 1.500000"                    six decimals
//   "string s = \"abc\""                   the value in double quotes
//   "vector v = (0.000000 0.500000 1.000000)"
//   "integer n = [v.n + 1]"                the expression of a boolean, integer,
//                                          real or string attribute that has one
//                                          (a vector always shows its values)
// Attributes come in the element's order; those whose names begin and end
// with two underscores ("__link__", "__mark__", "__var__") are left out.
class AttributeDisplayDialog : public wxDialog {
public:
    // Builds the dialog for the element (only read; null lists nothing),
    // fills it, places it at the parent's position + (x, y) with the size
    // 345 x 270 and shows it, modeless.
    AttributeDisplayDialog(wxWindow* parent, const AttributedObject* element, int x, int y);
    AttributeDisplayDialog(const AttributeDisplayDialog&) = delete;
    AttributeDisplayDialog& operator=(const AttributeDisplayDialog&) = delete;

    // The line the dialog shows for the attribute (see above).
    static String lineOf(const Attribute* attribute);

    // The list of lines.
    wxListBox* getList() const { return m_list; }

private:
    void fill(const AttributedObject& element);
    void onCloseWindow(wxCloseEvent& event);

    wxListBox* m_list;
};
