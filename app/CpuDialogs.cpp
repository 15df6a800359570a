/*
 * Builds the two run-control dialogs from fixed resource tables and acts on their items by
 * resource name, since OnCommand compares the item's window name rather than an id.
 * CpuPropertiesDialog copies the settings it is given into its items, reads them back into its
 * fields only on Ok, and only marks itself cancelled on Cancel. CpuDebugDialog shows a picture and
 * three buttons. Any of those buttons records the choice, sets the shared snooze setting to 0
 * unless the choice was Next step, and hides the dialog. Each button handler hides its dialog with
 * Show(false).
 */
#include "app/CpuDialogs.h"

#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "resources/Resources.h"
#include "views/DialogText.h"

namespace {

// Items are looked up by the names in this table through item<T>(name), so a name changed here
// must also change in the lookups and comparisons below.
const DialogResource cpuResource = {
    "IDD_CPU", "CPU Properties...", 553, 465, 320, 220, true,
    {
        {DialogItem::Text, "IDC_SNOOZE", "Snooze time", 31, 18, 126, 38},
        {DialogItem::CheckBox, "IDC_MESSAGEBOX", "Popup message box...", 172, 38, 127, 14},
        {DialogItem::CheckBox, "IDC_MORPHISM", "Show morphism...", 42, 72, 107, 14},
        {DialogItem::CheckBox, "IDC_INTERMEDIATE", "Show intermediate step(s)...", 42, 96, 157, 14},
        {DialogItem::Button, "IDC_OK", "Ok", 85, 159, 64, 23},
        {DialogItem::Button, "IDC_CANCEL", "Cancel", 159, 159, 64, 23},
        {DialogItem::CheckBox, "IDC_DEBUG", "Trace source code...", 42, 120, 121, 14},
    },
};

// The picture left of the buttons: 211 x 212 pixels.
constexpr int pictureX = 2, pictureY = 2, pictureWidth = 211, pictureHeight = 212;

// The picture item uses the same constants that the constructor applies again after setting the
// bitmap, so both places stay in step.
const DialogResource cpuStepResource = {
    "IDD_CPUDBG", "DORVA CPU...", 232, 488, 320, 240, true,
    {
        {DialogItem::Picture, "IDC_PICTURE", "", pictureX, pictureY, pictureWidth, pictureHeight},
        {DialogItem::Button, "ID_STEP", "Next step...", 221, 63, 85, 23, DialogItem::DialogDefault,
         DialogItem::BoldUnderlinedFont},
        {DialogItem::Button, "ID_STOP", "Stop...", 244, 96, 62, 23, DialogItem::DialogDefault,
         DialogItem::BoldUnderlinedFont},
        {DialogItem::Button, "ID_GO", "Go...", 259, 130, 46, 23, DialogItem::DialogDefault,
         DialogItem::BoldUnderlinedFont},
    },
};

// The snooze setting that single-steps.
constexpr int singleStep = -1;

}  // namespace

// ---- CPU properties -------------------------------------------------------------

CpuPropertiesDialog::CpuPropertiesDialog(wxWindow* parent, int snooze, int showMorphism, int showIntermediate,
                                         int trace)
    : ResourceDialog(parent, cpuResource),
      m_snoozeItem(item<wxTextCtrl>("IDC_SNOOZE")),
      m_messageBox(item<wxCheckBox>("IDC_MESSAGEBOX")),
      m_snooze(snooze),
      m_showMorphism(showMorphism),
      m_showIntermediate(showIntermediate),
      m_trace(trace)
{
    // "0" is written first so that a disabled snooze item still shows 0 while single-stepping;
    // every other snooze value replaces it right away.
    m_snoozeItem->ChangeValue("0");
    if (snooze == singleStep) {
        m_snoozeItem->Disable();
        m_messageBox->SetValue(true);
    } else {
        m_snoozeItem->ChangeValue(wxString::Format("%d", snooze));
    }
    // Any value other than 0 checks the box; for example, 2 shows as checked and comes back from
    // Ok as 1.
    item<wxCheckBox>("IDC_MORPHISM")->SetValue(showMorphism != 0);
    item<wxCheckBox>("IDC_INTERMEDIATE")->SetValue(showIntermediate != 0);
    item<wxCheckBox>("IDC_DEBUG")->SetValue(trace != 0);
}

void CpuPropertiesDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    // Items are told apart by their resource names, so an item that is not named here does
    // nothing.
    const wxString name = item.GetName();
    if (name == "IDC_OK")
        onOk();
    else if (name == "IDC_CANCEL")
        onCancel();
    else if (name == "IDC_MESSAGEBOX")
        m_snoozeItem->Enable(!m_messageBox->GetValue());
}

void CpuPropertiesDialog::onOk()
{
    // While the message box is checked, the text is not read at all. Otherwise, a text with no
    // digits, such as "abc", gives 0, which means no pause.
    m_snooze = m_messageBox->GetValue() ? singleStep : zx::readLeadingInt(m_snoozeItem->GetValue().utf8_str());
    m_showMorphism = item<wxCheckBox>("IDC_MORPHISM")->GetValue() ? 1 : 0;
    m_showIntermediate = item<wxCheckBox>("IDC_INTERMEDIATE")->GetValue() ? 1 : 0;
    m_trace = item<wxCheckBox>("IDC_DEBUG")->GetValue() ? 1 : 0;
    // 0 lets Show(true) report Ok, as described for the dialog.
    m_cancelled = 0;
    Show(false);
}

void CpuPropertiesDialog::onCancel()
{
    // The settings fields keep the values the dialog was given.
    m_cancelled = 1;
    Show(false);
}

// ---- the step dialog ------------------------------------------------------------

CpuDebugDialog::CpuDebugDialog(wxWindow* parent, std::atomic<int>* snooze)
    : ResourceDialog(parent, cpuStepResource),
      m_snooze(snooze),
      m_bitmap(loadResourceBitmap("bitmap3")),
      m_picture(item<wxStaticBitmap>("IDC_PICTURE"))
{
    // Without the picture the item stays empty, and the buttons still work.
    if (m_bitmap.IsOk()) {
        m_picture->SetBitmap(m_bitmap);
        // Sets the table's place and size again after the bitmap is set, whatever size the bitmap
        // gave the item.
        m_picture->SetSize(pictureX, pictureY, pictureWidth, pictureHeight);
    }
    // Runs modally, so the constructor returns only after a button has hidden the dialog.
    Show(true);
}

void CpuDebugDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    const wxString name = item.GetName();
    if (name == "ID_STEP")
        close(nextStep);
    else if (name == "ID_STOP")
        close(stop);
    else if (name == "ID_GO")
        close(go);
}

void CpuDebugDialog::close(Choice choice)
{
    m_choice = choice;
    // Next step keeps -1 so the next pause opens a new step dialog. Go and Stop store 0, and the
    // worker, which reads this setting, then runs on without pauses.
    if (choice != nextStep)
        m_snooze->store(0);
    m_cancelled = 0;
    Show(false);
}
