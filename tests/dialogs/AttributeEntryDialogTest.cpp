/*
 * Tests the modal dialog that creates a new attribute when given a null attribute, or edits the
 * value of an existing one. The enter and edit helpers fill the controls with ChangeValue and call
 * applyValue directly, which parses the text and either accepts it or refuses it. A refusal raises
 * a "Warning" message box, which wxTEST_DIALOG catches together with ExpectMessageBox. The last
 * tests instead run a real modal loop through RealModal: they type text, click buttons, and read
 * back the result of Show(true). The file kind passed in decides which naming and expression rules
 * apply.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "graph/Attribute.h"
#include "tests/dialogs/DialogLayout.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/gui/GuiTest.h"
#include "views/AttributeEntryDialog.h"
#include "views/AttributeValueText.h"

namespace {

// Looks up the value text control by its resource name.
wxTextCtrl* valueItem(AttributeEntryDialog& d)
{
    return d.item<wxTextCtrl>("IDC_VALUE");
}

// What a new entry of that type, name and value gives: the attribute or null.
std::unique_ptr<Attribute> enter(int entry, const char* name, const char* value,
                                 zx::FileKind files = zx::FileKind::Graph)
{
    // A null attribute makes this a new-entry dialog. The file kind picks the rules the name and
    // value must meet, for example Rule files refusing names that begin with 'output'.
    AttributeEntryDialog dialog(nullptr, nullptr, files);
    dialog.item<wxChoice>("IDC_TYPE")->SetSelection(entry);
    dialog.item<wxTextCtrl>("IDC_NAME")->ChangeValue(wxString::FromUTF8(name));
    valueItem(dialog)->ChangeValue(wxString::FromUTF8(value));
    // When applyValue refuses the text, it must also leave no attribute behind, so a refused entry
    // creates nothing.
    if (!dialog.applyValue()) {
        EXPECT_EQ(dialog.getAttribute(), nullptr);
        return nullptr;
    }
    // The test takes ownership of the new attribute through unique_ptr.
    return std::unique_ptr<Attribute>(dialog.getAttribute());
}

// Edits `a` with the value typed; whether it was accepted.
bool edit(Attribute* a, const char* value, zx::FileKind files = zx::FileKind::Graph)
{
    // The dialog edits `a` in place rather than building a new attribute.
    AttributeEntryDialog dialog(nullptr, a, files);
    valueItem(dialog)->ChangeValue(wxString::FromUTF8(value));
    const bool accepted = dialog.applyValue() != 0;
    // Whether the edit is accepted or refused, the dialog still refers to the same attribute.
    EXPECT_EQ(dialog.getAttribute(), a);
    return accepted;
}

std::string shown(const Attribute* a)
{
    // Passing true renders an attached expression in brackets instead of the value, so expressions
    // can be compared as text.
    return zx::attributeLine(a, true).cstr();
}

TEST(AttributeEntryDialog, ItemsAsTheResourceGivesThem)
{
    AttributeEntryDialog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Enter/Edit attribute...");
    expectResourceSize(dialog, 455, 130);
    auto* type = dialog.item<wxChoice>("IDC_TYPE");
    ASSERT_NE(type, nullptr);
    // The choice holds five entries in a fixed order, and each entry's index is its entry
    // constant.
    ASSERT_EQ(type->GetCount(), 5u);
    const char* entries[] = {"integer", "real", "string", "vector", "boolean"};
    for (unsigned i = 0; i < 5; i++)
        EXPECT_EQ(type->GetString(i), entries[i]);
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog.findLabel("IDC_TYPE"))->GetLabel(), "Variable  type");
    EXPECT_EQ(dialog.findLabel("IDC_TYPE")->GetPosition(), wxPoint(13, 13));
    EXPECT_EQ(dialog.findLabel("IDC_NAME")->GetPosition(), wxPoint(130, 13));
    EXPECT_EQ(dialog.findLabel("IDC_VALUE")->GetPosition(), wxPoint(245, 13));
    EXPECT_EQ(dialog.item<wxButton>("IDC_OK")->GetPosition(), wxPoint(150, 76));
    EXPECT_EQ(dialog.item<wxButton>("IDC_CANCEL")->GetPosition(), wxPoint(224, 76));

    // A new entry: "string", empty name and value, all enabled.
    EXPECT_EQ(type->GetSelection(), AttributeEntryDialog::stringEntry);
    EXPECT_TRUE(type->IsEnabled());
    EXPECT_TRUE(dialog.item<wxTextCtrl>("IDC_NAME")->IsEnabled());
    EXPECT_EQ(valueItem(dialog)->GetValue(), "");
    // entryOfType and typeOfEntry undo each other for all five entries.
    for (int entry = 0; entry < 5; entry++)
        EXPECT_EQ(AttributeEntryDialog::entryOfType(AttributeEntryDialog::typeOfEntry(entry)), entry);
    EXPECT_EQ(AttributeEntryDialog::typeOfEntry(AttributeEntryDialog::booleanEntry), Attribute::BooleanType);
}

TEST(AttributeEntryDialog, NewEntriesOfEveryForm)
{
    using E = AttributeEntryDialog;
    // Each case gives an entry type, the typed value and the expected rendered line.
    struct Case {
        int entry;
        const char* value;
        const char* line;  // with the expression shown; null: refused
    };
    // Integers accept blanks around the number, as in " -7 ". Booleans accept only "true", "false"
    // or a bracketed expression, so "True", " true" and an empty value are refused. A vector may
    // omit its opening parenthesis, as in "1 2 3)". For a real, "[]" and "[" give a plain zero.
    const Case cases[] = {
        {E::integerEntry, "42", "integer a = 42"},
        {E::integerEntry, " -7 ", "integer a = -7"},
        {E::integerEntry, "[n+1]", "integer a = [n+1]"},
        {E::realEntry, "3.75", "real a = 3.750000"},
        {E::realEntry, "[x*2]", "real a = [x*2]"},
        {E::realEntry, "[]", "real a = 0.000000"},
        {E::realEntry, "[", "real a = 0.000000"},
        {E::stringEntry, "red box", "string a = red box"},
        {E::stringEntry, "", "string a = "},
        {E::stringEntry, "a[b]", "string a = [[b]"},
        {E::stringEntry, "'quoted'", "string a = 'quoted'"},
        {E::vectorEntry, "(1 2 3)", "vector a = (1.000000 2.000000 3.000000)"},
        {E::vectorEntry, "1 2 3)", "vector a = (1.000000 2.000000 3.000000)"},
        {E::booleanEntry, "true", "boolean a = true"},
        {E::booleanEntry, "false", "boolean a = false"},
        {E::booleanEntry, "[n>1]", "boolean a = [n>1]"},
        {E::booleanEntry, "True", nullptr},
        {E::booleanEntry, " true", nullptr},
        {E::booleanEntry, "", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Attribute> a = enter(c.entry, "a", c.value);
        if (!c.line) {
            EXPECT_EQ(a, nullptr) << c.value;
            continue;
        }
        ASSERT_NE(a, nullptr) << c.value;
        EXPECT_EQ(shown(a.get()), c.line) << c.value;
        EXPECT_EQ(a->getType(), AttributeEntryDialog::typeOfEntry(c.entry));
    }
    // An expression's attribute holds the type's zero.
    std::unique_ptr<Attribute> real = enter(E::realEntry, "r", "[x*2]");
    EXPECT_STREQ(real->getExpression().cstr(), "x*2");
    EXPECT_EQ(static_cast<RealAttribute*>(real.get())->value(), 0.0);
    // Empty brackets attach no expression.
    EXPECT_FALSE(enter(E::realEntry, "r", "[]")->hasExpression());
}

// An integer or real value is taken only when the whole text is a number of
// that kind (blanks around it allowed), in any locale; anything else is
// refused with a "Warning" naming the kind, and nothing is created or changed.
TEST(AttributeEntryDialog, NumbersThatAreNotWhollyOfTheirKindAreRefusedWithAWarning)
{
    using E = AttributeEntryDialog;
    // Each string is the end of a warning. The full text is "The value '<typed>' " followed by one
    // of these, built in check.
    const std::string notInteger = "is not an integer:\nan integer is written as decimal digits with an optional sign.";
    const std::string integerRange =
        "is out of the range of an integer:\nan integer lies between -2147483648 and 2147483647.";
    const std::string notReal = "is not a real number:\na real number is written as decimal digits with an optional "
                                "sign, decimal point and exponent, as in -1.5e3.";
    const std::string realRange = "is out of the range of a real number.";
    struct Case {
        int entry;
        const char* value;
        const char* line;            // the attribute made, or null when refused
        const std::string* refusal;  // the message's end when refused
    };
    // An integer is refused when anything besides the sign and digits remains, as in "1.5", "1e3"
    // or "0x10". Values past 2147483647 are refused as out of range. The same twenty digits are
    // accepted as a real. "0e999" is zero and is accepted, while "1e999", "-1e999" and "1e-400"
    // are refused as out of range, and "inf" and "nan" are refused as not real numbers.
    const Case cases[] = {
        {E::integerEntry, "12", "integer a = 12", nullptr},
        {E::integerEntry, " 12 ", "integer a = 12", nullptr},
        {E::integerEntry, "+5", "integer a = 5", nullptr},
        {E::integerEntry, "-2147483648", "integer a = -2147483648", nullptr},
        {E::integerEntry, "12abc", nullptr, &notInteger},
        {E::integerEntry, "4x0", nullptr, &notInteger},
        {E::integerEntry, "abc", nullptr, &notInteger},
        {E::integerEntry, "", nullptr, &notInteger},
        {E::integerEntry, "  ", nullptr, &notInteger},
        {E::integerEntry, "1 2", nullptr, &notInteger},
        {E::integerEntry, "1.5", nullptr, &notInteger},
        {E::integerEntry, "1e3", nullptr, &notInteger},
        {E::integerEntry, "0x10", nullptr, &notInteger},
        {E::integerEntry, "- 3", nullptr, &notInteger},
        {E::integerEntry, "2147483648", nullptr, &integerRange},
        {E::integerEntry, "99999999999999999999", nullptr, &integerRange},
        {E::realEntry, "3.75", "real a = 3.750000", nullptr},
        {E::realEntry, " -2.5 ", "real a = -2.500000", nullptr},
        {E::realEntry, "1e3", "real a = 1000.000000", nullptr},
        {E::realEntry, "-2.5E-1", "real a = -0.250000", nullptr},
        {E::realEntry, ".5", "real a = 0.500000", nullptr},
        {E::realEntry, "2.", "real a = 2.000000", nullptr},
        {E::realEntry, "0e999", "real a = 0.000000", nullptr},
        {E::realEntry, "99999999999999999999", "real a = 100000000000000000000.000000", nullptr},
        {E::realEntry, "4x0", nullptr, &notReal},
        {E::realEntry, "12abc", nullptr, &notReal},
        {E::realEntry, "abc", nullptr, &notReal},
        {E::realEntry, "", nullptr, &notReal},
        {E::realEntry, "1,5", nullptr, &notReal},
        {E::realEntry, "1e", nullptr, &notReal},
        {E::realEntry, "0x10", nullptr, &notReal},
        {E::realEntry, "inf", nullptr, &notReal},
        {E::realEntry, "nan", nullptr, &notReal},
        {E::realEntry, "1e999", nullptr, &realRange},
        {E::realEntry, "-1e999", nullptr, &realRange},
        {E::realEntry, "1e-400", nullptr, &realRange},
    };
    // An accepted case only checks the rendered line. A refused case checks that a new entry
    // creates nothing and that editing an existing attribute of that kind leaves its rendering
    // unchanged, each with the same warning.
    auto check = [&](const Case& c) {
        if (c.line) {
            std::unique_ptr<Attribute> a = enter(c.entry, "a", c.value);
            ASSERT_NE(a, nullptr) << c.value;
            EXPECT_EQ(shown(a.get()), c.line) << c.value;
            return;
        }
        const wxString message = wxString::FromUTF8("The value '" + std::string(c.value) + "' " + *c.refusal);
        std::unique_ptr<Attribute> a;
        wxTEST_DIALOG(a = enter(c.entry, "a", c.value), zxtest::ExpectMessageBox(message, "Warning"));
        EXPECT_EQ(a, nullptr) << c.value;
        // Editing: the attribute keeps its value.
        IntegerAttribute n("n", 7);
        RealAttribute r("r", 2.5);
        // Chooses the integer or the real attribute to match the case's entry type, so the same
        // text goes through that kind's check.
        Attribute* edited = c.entry == E::integerEntry ? static_cast<Attribute*>(&n) : &r;
        const std::string before = shown(edited);
        bool accepted = true;
        wxTEST_DIALOG(accepted = edit(edited, c.value), zxtest::ExpectMessageBox(message, "Warning"));
        EXPECT_FALSE(accepted) << c.value;
        EXPECT_EQ(shown(edited), before) << c.value;
    };
    for (const Case& c : cases)
        check(c);
    // A decimal comma of the process locale changes nothing.
    ASSERT_TRUE(zxtest::useCommaLocale());
    for (const Case& c : cases)
        check(c);
    zxtest::restoreCLocale();

    // An edit takes a whole number and drops the expression.
    IntegerAttribute k("k", 1);
    k.setExpression("n+1");
    EXPECT_TRUE(edit(&k, " 42 "));
    EXPECT_EQ(shown(&k), "integer k = 42");
    RealAttribute w("w", 1.0);
    EXPECT_TRUE(edit(&w, "1e-3"));
    EXPECT_EQ(w.value(), 0.001);
}

TEST(AttributeEntryDialog, NamesAndStringsTheFilesCannotReadBackAreRefusedWithAReason)
{
    using E = AttributeEntryDialog;
    std::unique_ptr<Attribute> a;
    // An empty name is refused before the value is looked at.
    wxTEST_DIALOG(a = enter(E::stringEntry, "", ""),
                  zxtest::ExpectMessageBox("The attribute name is empty.", "Warning"));
    EXPECT_EQ(a, nullptr);
    wxTEST_DIALOG(a = enter(E::integerEntry, "my value", "1"),
                  zxtest::ExpectMessageBox::containing("a name is a letter followed by", "Warning"));
    EXPECT_EQ(a, nullptr);
    // "outputs" is refused in Rule files because it begins with 'output', yet the same name is
    // accepted in Graph files.
    wxTEST_DIALOG(a = enter(E::integerEntry, "outputs", "1", zx::FileKind::Rule),
                  zxtest::ExpectMessageBox::containing("begins with the keyword 'output'", "Warning"));
    EXPECT_EQ(a, nullptr);
    EXPECT_NE(enter(E::integerEntry, "outputs", "1", zx::FileKind::Graph), nullptr);
    // An unescaped double quote inside a string is refused, while the escaped form is accepted.
    wxTEST_DIALOG(a = enter(E::stringEntry, "s", "say \"hi\""),
                  zxtest::ExpectMessageBox::containing("double quote", "Warning"));
    EXPECT_EQ(a, nullptr);
    EXPECT_NE(enter(E::stringEntry, "s", "say \\\"hi\\\""), nullptr);
    // A rule's expressions are written between brackets.
    wxTEST_DIALOG(a = enter(E::integerEntry, "n", "[a]b]", zx::FileKind::Rule),
                  zxtest::ExpectMessageBox::containing("closing bracket", "Warning"));
    EXPECT_EQ(a, nullptr);
    EXPECT_NE(enter(E::integerEntry, "n", "[v.n+1]", zx::FileKind::Rule), nullptr);
}

TEST(AttributeEntryDialog, EditingShowsTheAttributeLockedAndChangesItInPlace)
{
    IntegerAttribute seven("n", 7);
    {
        // Editing locks both the type and the name, and fills the value field with the current
        // value as text.
        AttributeEntryDialog dialog(nullptr, &seven);
        EXPECT_EQ(dialog.item<wxChoice>("IDC_TYPE")->GetSelection(), AttributeEntryDialog::integerEntry);
        EXPECT_FALSE(dialog.item<wxChoice>("IDC_TYPE")->IsEnabled());
        EXPECT_EQ(dialog.item<wxTextCtrl>("IDC_NAME")->GetValue(), "n");
        EXPECT_FALSE(dialog.item<wxTextCtrl>("IDC_NAME")->IsEnabled());
        EXPECT_EQ(valueItem(dialog)->GetValue(), "7");
        // Accepting the text exactly as shown returns 1 and leaves the value at 7.
        EXPECT_EQ(dialog.applyValue(), 1);
    }
    EXPECT_EQ(seven.value(), 7);
    // Setting an expression keeps the stored value at 7, and a later plain number drops the
    // expression again.
    EXPECT_TRUE(edit(&seven, "[n+1]"));
    EXPECT_EQ(shown(&seven), "integer n = [n+1]");
    EXPECT_EQ(seven.value(), 7);
    EXPECT_TRUE(edit(&seven, "5"));
    EXPECT_EQ(shown(&seven), "integer n = 5");

    RealAttribute real("r", 2.5);
    {
        AttributeEntryDialog dialog(nullptr, &real);
        // A real is shown with six decimals.
        EXPECT_EQ(valueItem(dialog)->GetValue(), "2.500000");
    }
    EXPECT_TRUE(edit(&real, "3.75"));
    EXPECT_EQ(real.value(), 3.75);

    BooleanAttribute flag("b", 1);
    EXPECT_TRUE(edit(&flag, "false"));
    EXPECT_EQ(flag.value(), 0);
    EXPECT_TRUE(edit(&flag, "true"));
    EXPECT_EQ(flag.value(), 1);
    // Each refused text leaves the boolean at 1.
    for (const char* refused : {"False", " true", "1"}) {
        EXPECT_FALSE(edit(&flag, refused));
        EXPECT_EQ(flag.value(), 1);
    }
    EXPECT_TRUE(edit(&flag, "[x]"));
    EXPECT_EQ(shown(&flag), "boolean b = [x]");
    // A plain boolean value removes the expression that "[x]" attached.
    EXPECT_TRUE(edit(&flag, "false"));
    EXPECT_FALSE(flag.hasExpression());

    StringAttribute text("s", "old");
    // Text with brackets in a string sets an expression and leaves the stored value as "old".
    EXPECT_TRUE(edit(&text, "new [1]"));
    EXPECT_STREQ(text.getExpression().cstr(), "ew [1");
    EXPECT_STREQ(text.value().cstr(), "old");
    EXPECT_TRUE(edit(&text, "plain"));
    EXPECT_EQ(shown(&text), "string s = plain");

    Vector<double> three(3, 1.0);
    VectorAttribute v("v", three);
    EXPECT_TRUE(edit(&v, "(4 5 6)"));
    EXPECT_EQ(shown(&v), "vector v = (4.000000 5.000000 6.000000)");
}

// A vector value is taken only when it is whole real numbers separated by
// blanks in parentheses (the opening one may be left out) and, when an
// attribute is edited, has as many components as it; anything else is
// refused with a "Warning", and nothing is created or changed. A vector is
// never an expression.
TEST(AttributeEntryDialog, VectorsThatAreNotWhollyNumbersAreRefusedWithAWarning)
{
    using E = AttributeEntryDialog;
    const std::string notVector = "is not a vector:\na vector is written as real numbers separated by blanks, in "
                                  "parentheses, as in (1 2.5 -3).";
    const std::string range = "has a component out of the range of a real number.";
    const std::string notThree = "does not have 3 components.";
    // Blanks inside the parentheses and exponents in the components are accepted.
    std::unique_ptr<Attribute> made = enter(E::vectorEntry, "a", " ( -1 2.5e1 3 )");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(shown(made.get()), "vector a = (-1.000000 25.000000 3.000000)");
    // Each text is paired with the end of the warning it must raise. Every one is refused the same
    // way whether it is entered new or used to edit a vector.
    const std::pair<const char*, const std::string*> refused[] = {
        {"(1,2,3)", &notVector}, {"(1 2 x)", &notVector}, {"[7 8 9)", &notVector}, {"()", &notVector},
        {"([1] 2 3)", &notVector}, {")", &notVector},      {"(1 2 3", &notVector}, {"", &notVector},
        {"   ", &notVector},     {"(1e999 2 3)", &range},
    };
    for (const auto& [value, refusal] : refused) {
        const wxString message = wxString::FromUTF8("The value '" + std::string(value) + "' " + *refusal);
        std::unique_ptr<Attribute> a;
        wxTEST_DIALOG(a = enter(E::vectorEntry, "a", value), zxtest::ExpectMessageBox(message, "Warning"));
        EXPECT_EQ(a, nullptr) << value;
    }
    Vector<double> three(3, 1.0);
    VectorAttribute v("v", three);
    for (const auto& [value, refusal] : refused) {
        const wxString message = wxString::FromUTF8("The value '" + std::string(value) + "' " + *refusal);
        bool accepted = true;
        wxTEST_DIALOG(accepted = edit(&v, value), zxtest::ExpectMessageBox(message, "Warning"));
        EXPECT_FALSE(accepted) << value;
    }
    bool accepted = true;
    // An edited vector must keep its component count, so "(1 2)" is refused for three components
    // and the ones stay.
    wxTEST_DIALOG(accepted = edit(&v, "(1 2)"),
                  zxtest::ExpectMessageBox(wxString("The value '(1 2)' ") + notThree, "Warning"));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(shown(&v), "vector v = (1.000000 1.000000 1.000000)");
}

TEST(AttributeEntryDialog, OkOnTheValueAsShownChangesNothing)
{
    // The shown text would not give these back: a string holding "[", a
    // real with more than six decimals, a boolean other than 0 and 1.
    StringAttribute bracketed("s", "a[1]");
    EXPECT_TRUE(edit(&bracketed, "a[1]"));
    EXPECT_STREQ(bracketed.value().cstr(), "a[1]");
    EXPECT_FALSE(bracketed.hasExpression());

    // The real is shown as "0.123457". Accepting that text unchanged keeps the full stored value
    // instead of rounding it.
    RealAttribute precise("r", 0.123456789);
    EXPECT_TRUE(edit(&precise, "0.123457"));
    EXPECT_EQ(precise.value(), 0.123456789);

    // A boolean holding 2 is shown as "false". Accepting that text unchanged keeps the 2.
    BooleanAttribute two("b", 2);
    EXPECT_TRUE(edit(&two, "false"));
    EXPECT_EQ(two.value(), 2);

    IntegerAttribute withExpression("k", 0);
    withExpression.setExpression("n+1");
    // Accepting the shown "[n+1]" keeps the expression as it was.
    EXPECT_TRUE(edit(&withExpression, "[n+1]"));
    EXPECT_STREQ(withExpression.getExpression().cstr(), "n+1");

    // A string the files cannot hold, made elsewhere, passes unchanged.
    StringAttribute quote("q", "say \"hi\"");
    EXPECT_TRUE(edit(&quote, "say \"hi\""));
    EXPECT_STREQ(quote.value().cstr(), "say \"hi\"");
}

TEST(AttributeEntryDialog, TypedAndAcceptedInARealModalLoop)
{
    AttributeEntryDialog dialog(nullptr, nullptr);
    // RealModal runs this callback while the dialog is modal, so the steps below type into a live
    // dialog.
    zxtest::RealModal real(zxtest::RealModal::ofType<AttributeEntryDialog>(), [&](wxDialog*) {
        dialog.item<wxChoice>("IDC_TYPE")->SetSelection(AttributeEntryDialog::vectorEntry);
        dialog.item<wxTextCtrl>("IDC_NAME")->SetFocus();
        zxtest::typeText("position");
        valueItem(dialog)->SetFocus();
        zxtest::typeText("(1 2");
        // Without its closing parenthesis the value is refused with a
        // warning: the dialog stays open with the text as typed.
        wxTEST_DIALOG(ASSERT_TRUE(zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"))),
                      zxtest::ExpectMessageBox::containing("The value '(1 2' is not a vector", "Warning"));
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(valueItem(dialog)->GetValue(), "(1 2");
        valueItem(dialog)->SetFocus();
        // Moves the cursor to the end so " 3)" is appended, completing "(1 2 3)".
        valueItem(dialog)->SetInsertionPointEnd();
        zxtest::typeText(" 3)");
        zxtest::saveScreenshot(zxtest::captureWindow(&dialog), "attribute_entry_dialog");
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    // Show(true) returns true here because the dialog was closed with OK, and the new attribute is
    // then taken from getAttribute.
    EXPECT_TRUE(dialog.Show(true));
    std::unique_ptr<Attribute> a(dialog.getAttribute());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(shown(a.get()), "vector position = (1.000000 2.000000 3.000000)");
}

TEST(AttributeEntryDialog, ARefusedNumberKeepsTheDialogOpenWithTheTextAsTyped)
{
    IntegerAttribute n("n", 7);
    AttributeEntryDialog dialog(nullptr, &n);
    zxtest::RealModal real(zxtest::RealModal::ofType<AttributeEntryDialog>(), [&](wxDialog*) {
        valueItem(dialog)->SetFocus();
        valueItem(dialog)->SelectAll();
        zxtest::typeText("12abc");
        // A refused number keeps the dialog open and leaves the attribute at 7, until the
        // corrected "12" is accepted.
        wxTEST_DIALOG(zxtest::clickWindow(dialog.item<wxButton>("IDC_OK")),
                      zxtest::ExpectMessageBox::containing("The value '12abc' is not an integer", "Warning"));
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(valueItem(dialog)->GetValue(), "12abc");
        EXPECT_EQ(n.value(), 7);
        valueItem(dialog)->SetFocus();
        valueItem(dialog)->SelectAll();
        zxtest::typeText("12");
        zxtest::clickWindow(dialog.item<wxButton>("IDC_OK"));
    });
    EXPECT_TRUE(dialog.Show(true));
    EXPECT_EQ(n.value(), 12);
}

TEST(AttributeEntryDialog, CancelChangesAndCreatesNothing)
{
    IntegerAttribute n("n", 7);
    AttributeEntryDialog dialog(nullptr, &n);
    zxtest::RealModal real(zxtest::RealModal::ofType<AttributeEntryDialog>(), [&](wxDialog*) {
        valueItem(dialog)->ChangeValue("9");
        // The close box does not end the modal loop; only Cancel does. Show(true) then returns
        // false and the attribute keeps 7, even though "9" was typed.
        EXPECT_TRUE(zxtest::clickCloseBox(&dialog));
        EXPECT_TRUE(dialog.IsModal());
        zxtest::clickWindow(dialog.item<wxButton>("IDC_CANCEL"));
    });
    EXPECT_FALSE(dialog.Show(true));
    EXPECT_EQ(n.value(), 7);

    AttributeEntryDialog fresh(nullptr, nullptr);
    zxtest::RealModal again(zxtest::RealModal::ofType<AttributeEntryDialog>(), [&](wxDialog*) {
        // Cancelling a new entry creates no attribute, even with a name already typed.
        fresh.item<wxTextCtrl>("IDC_NAME")->ChangeValue("x");
        zxtest::clickWindow(fresh.item<wxButton>("IDC_CANCEL"));
    });
    EXPECT_FALSE(fresh.Show(true));
    EXPECT_EQ(fresh.getAttribute(), nullptr);
}

}  // namespace
