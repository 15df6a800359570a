#pragma once

#include <atomic>

#include <wx/bitmap.h>

#include "views/ResourceDialog.h"

class wxCheckBox;
class wxStaticBitmap;
class wxTextCtrl;

// The two dialogs that control how a running transformation unit is shown:
// the run settings of an interpreter window, and the step dialog that holds
// the run between two shown steps while the user single-steps. Both close
// only through their buttons. GUI thread only.

// "CPU Properties..." (resource IDD_CPU): the snooze time (IDC_SNOOZE, in
// milliseconds) or single-stepping (IDC_MESSAGEBOX, snooze -1), and the
// switches "show morphism" (IDC_MORPHISM), "show intermediate step(s)"
// (IDC_INTERMEDIATE) and "trace source code" (IDC_DEBUG).
//
// The interpreter window makes one on the stack with its settings, calls
// Show(true) and, when that returned true (Ok), copies the four results into
// its settings.
class CpuPropertiesDialog : public ResourceDialog {
public:
    // The items show the settings given: snooze -1 checks IDC_MESSAGEBOX and
    // disables IDC_SNOOZE (which keeps "0"); any other snooze is shown in
    // IDC_SNOOZE. A switch is checked when its value is not 0.
    CpuPropertiesDialog(wxWindow* parent, int snooze, int showMorphism, int showIntermediate, int trace);

    // Show(true) runs the dialog modally: true after Ok, false after Cancel.

    // The results of Ok: the snooze (-1 while IDC_MESSAGEBOX is checked, else
    // IDC_SNOOZE read as a decimal integer, 0 without digits) and the three
    // switches as 1 or 0. Until Ok they are the values given.
    int getSnooze() const { return m_snooze; }
    int getShowMorphism() const { return m_showMorphism; }
    int getShowIntermediate() const { return m_showIntermediate; }
    int getTrace() const { return m_trace; }

    // IDC_OK, IDC_CANCEL and IDC_MESSAGEBOX (which enables IDC_SNOOZE exactly
    // while it is unchecked); other items are ignored.
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;
    void onOk();
    void onCancel();

private:
    wxTextCtrl* m_snoozeItem;
    wxCheckBox* m_messageBox;
    int m_snooze;
    int m_showMorphism;
    int m_showIntermediate;
    int m_trace;
};

// "DORVA CPU..." (resource IDD_CPUDBG): a picture and the buttons
// "Next step..." (ID_STEP), "Stop..." (ID_STOP) and "Go..." (ID_GO).
//
// The constructor runs the dialog modally and returns once a button has
// closed it; the object then only tells which button that was. Next step
// leaves the snooze setting at -1, so the next pause opens a new step dialog;
// Go and Stop set it to 0, so the run goes on without pauses (and later runs
// of the window too, until single-stepping is chosen again). Stop also asks
// the caller to abort the run, which the dialog cannot do itself.
//
// The interpreter's worker does not run it: the worker hands the pause over
// to the GUI thread, which makes the dialog (on the stack, with the window as
// parent and the address of the window's snooze setting), and waits for
// getChoice(). The snooze setting is atomic because the worker reads it.
class CpuDebugDialog : public ResourceDialog {
public:
    enum Choice : int {
        nextStep,  // ID_STEP
        stop,      // ID_STOP
        go,        // ID_GO
    };

    // Shows the dialog modally; returns when a button has closed it (or the
    // program ended it, which counts as stop). snooze: not owned; must live
    // as long as the dialog.
    CpuDebugDialog(wxWindow* parent, std::atomic<int>* snooze);

    // The button that closed the dialog.
    Choice getChoice() const { return m_choice; }

    // The picture "bitmap3" (211 x 212); an invalid bitmap when the program
    // has no such picture, and then the picture item stays empty.
    const wxBitmap& getBitmap() const { return m_bitmap; }

    // ID_STEP, ID_STOP and ID_GO; other items are ignored.
    void OnCommand(wxWindow& item, wxCommandEvent& event) override;

private:
    void close(Choice choice);

    std::atomic<int>* m_snooze;
    wxBitmap m_bitmap;
    wxStaticBitmap* m_picture;
    Choice m_choice = stop;
};
