#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

// Switches LC_NUMERIC to a locale whose decimal point is a comma, generating
// one when the system has none. Returns false when none could be had.
// restoreCLocale() switches back.
//
// A generated locale lives in a folder of this process's own (under TMPDIR
// when set, else /tmp), made with mkdtemp and removed when the process ends:
// test programs running side by side never see one another's half-made
// locale.
namespace zxtest {

inline bool hasCommaPoint()
{
    return std::localeconv()->decimal_point[0] == ',';
}

namespace detail {

// Runs localedef -i de_DE -f UTF-8 <dir>/de_DE.UTF-8 (no shell; its output
// discarded); true when it succeeded.
inline bool makeGermanLocale(const std::string& dir)
{
    std::string target = dir + "/de_DE.UTF-8";
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("localedef"), const_cast<char*>("-i"), const_cast<char*>("de_DE"),
                    const_cast<char*>("-f"), const_cast<char*>("UTF-8"), target.data(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "localedef", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folder holding the generated locale, made at the first call; empty when
// it could not be made. The process that made it removes it at exit (a forked
// child that exits leaves it alone).
inline const std::string& generatedLocales()
{
    struct Folder {
        std::string path;
        pid_t owner = getpid();
        Folder()
        {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zx-locale-XXXXXX";
            if (!mkdtemp(pattern.data()))
                return;
            path = pattern;
            if (!makeGermanLocale(path))
                remove();
        }
        ~Folder()
        {
            if (getpid() == owner)
                remove();
        }
        void remove()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
            path.clear();
        }
    };
    static Folder folder;
    return folder.path;
}

}  // namespace detail

inline bool useCommaLocale()
{
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, n) && hasCommaPoint())
            return true;
    const std::string& dir = detail::generatedLocales();
    if (dir.empty())
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && hasCommaPoint();
    unsetenv("LOCPATH");
    return ok;
}

inline void restoreCLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace zxtest
