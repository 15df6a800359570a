/*
 * Implements the attribute editor for graph and rule elements: the element's label, its attributes
 * in a list box, and in the rule form the variable bound to the element. New, edit and delete act
 * on m_workingCopy, whose attributes are set from the element's when the dialog is made; each list
 * line carries its Attribute pointer as client data. Ok checks a changed label, then whyOkRefused,
 * and only then clears m_cancelled and hides; Cancel sets it to 1. applyTo writes the attributes
 * and label into an element, and the rule form also rebinds its variable.
 */
#include "views/AttributeDialog.h"

#include <memory>

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "graph/DirectedGraph.h"
#include "graph/GraphRule.h"
#include "views/AttributeEntryDialog.h"
#include "views/AttributeValueText.h"
#include "views/DialogText.h"

namespace {

// The item names here are what the constructor looks up with item<> and what OnCommand compares
// against, so a name changed here must change there too.
const DialogResource attributesResource = {
    "IDD_ATTRIBUTES", "Attribute editor...", 393, 584, 400, 300, true,
    {
        {DialogItem::Text, "IDC_LABEL", "Label", 17, 23, 200, 38},
        {DialogItem::Text, "IDC_VARIABLE", "Variable", 233, 23, 150, 38},
        {DialogItem::ListBox, "IDC_ATTRIBUTES", "Attributes", 17, 84, 263, 149},
        {DialogItem::Button, "IDC_NEW_ATTRIBUTE", "New attribute", 292, 99, 90, 23},
        {DialogItem::Button, "IDC_EDIT_ATTRIBUTE", "Edit attribute", 292, 128, 90, 23},
        {DialogItem::Button, "IDC_DELETE_ATTRIBUTE", "Delete attribute", 292, 157, 90, 23},
        {DialogItem::Button, "IDC_OK", "Ok", 130, 245, 64, 23},
        {DialogItem::Button, "IDC_CANCEL", "Cancel", 204, 245, 64, 23},
    },
};

// A copy of value and expression alike (clone() keeps only one of them), to
// undo an edit with.
std::unique_ptr<Attribute> exactCopyOf(const Attribute* a)
{
    if (auto* b = dynamic_cast<const BooleanAttribute*>(a))
        return std::make_unique<BooleanAttribute>(*b);
    if (auto* i = dynamic_cast<const IntegerAttribute*>(a))
        return std::make_unique<IntegerAttribute>(*i);
    if (auto* r = dynamic_cast<const RealAttribute*>(a))
        return std::make_unique<RealAttribute>(*r);
    if (auto* s = dynamic_cast<const StringAttribute*>(a))
        return std::make_unique<StringAttribute>(*s);
    if (auto* v = dynamic_cast<const VectorAttribute*>(a))
        return std::make_unique<VectorAttribute>(*v);
    // Any type not listed above is copied as a plain Attribute.
    return std::make_unique<Attribute>(*a);
}

void restore(Attribute* a, const Attribute* before)
{
    // Value first, then expression, so both parts return to their state before the edit.
    assignAttributeValue(a, before);
    a->setExpression(before->getExpression());
}

// Deletes exactly that attribute of the object (removeAttribute takes the
// first of its name).
void removeExactly(AttributedObject& object, Attribute* a)
{
    List<Attribute*>* list = object.getAttributes();
    // Compares pointers, not names, so another attribute of the same name stays; if the pointer is
    // not in the list nothing is deleted.
    for (Attribute** p = list->first(); p; p = list->next())
        if (*p == a) {
            list->removeCurrent();
            delete a;
            return;
        }
}

bool onRightHandSide(GraphRule* rule, AttributedObject* element)
{
    // A right-hand side that is not a DirectedGraph, or an element that is neither vertex nor
    // edge, counts as not on it, which leaves the variable box in use.
    auto* side = dynamic_cast<DirectedGraph*>(rule->getRightHandSide());
    if (!side)
        return false;
    if (auto* v = dynamic_cast<DirectedGraphVertex*>(element))
        return side->containsVertex(v);
    if (auto* e = dynamic_cast<DirectedGraphEdge*>(element))
        return side->containsEdge(e);
    return false;
}

}  // namespace

// ---- the common part ------------------------------------------------------------

AttributeDialog::AttributeDialog(wxWindow* parent, AttributedObject* element, zx::FileKind files)
    : ResourceDialog(parent, attributesResource),
      m_labelItem(item<wxTextCtrl>("IDC_LABEL")),
      m_variableItem(item<wxTextCtrl>("IDC_VARIABLE")),
      m_list(item<wxListBox>("IDC_ATTRIBUTES")),
      m_workingCopy("AttributedObject"),
      m_onVertex(element->isA("DirectedGraphVertex")),
      m_files(files),
      m_label(element->getLabel()),
      m_shownLabel(zx::toWx(m_label))
{
    m_workingCopy.setAttributes(element->getAttributes());
    // ChangeValue sets the text without sending a text event; m_shownLabel is kept so OnOk can
    // tell whether the user changed it.
    m_labelItem->ChangeValue(m_shownLabel);
}

AttributeDialog::~AttributeDialog() = default;

String AttributeDialog::getLabel() const
{
    return zx::textOfItem(m_labelItem->GetValue(), m_label, m_shownLabel);
}

wxString AttributeDialog::lineOf(const Attribute* a) const
{
    return zx::toWx(zx::attributeLine(a, showsExpressions()));
}

void AttributeDialog::fillList()
{
    m_list->Clear();
    // Hidden attributes stay in the working copy but get no line, so list positions do not match
    // attribute positions; the client data links them.
    for (auto* n = m_workingCopy.getAttributes()->headNode(); n; n = n->next) {
        Attribute* a = *n->item;
        if (!zx::isHiddenAttribute(a->getName(), m_onVertex))
            m_list->Append(lineOf(a), a);
    }
}

void AttributeDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    const wxString name = item.GetName();
    if (name == "IDC_OK")
        OnOk();
    else if (name == "IDC_CANCEL")
        OnCancel();
    else if (name == "IDC_NEW_ATTRIBUTE")
        onNewAttribute();
    else if (name == "IDC_EDIT_ATTRIBUTE")
        onEditAttribute();
    else if (name == "IDC_DELETE_ATTRIBUTE")
        onDeleteAttribute();
}

void AttributeDialog::onNewAttribute()
{
    AttributeEntryDialog entry(this, nullptr, m_files);
    if (!entry.Show(true))
        return;
    Attribute* a = entry.getAttribute();
    // addAttribute is called only when the expression check passes; when either refuses, the
    // dialog still holds the new attribute and deletes it.
    if ((a->hasExpression() && !takesExpressions()) || !m_workingCopy.addAttribute(a)) {
        delete a;
        return;
    }
    m_list->Append(lineOf(a), a);
}

void AttributeDialog::onEditAttribute()
{
    const int line = m_list->GetSelection();
    if (line == wxNOT_FOUND)
        return;
    auto* a = static_cast<Attribute*>(m_list->GetClientData(static_cast<unsigned>(line)));
    // The entry dialog edits a in place, so an exact copy is taken first to roll back an
    // expression this form does not take.
    const std::unique_ptr<Attribute> before = exactCopyOf(a);
    AttributeEntryDialog entry(this, a, m_files);
    if (!entry.Show(true))
        return;
    // A rejected edit restores both value and expression and leaves the line text as it was.
    if (a->hasExpression() && !takesExpressions()) {
        restore(a, before.get());
        return;
    }
    m_list->SetString(static_cast<unsigned>(line), lineOf(a));
}

void AttributeDialog::onDeleteAttribute()
{
    const int line = m_list->GetSelection();
    if (line == wxNOT_FOUND)
        return;
    auto* a = static_cast<Attribute*>(m_list->GetClientData(static_cast<unsigned>(line)));
    // Protected attributes are silently kept.
    if (zx::isProtectedAttribute(a->getName()))
        return;
    // The line goes first because its client data points at the attribute that removeExactly
    // deletes.
    m_list->Delete(static_cast<unsigned>(line));
    removeExactly(m_workingCopy, a);
}

void AttributeDialog::OnOk()
{
    // Only what the user changed is checked: an element keeps what it had.
    if (m_labelItem->GetValue() != m_shownLabel
        && !zx::acceptUnlessRefused(this, zx::whyLabelCannotBeStored(getLabel(), m_files)))
        return;
    if (!zx::acceptUnlessRefused(this, whyOkRefused()))
        return;
    // Reached only when both checks passed.
    m_cancelled = 0;
    Show(false);
}

void AttributeDialog::OnCancel()
{
    m_cancelled = 1;
    Show(false);
}

// ---- the graph form -------------------------------------------------------------

GraphAttributeDialog::GraphAttributeDialog(wxWindow* parent, AttributedObject* element)
    : AttributeDialog(parent, element, zx::FileKind::Graph)
{
    // The graph form has no variable, so its box is disabled.
    m_variableItem->Disable();
    fillList();
}

void GraphAttributeDialog::applyTo(AttributedObject* element)
{
    element->setAttributes(getAttributes());
    element->setLabel(getLabel());
}

// ---- the rule form ----------------------------------------------------------------

RuleAttributeDialog::RuleAttributeDialog(wxWindow* parent, AttributedObject* element, GraphRule* rule)
    : AttributeDialog(parent, element, zx::FileKind::Rule),
      m_rule(rule),
      m_element(element),
      m_rightHandSide(onRightHandSide(rule, element) ? 1 : 0)
{
    // Right-hand-side elements get no variable; getVariable then returns an empty String.
    if (m_rightHandSide) {
        m_variableItem->Disable();
    } else {
        // The bound name and its shown form are kept so whyOkRefused and getVariable can tell
        // whether the box was changed.
        rule->getVariable(element, &m_variable);
        m_shownVariable = zx::toWx(m_variable);
        m_variableItem->ChangeValue(m_shownVariable);
    }
    fillList();
}

String RuleAttributeDialog::getVariable() const
{
    if (m_rightHandSide)
        return String();
    return zx::textOfItem(m_variableItem->GetValue(), m_variable, m_shownVariable);
}

String RuleAttributeDialog::whyOkRefused() const
{
    const String name = getVariable();
    // No check when on the right-hand side, when the text is unchanged, or when the name is empty,
    // which applyTo takes as unbinding.
    if (m_rightHandSide || m_variableItem->GetValue() == m_shownVariable || name.isEmpty())
        return String();
    String why = zx::whyNameCannotBeStored(name, "variable name", zx::FileKind::Rule);
    if (!why.isEmpty())
        return why;
    // Another element already holding the name refuses Ok; the same element keeping its name is
    // accepted.
    for (auto* n = m_rule->getVariables().headNode(); n; n = n->next)
        if (n->item->name == name && n->item->element != m_element)
            return String("The variable '") + name + "' is already bound to another element of the rule.";
    return String();
}

void RuleAttributeDialog::applyTo(AttributedObject* element)
{
    element->setAttributes(getAttributes());
    element->setLabel(getLabel());
    if (m_rightHandSide)
        return;
    const String wanted = getVariable();
    String bound;
    // Already bound to the wanted name leaves things as they are; otherwise the old binding goes
    // and the new one is added only if non-empty, so bound "x" with an empty box just unbinds.
    const bool isBound = m_rule->getVariable(element, &bound);
    if (isBound && bound == wanted)
        return;
    if (isBound)
        m_rule->removeVariable(element);
    if (!wanted.isEmpty())
        m_rule->addVariable(wanted, element);
}
