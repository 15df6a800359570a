#pragma once

#include "language/ModuleManager.h"
#include "views/ResourceDialog.h"

class dorvaCompiler;
class dorvaTransformationUnit;
class wxListBox;

// "Choose transformation unit..." (resource IDD_TUNITS): the interpreter
// window asks with it which unit to run. IDC_TUNITS lists every exported unit
// of every module the module manager holds, as module name + "." + unit name
// (the names the module and the unit declare), in the manager's order and,
// within a module, in the order the module declares its units. Load
// (IDC_LOAD) compiles the module file the user chooses, wherever it lies: the
// modules it uses are looked for in its folder first, then along the module
// search path (dorvaModules); it takes the place of a module of the same
// name loaded before (dorvaModuleManager::compileModule). A
// chosen file that is no regular file (a FIFO, a device) is refused at once,
// with "Module '<path>' is not a regular file!!!" on the console.
//
// The window makes one on the stack with itself as parent, calls Show(true)
// and, when that returned true (Ok on a listed unit), runs
// getSelectedUnit(). Modules that Load compiled stay with the manager.
// GUI thread only.
class TransformationUnitDialog : public ResourceDialog {
public:
    // Builds the dialog and lists the units of modules (not owned; the
    // program's own manager unless a test gives another).
    explicit TransformationUnitDialog(wxWindow* parent, dorvaModuleManager* modules = &theModuleManager);

    // Show(true) runs the dialog modally: true after an accepted Ok, false
    // after Cancel.

    // Appends one entry per exported unit of module, the unit as the entry's
    // client data.
    void addModule(dorvaCompiler* module);

    // The unit chosen by an accepted Ok (owned by its module); null before,
    // and after Cancel.
    dorvaTransformationUnit* getSelectedUnit() const { return m_unit; }

    // IDC_OK, IDC_CANCEL and IDC_LOAD; other items are ignored.
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;

private:
    void fillList();
    void onOk();
    void onCancel();
    void onLoad();

    dorvaModuleManager* m_modules;
    wxListBox* m_units;
    dorvaTransformationUnit* m_unit = nullptr;
};
