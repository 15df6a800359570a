#pragma once

#include <clocale>
#include <cstdlib>

// Switches LC_NUMERIC to a locale whose decimal point is a comma, generating
// one under /tmp when the system has none. Returns false when none could be
// had. restoreCLocale() switches back.
namespace zxtest {

inline bool hasCommaPoint()
{
    return std::localeconv()->decimal_point[0] == ',';
}

inline bool useCommaLocale()
{
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, n) && hasCommaPoint())
            return true;
    if (std::system("test -d /tmp/zx-locales/de_DE.UTF-8 || "
                    "(mkdir -p /tmp/zx-locales && localedef -i de_DE -f UTF-8 "
                    "/tmp/zx-locales/de_DE.UTF-8) >/dev/null 2>&1") != 0)
        return false;
    setenv("LOCPATH", "/tmp/zx-locales", 1);
    bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && hasCommaPoint();
    unsetenv("LOCPATH");
    return ok;
}

inline void restoreCLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace zxtest
