#include "app/TransformationUnitDialog.h"

#include <sys/stat.h>

#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include "foundation/MessageStream.h"
#include "foundation/RegularFile.h"
#include "language/Compiler.h"
#include "language/Library.h"
#include "language/Statement.h"
#include "views/DialogText.h"

namespace {

const DialogResource unitsResource = {
    "IDD_TUNITS", "Choose transformation unit...", 471, 411, 320, 200, true,
    {
        {DialogItem::ListBox, "IDC_TUNITS", "Transformation units...", 15, 13, 286, 119},
        {DialogItem::Button, "IDC_OK", "Ok", 15, 144, 64, 23},
        {DialogItem::Button, "IDC_CANCEL", "Cancel", 86, 144, 64, 23},
        {DialogItem::Button, "IDC_LOAD", "Load", 238, 144, 64, 23},
    },
};

// The module's extension, which the chosen file's name loses.
constexpr int extensionLength = 4;  // ".mod"

}  // namespace

TransformationUnitDialog::TransformationUnitDialog(wxWindow* parent, dorvaModuleManager* modules)
    : ResourceDialog(parent, unitsResource), m_modules(modules), m_units(item<wxListBox>("IDC_TUNITS"))
{
    fillList();
}

void TransformationUnitDialog::fillList()
{
    m_units->Clear();
    for (auto* n = m_modules->getModules()->headNode(); n; n = n->next)
        addModule(*n->item);
}

void TransformationUnitDialog::addModule(dorvaCompiler* module)
{
    const List<dorvaTransformationUnit*> units = module->getExports();
    for (auto* n = units.headNode(); n; n = n->next) {
        dorvaTransformationUnit* unit = *n->item;
        m_units->Append(zx::toWx(module->getName() + "." + unit->getName()), unit);
    }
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
    m_unit = static_cast<dorvaTransformationUnit*>(m_units->GetClientData(static_cast<unsigned>(line)));
    if (!m_unit) {
        wxMessageBox("Got a null pointer for the selected transformation unit!!!", "Alert", wxOK | wxCENTRE, this);
        return;
    }
    m_cancelled = 0;
    Show(false);
}

void TransformationUnitDialog::onCancel()
{
    m_unit = nullptr;
    m_cancelled = 1;
    Show(false);
}

namespace {

// False, saying so on the console, for a file that exists and is no regular
// file: a FIFO or a device is not read, so the user hears why at once.
bool isRegularFile(const wxString& path)
{
    struct stat info;
    if (::stat(path.fn_str(), &info) != 0 || !zx::refusalOf(info.st_mode))
        return true;
    *consoleStream << "Module '" << zx::fromWx(path) << "' is not a regular file!!!" << '\n';
    return false;
}

}  // namespace

void TransformationUnitDialog::onLoad()
{
    const wxString path = wxLoadFileSelector("DORVA module (*.mod)", "mod", wxEmptyString, this);
    if (path.empty())
        return;
    const String file = dorvaBaseName(zx::fromWx(path));
    const String name = file.substring(0, file.length() - extensionLength - 1);
    if (!isRegularFile(path) || !m_modules->findModule(name)) {
        wxMessageBox("The selected module contains errors!\nSee console output for more information!", "Alert",
                     wxOK | wxCENTRE, this);
        return;
    }
    fillList();
}
