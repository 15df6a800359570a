#pragma once

#include <vector>

#include <wx/dialog.h>

class wxCommandEvent;

// The dialogs of the program are built from resources: a table that gives the
// dialog's title, place and size and, for every item, its kind, its name
// ("IDC_..."), its label, its place and its size in pixels. Items are found by
// their names, and a dialog's command handler is told which item fired.
//
// Every resource dialog follows the same conventions:
//  - Show(true) runs the dialog modally and returns true only when the dialog
//    ended accepted (its Ok button); Show(false) hides it, ending a modal run.
//  - The close box does nothing: only the dialog's own buttons close it. A
//    dialog may choose to treat the close box as its Cancel (onCloseBox).
//  - Labels, buttons and items use an 11-point sans-serif font (an item may
//    ask for it bold and underlined).
//  - Items keep the places the resource gives. A button, a check box, a
//    choice or a label above its item that GTK cannot draw whole in the size
//    given grows to the right or downwards as far as it needs; other items
//    keep their size. The dialog grows with its items, so that all of every
//    item is shown.
// All of it runs on the GUI thread.

struct DialogItem {
    enum Kind {
        Text,          // one-line text field
        ReadOnlyText,  // one-line text field the user cannot change
        MultiLineText, // text area
        Button,        // push button; the label is its text
        CheckBox,      // check box; the label is its text
        Choice,        // drop-down choice; entries are added by the dialog
        ListBox,       // single-selection list; lines are added by the dialog
        Message,       // static text; the label is the text
        Picture,       // static picture; the dialog sets the bitmap
    };
    enum LabelPlace {
        DialogDefault,  // above the item in dialogs with labels above, else beside
        Above,
        Beside,
        None,
    };
    enum Font {
        PlainFont,           // the dialog's 11-point sans-serif font
        BoldUnderlinedFont,  // the same, bold and underlined
    };

    Kind kind;
    const char* name;   // the item's name, e.g. "IDC_OK"
    const char* label;  // "" for none
    int x, y, width, height;
    LabelPlace labelPlace = DialogDefault;
    Font font = PlainFont;
};

struct DialogResource {
    const char* name;  // e.g. "IDD_VARIABLE"
    const char* title;
    int x, y, width, height;  // the dialog's place and client size
    bool labelsAbove;         // item labels above their items (else beside)
    std::vector<DialogItem> items;
};

class ResourceDialog : public wxDialog {
public:
    // Builds the dialog and its items from the resource (every construction
    // builds them anew). The dialog is not shown.
    ResourceDialog(wxWindow* parent, const DialogResource& resource);
    ~ResourceDialog() override;
    ResourceDialog(const ResourceDialog&) = delete;
    ResourceDialog& operator=(const ResourceDialog&) = delete;

    // show: runs the dialog modally; true when it ended accepted (a test hook
    // that answers the dialog decides the same by the id it returns).
    // !show: hides the dialog, ending a modal run as accepted when
    // m_cancelled is 0, as cancelled otherwise; returns true.
    bool Show(bool show = true) override;

    // The item of that name, null when the dialog has none.
    wxWindow* findItem(const char* name) const;
    template <class T>
    T* item(const char* name) const
    {
        return dynamic_cast<T*>(findItem(name));
    }

    // The label item made for the named item, null when it has none.
    wxWindow* findLabel(const char* itemName) const;

    // The resource the dialog was built from.
    const char* resourceName() const { return m_resourceName; }

    // Called with the item that fired: a button click, a check box, choice or
    // list box change or a list box double click. `item.GetName()` tells
    // which; items the dialog does not know are ignored.
    virtual void OnCommand(wxWindow& item, wxCommandEvent& event) = 0;

protected:
    // The close box (a close request that may be refused). The default
    // refuses it: the dialog stays open.
    virtual void onCloseBox() {}

    // 0 once the dialog was accepted, 1 otherwise; Show(false) ends a modal
    // run with it.
    int m_cancelled = 1;

private:
    wxSize fittingSize(wxSize resourceSize) const;
    void buildItem(const DialogItem& item, bool labelsAbove);
    wxWindow* makeItem(const DialogItem& item, const wxPoint& pos, const wxSize& size);
    void onItemEvent(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    const char* m_resourceName;
    bool m_inShowModal = false;
};
