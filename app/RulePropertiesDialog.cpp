/*
 * Shows a rule's name and application condition in two text fields and stores them back when Ok is
 * pressed. The constructor keeps the rule's values and the text shown for them; onOk maps each
 * field back through zx::textOfItem against those, refuses a condition that does not parse or
 * cannot be stored, and sets the condition before the name. m_cancelled records which button hid
 * the dialog: 0 for Ok, 1 for Cancel.
 */
#include "app/RulePropertiesDialog.h"

#include <wx/textctrl.h>

#include "foundation/expression/Expression.h"
#include "graph/DirectedGraphRule.h"
#include "views/DialogText.h"
#include "views/ReadBackChecks.h"

namespace {

const DialogResource rulePropertiesResource = {
    "IDD_RULEPROPERTIES", "Rule properties...", 642, 248, 280, 200, true,
    {
        {DialogItem::Text, "IDC_NAME", "Name", 12, 15, 250, 38},
        {DialogItem::Text, "IDC_APPCOND", "Application condition", 12, 70, 250, 38},
        {DialogItem::Button, "IDC_OK", "Ok", 70, 138, 64, 23},
        {DialogItem::Button, "IDC_CANCEL", "Cancel", 143, 138, 64, 23},
    },
};

}  // namespace

RulePropertiesDialog::RulePropertiesDialog(wxWindow* parent, DirectedGraphRule* rule)
    : ResourceDialog(parent, rulePropertiesResource),
      m_name(item<wxTextCtrl>("IDC_NAME")),
      m_condition(item<wxTextCtrl>("IDC_APPCOND")),
      m_rule(rule),
      m_ruleName(rule->getName()),
      m_ruleCondition(rule->getCondition()),
      m_shownName(zx::toWx(m_ruleName)),
      m_shownCondition(zx::toWx(m_ruleCondition))
{
    // ChangeValue fills the fields without generating text-change events.
    m_name->ChangeValue(m_shownName);
    m_condition->ChangeValue(m_shownCondition);
}

void RulePropertiesDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    const wxString name = item.GetName();
    // Buttons are told apart by their resource item names.
    if (name == "IDC_OK")
        onOk();
    else if (name == "IDC_CANCEL")
        onCancel();
}

String RulePropertiesDialog::whyConditionRefused(const String& condition)
{
    // An empty condition is accepted without parsing.
    if (condition.isEmpty())
        return String();
    try {
        // Built only to see whether parsing throws; the expression itself is discarded.
        Expression probe(condition);
    } catch (exprException&) {
        return String("The application condition '") + condition
            + "' is not an expression:\nit must be one expression of the expression language, and the libraries "
              "it calls must load.";
    }
    return zx::whyExpressionCannotBeStored(condition);
}

void RulePropertiesDialog::onOk()
{
    const String name = zx::textOfItem(m_name->GetValue(), m_ruleName, m_shownName);
    const String condition = zx::textOfItem(m_condition->GetValue(), m_ruleCondition, m_shownCondition);
    // On refusal the dialog stays open and nothing is stored.
    if (!zx::acceptUnlessRefused(this, whyConditionRefused(condition)))
        return;
    // The condition first: when it is refused after all, nothing was stored.
    if (!m_rule->setCondition(condition)) {
        // setCondition failed, so the name is not stored either and the dialog stays open.
        zx::acceptUnlessRefused(this, String("The application condition could not be set."));
        return;
    }
    m_rule->setName(name);
    m_cancelled = 0;
    // Hidden only after both values were stored.
    Show(false);
}

void RulePropertiesDialog::onCancel()
{
    m_cancelled = 1;
    Show(false);
}
