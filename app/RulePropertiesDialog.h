#pragma once

#include <wx/string.h>

#include "foundation/String.h"
#include "views/ResourceDialog.h"

class DirectedGraphRule;
class wxTextCtrl;

// "Rule properties..." (resource IDD_RULEPROPERTIES): the name (IDC_NAME)
// and the application condition (IDC_APPCOND) of the rule of a rule editor.
// The dialog edits the rule itself, and only on Ok: the condition is checked
// first, and only when it is accepted do the name and the condition reach the
// rule. A condition that is refused is shown with the reason in a message box
// and the dialog stays open; Cancel changes nothing. The name is stored as
// typed.
//
// The rule editor makes one on the stack and calls Show(true), which returns
// true after an accepted Ok. GUI thread only.
class RulePropertiesDialog : public ResourceDialog {
public:
    // rule: not owned, must outlive the dialog.
    RulePropertiesDialog(wxWindow* parent, DirectedGraphRule* rule);

    // IDC_OK and IDC_CANCEL; other items are ignored.
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;
    void onOk();
    void onCancel();

    // Why the text cannot be a rule's application condition, or "" when it
    // can: an empty text (always applicable) or one expression of the
    // expression language whose libraries load, which a rule file can hold.
    static String whyConditionRefused(const String& condition);

private:
    wxTextCtrl* m_name;
    wxTextCtrl* m_condition;
    DirectedGraphRule* m_rule;
    String m_ruleName;  // as the rule had them, and as the items first showed them
    String m_ruleCondition;
    wxString m_shownName;
    wxString m_shownCondition;
};
