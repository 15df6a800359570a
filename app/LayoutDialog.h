#pragma once

#include <vector>

#include "foundation/String.h"
#include "views/ResourceDialog.h"

class wxTextCtrl;

// "Choose layout algorithm...": the modal dialog in which the user picks a
// layout plug-in (LayoutPlugin.h). It lists the plug-ins of the directory
// named by ZentabrixLayout (read afresh for every dialog), shows the
// description of the selected one (loading the plug-in for it and unloading
// it again), and hands the chosen plug-in's path to its caller:
//
//   LayoutDialog dialog(frame);
//   if (dialog.Show(true))
//       plugin = LayoutPlugin::open(dialog.getSelectedPath());
//
// Show(true) returns true after Ok (with an entry selected; Ok without one
// does nothing) and false after Cancel. Unlike the other dialogs, closing it
// otherwise (its close box, the Escape key) counts as Cancel.
// GUI thread only.
class LayoutDialog : public ResourceDialog {
public:
    // The dialog resource "IDD_LAYOUT".
    static const DialogResource& resource();

    // Builds the dialog with its description box and fills the list.
    explicit LayoutDialog(wxWindow* parent);
    ~LayoutDialog() override;

    // The path of the selected entry's plug-in along ZentabrixLayout
    // (findLayout); empty when nothing is selected or nothing is found.
    String getSelectedPath() const;

    // "ID_OK", "ID_CANCEL" and "IDC_ALGORITHMS" (a new selection).
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;

protected:
    void onCloseBox() override;

private:
    void fillList();
    void onOk();
    void onCancel();
    void showDescription();
    String selectedEntry() const;

    wxTextCtrl* m_description;
    std::vector<String> m_entries;  // the names listed, in list order
};
