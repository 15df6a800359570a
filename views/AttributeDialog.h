#pragma once

#include <wx/string.h>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "graph/AttributedObject.h"
#include "views/ReadBackChecks.h"
#include "views/ResourceDialog.h"

class GraphRule;
class wxListBox;
class wxTextCtrl;

// The dialog "Attribute editor..." (resource IDD_ATTRIBUTES) in which the
// user edits one vertex or edge: its label (IDC_LABEL), its attributes
// (IDC_ATTRIBUTES, with "New attribute", "Edit attribute", "Delete attribute")
// and, in the rule form, the rule variable bound to it (IDC_VARIABLE).
//
// All editing happens on a working copy of the element's attributes, which
// the dialog owns: the element is only read. After Show(true) returned true
// (Ok), the opening window reads the results (getAttributes, getLabel, and
// in the rule form getVariable) or has applyTo copy them into the element,
// then brings the element's view up to date. After Cancel the results are
// not used. Everything goes with the dialog.
//
// The list shows one line per attribute of the working copy, in its order,
// except the hidden ones (isHiddenAttribute): those stay in the working copy
// untouched. "position", "orientation" and "scale" cannot be deleted. A new
// attribute whose name the working copy has already is dropped.
//
// Ok refuses, with a message box saying why, a changed label (and in the rule
// form a changed variable name) that the element's file could not read back,
// and a variable name bound to another element of the rule.
//
// GUI thread only.
class AttributeDialog : public ResourceDialog {
public:
    ~AttributeDialog() override;

    // The working copy's attributes, hidden ones included. Owned by the
    // dialog: copy them (AttributedObject::setAttributes clones) before the
    // dialog goes. The list's cursor is the dialog's: walk it from first().
    List<Attribute*>* getAttributes() { return m_workingCopy.getAttributes(); }
    // The label as IDC_LABEL shows it (the element's own while unchanged).
    String getLabel() const;

    // IDC_OK, IDC_CANCEL, IDC_NEW_ATTRIBUTE, IDC_EDIT_ATTRIBUTE and
    // IDC_DELETE_ATTRIBUTE; other items are ignored.
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;
    void OnOk();
    void OnCancel();

protected:
    // Builds the dialog for element (only read) and fills the working copy
    // and the label. The form then sets up IDC_VARIABLE and calls fillList.
    AttributeDialog(wxWindow* parent, AttributedObject* element, zx::FileKind files);

    // The lines of IDC_ATTRIBUTES, made anew from the working copy.
    void fillList();

    // Whether lines show an attribute's expression rather than its value.
    virtual bool showsExpressions() const = 0;
    // Whether a new or edited attribute may carry an expression.
    virtual bool takesExpressions() const = 0;
    // The form's own reason to refuse Ok, or "".
    virtual String whyOkRefused() const { return String(); }

    wxTextCtrl* m_labelItem;
    wxTextCtrl* m_variableItem;
    wxListBox* m_list;

private:
    void onNewAttribute();
    void onEditAttribute();
    void onDeleteAttribute();
    wxString lineOf(const Attribute* a) const;

    AttributedObject m_workingCopy;
    bool m_onVertex;
    zx::FileKind m_files;
    String m_label;       // the element's label
    wxString m_shownLabel;  // as IDC_LABEL first showed it
};

// The form for a vertex or edge of a graph: IDC_VARIABLE is disabled and
// empty; lines show plain values; attributes with expressions are taken like
// any other.
class GraphAttributeDialog : public AttributeDialog {
public:
    GraphAttributeDialog(wxWindow* parent, AttributedObject* element);

    // Copies the results into element: clones of the attributes, then the
    // label. Call after Show(true) returned true.
    void applyTo(AttributedObject* element);

protected:
    bool showsExpressions() const override { return false; }
    bool takesExpressions() const override { return true; }
};

// The form for a vertex or edge of one side of a rule (rule not null, only
// read here). For a left-hand-side element IDC_VARIABLE shows the variable
// bound to it, and attributes with expressions are refused (a new one is
// dropped, an edit that gives one is undone). For a right-hand-side element
// IDC_VARIABLE is disabled and empty, and expressions are taken. Lines show
// expressions as "[" + expression + "]".
class RuleAttributeDialog : public AttributeDialog {
public:
    RuleAttributeDialog(wxWindow* parent, AttributedObject* element, GraphRule* rule);

    // The variable as IDC_VARIABLE shows it; empty for a right-hand-side
    // element.
    String getVariable() const;
    // 1 when the element is a vertex or edge of the rule's right-hand side.
    int isOnRightHandSide() const { return m_rightHandSide; }

    // Copies the results into element (the one the dialog was made for) and
    // the rule: clones of the attributes, the label, then the variable (left
    // hand side only): an unchanged name keeps the binding; otherwise the old
    // name is unbound and a non-empty new one bound. The attributes come
    // first so that the element's "__var__" is the variable's. Call after
    // Show(true) returned true.
    void applyTo(AttributedObject* element);

protected:
    bool showsExpressions() const override { return true; }
    bool takesExpressions() const override { return m_rightHandSide != 0; }
    String whyOkRefused() const override;

private:
    GraphRule* m_rule;
    AttributedObject* m_element;
    int m_rightHandSide;
    String m_variable;         // the variable bound to the element
    wxString m_shownVariable;  // as IDC_VARIABLE first showed it
};
