#include "graph/internal/AttributeText.h"

#include <cerrno>
#include <charconv>
#include <typeinfo>

#include "foundation/MessageStream.h"
#include "graph/ReplacingFile.h"
#include "graph/internal/GraphFileFormat.h"

namespace zx {

const char* attributeKeyword(int type)
{
    static const char* const keywords[] = {"boolean ", "integer ", "real ", "string ", "vector "};
    return (type >= Attribute::BooleanType && type <= Attribute::VectorType) ? keywords[type] : nullptr;
}

namespace {

// Whether a is a K: an object of exactly that class is told by its type
// alone, without the search of the checked cast (which a plug-in's subclass
// still gets).
template <class K>
bool isOfKind(const Attribute* a)
{
    return typeid(*a) == typeid(K) || dynamic_cast<const K*>(a) != nullptr;
}

}  // namespace

bool hasValueOfKnownKind(const Attribute* a)
{
    switch (a->getType()) {
    case Attribute::BooleanType:
        return isOfKind<BooleanAttribute>(a);
    case Attribute::IntegerType:
        return isOfKind<IntegerAttribute>(a);
    case Attribute::RealType:
        return isOfKind<RealAttribute>(a);
    case Attribute::StringType:
        return isOfKind<StringAttribute>(a);
    case Attribute::VectorType:
        return isOfKind<VectorAttribute>(a);
    }
    return false;
}

String shortenForMessage(const String& s)
{
    return s.length() > 40 ? s.substring(0, 39) + "..." : s;
}

bool appendAttributeValue(const Attribute* a, const std::function<String()>& what, std::string* out, String* whyNot)
{
    auto name = [a] { return shortenForMessage(a->name()); };
    if (!hasValueOfKnownKind(a)) {
        *whyNot = String("the attribute '") + name() + "' of " + what() + " has no value of a known kind";
        return false;
    }
    auto notFinite = [&] {
        *whyNot = String("the value of '") + name() + "' of " + what() + " is not a finite number";
        return false;
    };
    switch (a->getType()) {
    case Attribute::BooleanType:
        out->append(static_cast<const BooleanAttribute*>(a)->value() == 1 ? "true" : "false");
        return true;
    case Attribute::IntegerType: {
        char digits[16];
        auto r = std::to_chars(digits, digits + sizeof digits, static_cast<const IntegerAttribute*>(a)->value());
        out->append(digits, r.ptr);
        return true;
    }
    case Attribute::RealType:
        return appendReal(static_cast<const RealAttribute*>(a)->value(), out) || notFinite();
    case Attribute::StringType: {
        const String& value = static_cast<const StringAttribute*>(a)->value();
        if (!isWritableString(value)) {
            *whyNot = String("the string '") + name() + "' of " + what()
                + " holds a double quote without a backslash before it, ends in a backslash or is too long";
            return false;
        }
        out->append("\"").append(value.cstr(), static_cast<std::size_t>(value.length())).append("\"");
        return true;
    }
    default: {
        const Vector<double>& value = static_cast<const VectorAttribute*>(a)->value();
        out->append("(");
        for (int i = 0; i < value.size(); i++) {
            if (i > 0)
                out->append(" ");
            if (!appendReal(value[i], out))
                return notFinite();
        }
        out->append(")");
        return true;
    }
    }
}

bool openForSaving(ReplacingFile& file, const char* kind, const String& fileName)
{
    switch (file.open()) {
    case ReplacingFile::Opened::yes:
        return true;
    case ReplacingFile::Opened::notAFile:
        *consoleStream << kind << " not written to '" << fileName << "': it is not a regular file!!!" << '\n';
        errno = 0;
        return false;
    case ReplacingFile::Opened::cannotCreate:
        break;
    }
    errno = file.error();
    return false;
}

}  // namespace zx
