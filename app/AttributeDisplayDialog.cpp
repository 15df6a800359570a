#include "app/AttributeDisplayDialog.h"

#include <wx/listbox.h>

#include "graph/AttributedObject.h"
#include "views/AttributeValueText.h"
#include "views/DialogText.h"
#include "views/FirstShow.h"

AttributeDisplayDialog::AttributeDisplayDialog(wxWindow* parent, const AttributedObject* element, int x, int y)
    : wxDialog(parent, wxID_ANY, "Attributes...", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    const wxPoint origin = parent ? parent->GetPosition() : wxPoint(0, 0);
    m_list = new wxListBox(this, wxID_ANY, wxPoint(5, 5), wxSize(320, 230), 0, nullptr, wxLB_SINGLE);
    if (element)
        fill(*element);
    Bind(wxEVT_CLOSE_WINDOW, &AttributeDisplayDialog::onCloseWindow, this);
    // The list keeps its place and size: the dialog does not stretch its one
    // item over the whole window.
    Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
    SetSize(origin.x + x, origin.y + y, 345, 270);
    setClientSizeBeforeShow(this);
    Show(true);
    // GTK selects the first line of a list that takes the focus; nothing is
    // chosen here.
    m_list->SetSelection(wxNOT_FOUND);
}

String AttributeDisplayDialog::lineOf(const Attribute* a)
{
    // Unlike the attribute dialogs, a plain string value shows in quotes.
    if (a->getType() == Attribute::StringType && !a->hasExpression())
        return String("string ") + a->getName() + " = \"" + zx::attributeValueText(a, false) + "\"";
    return zx::attributeLine(a, true);
}

void AttributeDisplayDialog::fill(const AttributedObject& element)
{
    if (!element.getLabel().isEmpty())
        m_list->Append(zx::toWx(String("label ") + element.getLabel()));
    for (auto* n = element.getAttributes()->headNode(); n; n = n->next) {
        const Attribute* a = *n->item;
        if (!a->getName().matches("__*__"))
            m_list->Append(zx::toWx(lineOf(a)));
    }
}

// Only its owner removes the dialog, whatever asks it to close.
void AttributeDisplayDialog::onCloseWindow(wxCloseEvent& event)
{
    if (event.CanVeto())
        event.Veto();
}
