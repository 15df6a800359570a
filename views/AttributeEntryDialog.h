#pragma once

#include <wx/string.h>

#include "foundation/String.h"
#include "views/ReadBackChecks.h"
#include "views/ResourceDialog.h"

class Attribute;
class wxChoice;
class wxTextCtrl;

// The dialog "Enter/Edit attribute..." (resource IDD_VARIABLE) in which the
// user types one attribute: its type (IDC_TYPE), name (IDC_NAME) and value
// (IDC_VALUE). Opened by the attribute dialogs:
//  - for a new attribute (null): it starts with "string" and empty texts and,
//    accepted, hands out a new attribute of the chosen type;
//  - for an existing attribute: name and type are shown locked and,
//    accepted, the new value is written into that attribute.
//
// A value that contains "[" (any type but vector) is an expression: the
// attribute carries the text between its first and last character instead
// of a literal value; "[]" gives a plain attribute.
//
// Refusals keep the dialog open: silently for a boolean that is neither
// "true" nor "false" and for a vector value that cannot be read, has no
// components or (when edited) another number of them; with a message box
// "Warning" saying why for an integer or real value that is not wholly a
// number of its kind (blanks around it allowed; "12abc", "abc", "" or
// "1.5" for an integer are not) or that the kind cannot hold, and for a
// name, a string or an expression that the files of `files` could not read
// back. Editing and pressing Ok on an unchanged value changes nothing.
//
// Ownership: the dialog never owns the attribute. A new one belongs to
// whoever takes it with getAttribute() after an accepted Ok (the attribute
// dialogs delete those they refuse).
class AttributeEntryDialog : public ResourceDialog {
public:
    // The entries of IDC_TYPE, in their order. ORDER: they must agree with
    // the table in AttributeEntryDialog.cpp; the attribute type codes
    // (Attribute::Type) run in another order.
    enum TypeEntry : int {
        integerEntry = 0,
        realEntry = 1,
        stringEntry = 2,
        vectorEntry = 3,
        booleanEntry = 4,
    };

    // attribute: the attribute to edit in place, or null for a new one.
    // files: the files whose names and texts the values must fit.
    AttributeEntryDialog(wxWindow* parent, Attribute* attribute, zx::FileKind files = zx::FileKind::Graph);

    // Show(true) runs the dialog modally: true after an accepted Ok, false
    // after Cancel. Show(false) hides it (ResourceDialog).

    // After an accepted Ok: the attribute passed in (changed) or, for a new
    // entry, the new one. Before that: the attribute passed in, or null.
    Attribute* getAttribute() const { return m_attribute; }

    void OnCommand(wxWindow& item, wxCommandEvent& event) override;

    // Sets the items from the attribute.
    void fillControls();
    // Reads the items and creates or changes the attribute: 1 when accepted,
    // 0 when refused (nothing created or changed; a message box has said
    // why when the refusal has a reason to give).
    int applyValue();

    void OnOk();
    void OnCancel();

    // The entry of IDC_TYPE for an attribute type code, and back.
    static int entryOfType(int typeCode);
    static int typeOfEntry(int entry);

private:
    Attribute* createAttribute(const String& value);
    int changeAttribute(const String& value);
    // A message box with the reason, when there is one; whether there was none.
    bool accept(const String& whyNot);

    wxChoice* m_type;
    wxTextCtrl* m_name;
    wxTextCtrl* m_value;
    Attribute* m_attribute;
    zx::FileKind m_files;
    wxString m_shownValue;  // what fillControls put into IDC_VALUE
};
