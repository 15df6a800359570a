/*
 * Lists the exported transformation units of every module in the module manager as "module.unit"
 * lines, each carrying its unit as client data. Ok takes the selected unit and clears m_cancelled,
 * Cancel drops the unit and sets it, and Load compiles a chosen file and rebuilds the list. The
 * dialog only hides itself, so its owner can read the outcome afterwards.
 */
#include "app/TransformationUnitDialog.h"

#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include "language/Compiler.h"
#include "language/Statement.h"
#include "views/DialogText.h"

namespace {

// OnCommand dispatches on these item names, so renaming one here means renaming it there too.
const DialogResource unitsResource = {
    "IDD_TUNITS", "Choose transformation unit...", 471, 411, 320, 200, true,
    {
        {DialogItem::ListBox, "IDC_TUNITS", "Transformation units...", 15, 13, 286, 119},
        {DialogItem::Button, "IDC_OK", "Ok", 15, 144, 64, 23},
        {DialogItem::Button, "IDC_CANCEL", "Cancel", 86, 144, 64, 23},
        {DialogItem::Button, "IDC_LOAD", "Load", 238, 144, 64, 23},
    },
};

}  // namespace

TransformationUnitDialog::TransformationUnitDialog(wxWindow* parent, dorvaModuleManager* modules)
    : ResourceDialog(parent, unitsResource), m_modules(modules), m_units(item<wxListBox>("IDC_TUNITS"))
{
    fillList();
}

void TransformationUnitDialog::fillList()
{
    // Clearing first keeps a refill after Load from listing units twice.
    m_units->Clear();
    for (auto* n = m_modules->getModules()->headNode(); n; n = n->next)
        addModule(*n->item);
}

void TransformationUnitDialog::addModule(dorvaCompiler* module)
{
    for (dorvaTransformationUnit* unit : module->getExportsInOrder())
        m_units->Append(zx::toWx(module->getName() + "." + unit->getName()), unit);
}

void TransformationUnitDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    const wxString name = item.GetName();
    if (name == "IDC_OK")
        onOk();
    else if (name == "IDC_CANCEL")
        onCancel();
    else if (name == "IDC_LOAD")
        onLoad();
}

void TransformationUnitDialog::onOk()
{
    const int line = m_units->GetSelection();
    if (line == wxNOT_FOUND) {
        wxMessageBox("Nothing selected!!!", "Warning", wxOK | wxCENTRE, this);
        return;
    }
    // The pointer is the client data that addModule attached to this line.
    m_unit = static_cast<dorvaTransformationUnit*>(m_units->GetClientData(static_cast<unsigned>(line)));
    if (!m_unit) {
        wxMessageBox("Got a null pointer for the selected transformation unit!!!", "Alert", wxOK | wxCENTRE, this);
        return;
    }
    m_cancelled = 0;
    // Hidden, not destroyed, so m_unit stays readable by the owner.
    Show(false);
}

void TransformationUnitDialog::onCancel()
{
    m_unit = nullptr;
    m_cancelled = 1;
    Show(false);
}

// The chosen file itself is compiled (its folder first for the modules it
// uses), in place of a module of its name loaded before; the console says why
// when it does not compile.
void TransformationUnitDialog::onLoad()
{
    const wxString path = wxLoadFileSelector("DORVA module (*.mod)", "mod", wxEmptyString, this);
    if (path.empty())
        return;
    // On failure the list keeps the units it showed before.
    if (!m_modules->compileModule(zx::fromWx(path))) {
        wxMessageBox("The selected module contains errors!\nSee console output for more information!", "Alert",
                     wxOK | wxCENTRE, this);
        return;
    }
    fillList();
}
