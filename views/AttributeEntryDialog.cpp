/*
 * Runs the entry dialog for one attribute. The constructor fills IDC_TYPE from typeEntries and
 * calls fillControls, which shows an existing attribute's value and locks its name and type. Ok
 * goes through applyValue, which takes one of three paths: an unchanged shown value is kept,
 * edited text goes to changeAttribute to be written into the attribute in place, and text for a
 * new attribute goes to createAttribute. Both of those parse the text with the helpers in the
 * anonymous namespace. Each refusal that has a reason passes through accept, so a message box
 * appears and the dialog stays open. m_cancelled records which button closed it.
 */
#include "views/AttributeEntryDialog.h"

#include <iterator>
#include <memory>
#include <vector>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "graph/Attribute.h"
#include "graph/FileTexts.h"
#include "views/AttributeValueText.h"
#include "views/DialogText.h"

namespace {

// The layout of IDD_VARIABLE: caption, geometry and the five items, which the constructor and
// OnCommand look up by these names.
const DialogResource entryResource = {
    "IDD_VARIABLE", "Enter/Edit attribute...", 267, 459, 455, 130, true,
    {
        {DialogItem::Choice, "IDC_TYPE", "Variable  type", 13, 13, 100, 39},
        {DialogItem::Text, "IDC_NAME", "Name", 130, 13, 100, 38},
        {DialogItem::Text, "IDC_VALUE", "Value", 245, 13, 190, 38},
        {DialogItem::Button, "IDC_OK", "Ok", 150, 76, 64, 23},
        {DialogItem::Button, "IDC_CANCEL", "Cancel", 224, 76, 64, 23},
    },
};

// ORDER: the entries of IDC_TYPE (AttributeEntryDialog::TypeEntry) and the
// type codes they stand for.
struct TypeEntryRow {
    const char* text;
    int typeCode;
};
// Row i is entry i of IDC_TYPE, so entryOfType and typeOfEntry translate through this table rather
// than through the order of the type codes.
const TypeEntryRow typeEntries[] = {
    {"integer", Attribute::IntegerType},
    {"real", Attribute::RealType},
    {"string", Attribute::StringType},
    {"vector", Attribute::VectorType},
    {"boolean", Attribute::BooleanType},
};

// A value with "[" in it is an expression (vectors excepted): the text
// without its first and last character, whatever they are.
bool isExpressionValue(const String& value, int typeCode)
{
    // find gives a negative position when '[' is absent. A vector's text is always parsed as
    // components, never taken as an expression.
    return typeCode != Attribute::VectorType && value.find('[', 0) >= 0;
}

String expressionOf(const String& value)
{
    // Drops exactly one character at each end without checking what they are: "[n+1]" gives "n+1",
    // and "x[1]" gives "[1".
    return value.substring(1, value.length() - 2);
}

// An attribute of a scalar type holding 0, 0.0, "" or false.
Attribute* zeroOfType(int typeCode, const String& name)
{
    // Gives the placeholder value that an expression attribute is created with. Every type code
    // other than integer, real or string falls to the boolean case. Vectors never get here,
    // because isExpressionValue excludes them.
    switch (typeCode) {
    case Attribute::IntegerType:
        return new IntegerAttribute(name, 0);
    case Attribute::RealType:
        return new RealAttribute(name, 0.0);
    case Attribute::StringType:
        return new StringAttribute(name, String());
    default:
        return new BooleanAttribute(name, 0);
    }
}

String quotedValue(const String& value)
{
    // Long values are shortened by zx::shortenForMessage before they are quoted into a message.
    return String("'") + zx::shortenForMessage(value) + "'";
}

// Why the value is no integer an attribute can hold, or "" (then *n is it).
String whyNotAnInteger(const String& value, int* n)
{
    // The default branch covers notANumber, which includes empty text and "1.5".
    switch (zx::readWholeInt(value.cstr(), n)) {
    case zx::WholeNumber::read:
        return String();
    case zx::WholeNumber::outOfRange:
        return String("The value ") + quotedValue(value)
            + " is out of the range of an integer:\nan integer lies between -2147483648 and 2147483647.";
    default:
        return String("The value ") + quotedValue(value)
            + " is not an integer:\nan integer is written as decimal digits with an optional sign.";
    }
}

// Why the value is no real number an attribute can hold, or "" (then *x is it).
String whyNotAReal(const String& value, double* x)
{
    // Same mapping as for integers. The default branch covers text such as "1,5" or "inf".
    switch (zx::readWholeReal(value.cstr(), x)) {
    case zx::WholeNumber::read:
        return String();
    case zx::WholeNumber::outOfRange:
        return String("The value ") + quotedValue(value) + " is out of the range of a real number.";
    default:
        return String("The value ") + quotedValue(value)
            + " is not a real number:\na real number is written as decimal digits with an optional sign, "
              "decimal point and exponent, as in -1.5e3.";
    }
}

// 1 for "true", 0 for "false", -1 for anything else.
int booleanOf(const String& value)
{
    // Only the exact lowercase words match, so " true" or "True" gives -1, which both callers
    // treat as a silent refusal.
    return value == "true" ? 1 : value == "false" ? 0 : -1;
}

// Why the value is no vector an attribute can hold, or "" (then *vector is
// it); `size`, when not 0, is the number of components it must have.
String whyNotAVector(const String& value, std::unique_ptr<Vector<double>>* vector, int size = 0)
{
    std::vector<double> components;
    // The text is parsed into a std::vector first, so the component count is known before the
    // Vector is sized.
    switch (zx::readVectorValue(value, &components)) {
    case zx::VectorText::read:
        break;
    case zx::VectorText::outOfRange:
        return String("The value ") + quotedValue(value) + " has a component out of the range of a real number.";
    default:
        return String("The value ") + quotedValue(value)
            + " is not a vector:\na vector is written as real numbers separated by blanks, in parentheses, "
              "as in (1 2.5 -3).";
    }
    // size is passed only when an existing vector is edited, so an edit cannot change the number
    // of components: with size 3, "(1 2)" is refused.
    if (size != 0 && static_cast<int>(components.size()) != size)
        return String("The value ") + quotedValue(value) + " does not have " + String(size) + " components.";
    *vector = std::make_unique<Vector<double>>(static_cast<int>(components.size()));
    // *vector is set only on success, so callers dereference it only after accept has returned
    // true.
    for (std::size_t i = 0; i < components.size(); i++)
        (**vector)[static_cast<int>(i)] = components[i];
    return String();
}

}  // namespace

AttributeEntryDialog::AttributeEntryDialog(wxWindow* parent, Attribute* attribute, zx::FileKind files)
    : ResourceDialog(parent, entryResource), m_attribute(attribute), m_files(files)
{
    // The items are found by the names given in entryResource, so those names must agree.
    m_type = item<wxChoice>("IDC_TYPE");
    m_name = item<wxTextCtrl>("IDC_NAME");
    m_value = item<wxTextCtrl>("IDC_VALUE");
    for (const TypeEntryRow& row : typeEntries)
        m_type->Append(row.text);
    // fillControls selects entries by index, so it must run after the entries are appended.
    fillControls();
}

int AttributeEntryDialog::entryOfType(int typeCode)
{
    // An unknown type code falls back to the string entry. Likewise typeOfEntry falls back to the
    // string type for an index outside the table, such as -1 when nothing is selected.
    for (int i = 0; i < static_cast<int>(std::size(typeEntries)); i++)
        if (typeEntries[i].typeCode == typeCode)
            return i;
    return stringEntry;
}

int AttributeEntryDialog::typeOfEntry(int entry)
{
    return entry >= 0 && entry < static_cast<int>(std::size(typeEntries)) ? typeEntries[entry].typeCode
                                                                          : Attribute::StringType;
}

void AttributeEntryDialog::fillControls()
{
    // A new attribute starts on "string"; an existing one then replaces this with its own type.
    m_type->SetSelection(stringEntry);
    if (!m_attribute)
        return;
    m_type->SetSelection(entryOfType(m_attribute->getType()));
    m_name->ChangeValue(zx::toWx(m_attribute->getName()));
    // Kept in m_shownValue so that applyValue can tell whether the user touched the text. With
    // true, an expression is shown as "[" + expression + "]".
    m_shownValue = zx::toWx(zx::attributeValueText(m_attribute, true));
    m_value->ChangeValue(m_shownValue);
    // Locking name and type means changeAttribute only ever writes a value of the attribute's own
    // type.
    m_name->Disable();
    m_type->Disable();
}

void AttributeEntryDialog::OnCommand(wxWindow& item, wxCommandEvent&)
{
    if (item.GetName() == "IDC_OK")
        OnOk();
    else if (item.GetName() == "IDC_CANCEL")
        OnCancel();
}

void AttributeEntryDialog::OnOk()
{
    // A refused value leaves the dialog open and m_cancelled unchanged.
    if (!applyValue())
        return;
    m_cancelled = 0;
    Show(false);
}

void AttributeEntryDialog::OnCancel()
{
    m_cancelled = 1;
    Show(false);
}

bool AttributeEntryDialog::accept(const String& whyNot)
{
    return zx::acceptUnlessRefused(this, whyNot);
}

int AttributeEntryDialog::applyValue()
{
    const wxString typed = m_value->GetValue();
    if (m_attribute) {
        // Ok on the value as shown keeps the attribute exactly as it was: the
        // shown text may not give it back (six decimals, a string holding "[").
        if (typed == m_shownValue)
            return 1;
        return changeAttribute(zx::fromWx(typed));
    }
    // On refusal m_attribute stays null, so getAttribute still reports no attribute.
    Attribute* created = createAttribute(zx::fromWx(typed));
    if (!created)
        return 0;
    m_attribute = created;
    return 1;
}

Attribute* AttributeEntryDialog::createAttribute(const String& value)
{
    const String name = zx::fromWx(m_name->GetValue());
    // The name is checked before the type and value, so a bad name is reported first.
    if (!accept(zx::whyNameCannotBeStored(name, "attribute name", m_files)))
        return nullptr;
    const int typeCode = typeOfEntry(m_type->GetSelection());
    // An expression attribute gets a zero value of its type. The expression check applies only for
    // rule files, so for graph files any text between the brackets is taken.
    if (isExpressionValue(value, typeCode)) {
        const String expression = expressionOf(value);
        if (m_files == zx::FileKind::Rule && !accept(zx::whyExpressionCannotBeStored(expression)))
            return nullptr;
        Attribute* created = zeroOfType(typeCode, name);
        created->setExpression(expression);
        return created;
    }
    switch (typeCode) {
    case Attribute::IntegerType: {
        int n = 0;
        // n is written only when the text reads as an integer, so the default 0 is never stored by
        // mistake.
        return accept(whyNotAnInteger(value, &n)) ? new IntegerAttribute(name, n) : nullptr;
    }
    case Attribute::RealType: {
        double x = 0.0;
        return accept(whyNotAReal(value, &x)) ? new RealAttribute(name, x) : nullptr;
    }
    case Attribute::StringType:
        return accept(zx::whyStringCannotBeStored(value)) ? new StringAttribute(name, value) : nullptr;
    case Attribute::VectorType: {
        std::unique_ptr<Vector<double>> components;
        // components is set only when whyNotAVector returns an empty reason, the only case in
        // which it is dereferenced.
        return accept(whyNotAVector(value, &components)) ? new VectorAttribute(name, *components) : nullptr;
    }
    default: {
        // Boolean is the only entry left; a word other than "true" or "false" refuses without a
        // message.
        const int truth = booleanOf(value);
        return truth < 0 ? nullptr : new BooleanAttribute(name, truth);
    }
    }
}

int AttributeEntryDialog::changeAttribute(const String& value)
{
    Attribute* a = m_attribute;
    // An attribute of no known kind is refused without a message.
    if (!zx::hasValueOfKnownKind(a))
        return 0;
    if (isExpressionValue(value, a->getType())) {
        const String expression = expressionOf(value);
        if (m_files == zx::FileKind::Rule && !accept(zx::whyExpressionCannotBeStored(expression)))
            return 0;
        a->setExpression(expression);  // the value stays
        return 1;
    }
    // Each case casts to the class that matches the type code and writes through the reference
    // that getValue returns.
    switch (a->getType()) {
    case Attribute::BooleanType: {
        const int truth = booleanOf(value);
        if (truth < 0)
            return 0;
        static_cast<BooleanAttribute*>(a)->getValue() = truth;
        break;
    }
    case Attribute::IntegerType: {
        int n = 0;
        if (!accept(whyNotAnInteger(value, &n)))
            return 0;
        static_cast<IntegerAttribute*>(a)->getValue() = n;
        break;
    }
    case Attribute::RealType: {
        double x = 0.0;
        if (!accept(whyNotAReal(value, &x)))
            return 0;
        static_cast<RealAttribute*>(a)->getValue() = x;
        break;
    }
    case Attribute::StringType:
        if (!accept(zx::whyStringCannotBeStored(value)))
            return 0;
        static_cast<StringAttribute*>(a)->getValue() = value;
        break;
    default: {
        Vector<double>& old = static_cast<VectorAttribute*>(a)->getValue();
        std::unique_ptr<Vector<double>> components;
        if (!accept(whyNotAVector(value, &components, old.size())))
            return 0;
        old = *components;
        break;
    }
    }
    // Reached only after a literal value was written, so any expression is replaced by an empty
    // one: editing "[n+1]" to "5" leaves a plain 5.
    a->setExpression(String());
    return 1;
}
