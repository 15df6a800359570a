#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "language/Compiler.h"
#include "language/Library.h"
#include "language/ModuleManager.h"
#include "tests/language/support/LanguageTestSupport.h"

namespace zxtest {

// A relabelling rule "name" (label from -> to) in .drl form.
inline std::string relabelRule(const std::string& name, const std::string& from, const std::string& to)
{
    return "directed graphrule " + name + "\n{\n\tleft-hand side\n\t{\n\t\tvertex 1 { label " + from
        + " }\n\t}\n\tinterface\n\t{\n\t\tvertex 1 <-> 2\n\t}\n\tright-hand side\n\t{\n\t\tvertex 2 { label " + to
        + " }\n\t}\n}\n";
}

// A module "name" of the class DirectedGraph that exports "u" with the body
// given.
inline std::string moduleWith(const std::string& name, const std::string& body)
{
    return "module " + name + "\ngraph class : DirectedGraph\nexports\n\ttransformation unit u\nrealized by\n"
        + "\ttransformation unit u\n\tinitial :\n\tbody :\n\t\t" + body + "\n\tterminal :\n\tend\nend.\n";
}

// Module <prefix><i> of a chain whose last module is <prefix><last>: its u
// applies the next module's u, the last one's applies the rule r.
inline std::string chainModule(const std::string& prefix, int i, int last)
{
    return moduleWith(prefix + std::to_string(i),
                      i < last ? "apply once " + prefix + std::to_string(i + 1) + ".u" : "apply once r");
}

// The module "chain" as a new user writes it in a folder of their own: its
// exported unit grow applies the rule chain.extend (in line 10) while the
// condition (in line 9) holds.
inline std::string growingChainModule(const std::string& condition)
{
    return "module chain\ngraph class : DirectedGraph\nexports\n\ttransformation unit grow\n"
           "realized by\n\ttransformation unit grow\n\tinitial :\n\tbody :\n\t\twhile ("
        + condition + ") do\n\t\t\tapply once chain.extend\n\t\tend\n\tterminal :\n\tend\nend.\n";
}

// A directory for modules and rules, named by dorvaModules and
// dorvaGraphRules; rule files end in ".drl"; handlers come from the program's
// plug-in directory. Console lines are captured; the manager is the test's own.
struct ModuleFixture : ::testing::Test {
    ModuleFixture()
        : modules("dorvaModules", dir.path().c_str()),
          rules("dorvaGraphRules", dir.path().c_str()),
          ruleExt("DirectedGraphEXTRULE", "drl"),
          graphExt("DirectedGraphEXTGRAPH", "dg"),
          classes("dorvaGraphClasses", nullptr)
    {
    }

    // Writes the file, creating the directories on its path.
    std::string put(const std::string& name, const std::string& text)
    {
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            mkdir(dir.path(name.substr(0, slash)).c_str(), 0700);
        return dir.write(name, text);
    }

    // Writes name.mod (dots as directories) and compiles it through the manager.
    dorvaCompiler* compile(const std::string& name, const std::string& text)
    {
        std::string file = name;
        for (char& c : file)
            if (c == '.')
                c = '/';
        put(file + ".mod", text);
        return manager.findModule(String(name.c_str()));
    }

    std::string modulePath(const std::string& name) { return dir.path(name + ".mod"); }

    TempDir dir;
    EnvVar modules, rules, ruleExt, graphExt, classes;
    ConsoleCapture console;
    dorvaModuleManager manager;
};

}  // namespace zxtest
