#include "app/LayoutDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "app/LayoutPlugin.h"

namespace {

// Plug-in texts and file names as UTF-8, or as Latin-1 when they are not.
wxString displayText(const String& text)
{
    wxString s = wxString::FromUTF8(text.cstr());
    return s.empty() && !text.isEmpty() ? wxString(text.cstr(), wxConvISO8859_1) : s;
}

}  // namespace

const DialogResource& LayoutDialog::resource()
{
    static const DialogResource layout = {
        "IDD_LAYOUT", "Choose layout algorithm...", 419, 300, 350, 300, true,
        {
            {DialogItem::Button, "ID_OK", "Ok", 109, 242, 64, 23},
            {DialogItem::Button, "ID_CANCEL", "Cancel", 180, 242, 64, 23},
            {DialogItem::ListBox, "IDC_ALGORITHMS", "Algorithms", 18, 20, 300, 80, DialogItem::Beside},
            {DialogItem::Message, "message2", "Description", 18, 117, 56, 14},
        },
    };
    return layout;
}

LayoutDialog::LayoutDialog(wxWindow* parent) : ResourceDialog(parent, resource())
{
    // The description box stands beside the "Description" label.
    m_description = new wxTextCtrl(this, wxID_ANY, "", wxPoint(80, 117), wxSize(234, 101),
                                   wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "textWindow");
    // Escape stands for Cancel here.
    if (wxWindow* cancel = findItem("ID_CANCEL"))
        SetEscapeId(cancel->GetId());
    // The list starts without a selection; GTK would select its first entry
    // when the list took the focus on its own.
    if (wxWindow* ok = findItem("ID_OK"))
        ok->SetFocus();
    fillList();
}

LayoutDialog::~LayoutDialog() = default;

void LayoutDialog::fillList()
{
    auto* list = item<wxListBox>("IDC_ALGORITHMS");
    if (!list)
        return;
    m_entries = listLayouts();
    for (const String& name : m_entries)
        list->Append(displayText(name));
}

String LayoutDialog::selectedEntry() const
{
    auto* list = item<wxListBox>("IDC_ALGORITHMS");
    const int selected = list ? list->GetSelection() : wxNOT_FOUND;
    if (selected < 0 || std::size_t(selected) >= m_entries.size())
        return String();
    return m_entries[std::size_t(selected)];
}

String LayoutDialog::getSelectedPath() const
{
    return findLayout(selectedEntry());
}

void LayoutDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    const wxString name = item.GetName();
    if (name == "ID_OK")
        onOk();
    else if (name == "ID_CANCEL")
        onCancel();
    else if (name == "IDC_ALGORITHMS")
        showDescription();
}

void LayoutDialog::onOk()
{
    auto* list = item<wxListBox>("IDC_ALGORITHMS");
    if (!list || list->GetSelection() == wxNOT_FOUND)
        return;
    m_cancelled = 0;
    Show(false);
}

void LayoutDialog::onCancel()
{
    m_cancelled = 1;
    Show(false);
}

void LayoutDialog::onCloseBox()
{
    onCancel();
}

// The plug-in is loaded for its description only and unloaded before the
// handler returns; one that does not load or has no description leaves the
// box as it was.
void LayoutDialog::showDescription()
{
    std::unique_ptr<LayoutPlugin> plugin = LayoutPlugin::open(getSelectedPath());
    String text;
    if (plugin && plugin->describe(text))
        m_description->ChangeValue(displayText(text));
}
