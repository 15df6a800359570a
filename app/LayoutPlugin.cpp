/*
 * Finds layout plug-ins through the ZentabrixLayout variable and wraps one loaded plug-in.
 * listLayouts lists the matching files of the one directory the variable names. findLayout
 * searches the variable as a path for the chosen name, and its result is handed to the constructor
 * or open. The constructor loads the library and looks up the three exports once, keeping null for
 * any that is absent. describe, configure and completeLayout call through those pointers and
 * report whether the export exists.
 */
#include "app/LayoutPlugin.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "language/DorvaException.h"

namespace {

const char* const layoutExtension = ".layout";

String variableValue()
{
    // getenv gives null when the variable is unset, so unset and empty both become an empty
    // String, which callers treat alike.
    const char* value = std::getenv(layoutVariable);
    return value ? String(value) : String();
}

// The export of that name, or null when the plug-in lacks it.
template <class Function>
Function findExport(dorvaLibrary& library, const char* name)
{
    try {
        return reinterpret_cast<Function>(library.getFunction(name));
    } catch (const dorvaException&) {
        return nullptr;
    }
}

}  // namespace

std::vector<String> listLayouts()
{
    return listLayoutsIn(variableValue());
}

std::vector<String> listLayoutsIn(const String& directory)
{
    std::vector<String> names;
    if (directory.isEmpty())
        return names;
    std::string dir(directory.cstr());
    // Only a closing backslash is cut, and never when it is the whole name, so "\" stays as given.
    if (dir.size() > 1 && dir.back() == '\\')
        dir.pop_back();
    std::error_code error;
    std::filesystem::directory_iterator entries(dir, error);
    // A read error ends the walk quietly; the names found so far are still sorted and returned.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string file = entries->path().filename().string();
        const std::size_t dot = file.rfind('.');
        // The suffix is compared from the last dot. For "a.b.layout" that dot is at 3, giving the
        // name "a.b", while "x.layout.bak" is skipped. A file named only ".layout" has its dot at
        // 0 and is skipped.
        if (dot == 0 || dot == std::string::npos || file.compare(dot, std::string::npos, layoutExtension) != 0)
            continue;
        std::error_code kindError;
        // An error while asking for the kind counts as not a regular file.
        if (entries->is_regular_file(kindError))
            names.emplace_back(file.substr(0, dot).c_str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

String findLayout(const String& name)
{
    // An unset or empty variable returns empty before any search is made.
    if (variableValue().isEmpty() || name.isEmpty())
        return String();
    return dorvaSearchFile(name + layoutExtension, layoutVariable);
}

LayoutPlugin::LayoutPlugin(const String& path) : m_path(path)
{
    // A name without "/" would be looked for along the platform's library
    // path; the chooser always hands over a path into a directory.
    if (path.find('/', 0) < 0)
        throw dorvaException("dorvaLibrary", String("Could not load the library '") + path + "' !!!");
    m_library.load(path);
    m_describe = findExport<LayoutDescriptionFunction>(m_library, "lyDescription");
    m_configure = findExport<LayoutConfigureFunction>(m_library, "lyConfigure");
    m_complete = findExport<LayoutCompleteFunction>(m_library, "lyCompleteLayout");
}

LayoutPlugin::~LayoutPlugin() = default;

std::unique_ptr<LayoutPlugin> LayoutPlugin::open(const String& path)
{
    try {
        return std::make_unique<LayoutPlugin>(path);
    } catch (const dorvaException&) {
        return nullptr;
    }
}

bool LayoutPlugin::describe(String& text) const
{
    if (!m_describe)
        return false;
    text = String(m_describe());
    return true;
}

bool LayoutPlugin::configure() const
{
    if (m_configure)
        m_configure();
    // The result says whether the export exists, not what it did.
    return m_configure != nullptr;
}

bool LayoutPlugin::completeLayout(Graph* graph, GraphObserver* observer) const
{
    if (m_complete)
        m_complete(graph, observer);
    return m_complete != nullptr;
}
