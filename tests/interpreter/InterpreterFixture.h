#pragma once

// An interpreter window opened from the program's main window, with the
// examples' module and rule paths, the shipped plug-ins and the console.

#include <memory>
#include <string>
#include <vector>

#include <wx/statusbr.h>

#include "app/InterpreterFrame.h"
#include "graph/DirectedGraph.h"
#include "tests/app/AppFixture.h"
#include "tests/language/support/LanguageTestSupport.h"

class dorvaTransformationUnit;

class InterpreterTest : public AppTest {
protected:
    static constexpr const char* modifiedQuestion = "Document was modified!\nAll changes will be lost.\nContinue?";

    void SetUp() override;
    void TearDown() override;

    // Field 1 of the window's status line.
    wxString status() const { return m_window->GetStatusBar()->GetStatusText(1); }
    // Runs the event loop until the console's text contains part.
    bool consoleContains(const wxString& part) const;
    // Empties the console.
    void emptyConsole();
    // Loads the graph file through "&Load initial graph..." (answering the
    // file selector); true when the view then holds it.
    bool loadGraph(const std::string& path);
    // An example's start graph, examples/modules/<name>/start.dg.
    static std::string exampleGraph(const std::string& name);
    // A graph of n isolated vertices labelled a, written to a scratch file.
    std::string isolatedVertices(int n);
    // Writes a scratch file and returns its path.
    std::string scratchFile(const std::string& name, const std::string& text);
    // The exported unit "module.unit", compiled along the examples' path.
    static dorvaTransformationUnit* unit(const char* qualifiedName);
    // Starts the unit and waits until it has ended ("CPU idle" again).
    bool runToEnd(const char* qualifiedName);
    bool waitUntilIdle() const;
    DirectedGraph* graph() const;
    // The labels of the graph's vertices, sorted.
    std::vector<std::string> vertexLabels() const;
    // The number of the view's vertex and link objects, and of those marked.
    int sceneObjects() const;
    int markedObjects() const;

    InterpreterFrame* m_window = nullptr;

private:
    std::unique_ptr<zxtest::TempDir> m_dir;
    std::vector<std::unique_ptr<zxtest::EnvVar>> m_env;
};
