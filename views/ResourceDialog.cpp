#include "views/ResourceDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Height of a label above its item, and room between a label beside its item
// and the item.
constexpr int labelHeight = 16;
constexpr int besideGap = 6;
// Room a label above its item keeps beyond its text.
constexpr int labelSlack = 4;

wxString labelName(const char* itemName)
{
    return wxString::FromUTF8(itemName) + "_label";
}

// The resources' sizes were made for another toolkit: an item that GTK
// cannot draw that small (a check box's box and text, a choice's button, a
// label's text) keeps its place and grows to the right (when `wider`) and
// downwards as far as it needs.
wxWindow* atLeastBest(wxWindow* item, bool wider)
{
    const wxSize size = item->GetSize(), best = item->GetBestSize();
    item->SetSize(wider ? std::max(size.x, best.x) : size.x, std::max(size.y, best.y));
    return item;
}

// A button keeps its height (GTK draws its text whole in the resource's
// heights) and grows to the right only when its text does not fit.
wxWindow* atLeastTextWidth(wxWindow* item, const wxString& text)
{
    constexpr int padding = 16;
    const wxSize size = item->GetSize();
    item->SetSize(std::max(size.x, item->GetTextExtent(text).x + padding), size.y);
    return item;
}

// The text as it stands, for a label written in markup.
wxString markupText(wxString text)
{
    text.Replace("&", "&amp;");
    text.Replace("<", "&lt;");
    text.Replace(">", "&gt;");
    return text;
}

bool hasOwnText(DialogItem::Kind kind)
{
    return kind == DialogItem::Button || kind == DialogItem::CheckBox || kind == DialogItem::Message;
}

}  // namespace

ResourceDialog::ResourceDialog(wxWindow* parent, const DialogResource& resource)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(resource.title), wxPoint(resource.x, resource.y),
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxString::FromUTF8(resource.name)),
      m_resourceName(resource.name)
{
    SetFont(wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // Only the dialog's own buttons end it: no key stands for one of them.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    for (const DialogItem& item : resource.items)
        buildItem(item, resource.labelsAbove);
    SetClientSize(fittingSize(wxSize(resource.width, resource.height)));
    Move(resource.x, resource.y);

    Bind(wxEVT_BUTTON, &ResourceDialog::onItemEvent, this);
    Bind(wxEVT_CHECKBOX, &ResourceDialog::onItemEvent, this);
    Bind(wxEVT_CHOICE, &ResourceDialog::onItemEvent, this);
    Bind(wxEVT_LISTBOX, &ResourceDialog::onItemEvent, this);
    Bind(wxEVT_LISTBOX_DCLICK, &ResourceDialog::onItemEvent, this);
    Bind(wxEVT_CLOSE_WINDOW, &ResourceDialog::onClose, this);
}

ResourceDialog::~ResourceDialog() = default;

wxSize ResourceDialog::fittingSize(wxSize size) const
{
    // Items that grew to show their whole text still lie inside the dialog,
    // with the margin the resource leaves on the right and at the bottom.
    constexpr int margin = 8;
    for (const wxWindow* child : GetChildren()) {
        const wxRect r = child->GetRect();
        size.x = std::max(size.x, r.GetRight() + 1 + margin);
        size.y = std::max(size.y, r.GetBottom() + 1 + margin);
    }
    return size;
}

void ResourceDialog::buildItem(const DialogItem& item, bool labelsAbove)
{
    const wxString label = wxString::FromUTF8(item.label);
    int x = item.x, y = item.y, width = item.width, height = item.height;

    DialogItem::LabelPlace place = item.labelPlace;
    if (place == DialogItem::DialogDefault)
        place = labelsAbove ? DialogItem::Above : DialogItem::Beside;
    if (!hasOwnText(item.kind) && item.kind != DialogItem::Picture && !label.empty() && place != DialogItem::None) {
        auto* text = new wxStaticText(this, wxID_ANY, label, wxPoint(x, y), wxDefaultSize, 0, labelName(item.name));
        if (place == DialogItem::Above) {
            // GTK wraps a label narrower than its text (and under-reports
            // the width it needs when the text holds two blanks in a row).
            const int textWidth = text->GetTextExtent(label).x + labelSlack;
            text->SetSize(std::max(width, textWidth), std::max(labelHeight, text->GetBestSize().y));
            y += labelHeight;
            height = std::max(1, height - labelHeight);
        } else {
            const int used = text->GetBestSize().GetWidth() + besideGap;
            x += used;
            width = std::max(1, width - used);
        }
    }

    wxWindow* made = makeItem(item, wxPoint(x, y), wxSize(width, height));
    if (item.font == DialogItem::BoldUnderlinedFont) {
        made->SetFont(GetFont().Bold().Underlined());
        // GTK draws a control's text without the font's underline; markup has it.
        if (auto* control = dynamic_cast<wxControl*>(made); control && hasOwnText(item.kind))
            control->SetLabelMarkup("<b><u>" + markupText(label) + "</u></b>");
    }
}

wxWindow* ResourceDialog::makeItem(const DialogItem& item, const wxPoint& pos, const wxSize& size)
{
    const wxString name = wxString::FromUTF8(item.name);
    const wxString label = wxString::FromUTF8(item.label);
    switch (item.kind) {
    case DialogItem::Text:
        return new wxTextCtrl(this, wxID_ANY, "", pos, size, 0, wxDefaultValidator, name);
    case DialogItem::ReadOnlyText:
        return new wxTextCtrl(this, wxID_ANY, "", pos, size, wxTE_READONLY, wxDefaultValidator, name);
    case DialogItem::MultiLineText:
        return new wxTextCtrl(this, wxID_ANY, "", pos, size, wxTE_MULTILINE, wxDefaultValidator, name);
    case DialogItem::Button:
        return atLeastTextWidth(new wxButton(this, wxID_ANY, label, pos, size, 0, wxDefaultValidator, name), label);
    case DialogItem::CheckBox:
        return atLeastBest(new wxCheckBox(this, wxID_ANY, label, pos, size, 0, wxDefaultValidator, name), true);
    case DialogItem::Choice:
        return atLeastBest(new wxChoice(this, wxID_ANY, pos, size, 0, nullptr, 0, wxDefaultValidator, name), false);
    case DialogItem::ListBox:
        return new wxListBox(this, wxID_ANY, pos, size, 0, nullptr, wxLB_SINGLE, wxDefaultValidator, name);
    case DialogItem::Message:
        return new wxStaticText(this, wxID_ANY, label, pos, size, 0, name);
    case DialogItem::Picture:
        break;
    }
    return new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, pos, size, 0, name);
}

bool ResourceDialog::Show(bool show)
{
    if (show) {
        // wxDialog::ShowModal shows the window through this very function.
        if (m_inShowModal)
            return wxDialog::Show(true);
        m_inShowModal = true;
        const int result = ShowModal();
        m_inShowModal = false;
        return result == wxID_OK;
    }
    if (IsModal())
        EndModal(m_cancelled ? wxID_CANCEL : wxID_OK);  // hides the dialog through Show(false)
    else
        wxDialog::Show(false);
    return true;
}

wxWindow* ResourceDialog::findItem(const char* name) const
{
    return FindWindowByName(wxString::FromUTF8(name), const_cast<ResourceDialog*>(this));
}

wxWindow* ResourceDialog::findLabel(const char* itemName) const
{
    return FindWindowByName(labelName(itemName), const_cast<ResourceDialog*>(this));
}

void ResourceDialog::onItemEvent(wxCommandEvent& event)
{
    wxWindow* item = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (item && item->GetParent() == this)
        OnCommand(*item, event);
}

void ResourceDialog::onClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        onCloseBox();
        return;
    }
    // A close that cannot be refused (the program ends): the dialog goes.
    if (IsModal())
        EndModal(wxID_CANCEL);
    event.Skip();
}
