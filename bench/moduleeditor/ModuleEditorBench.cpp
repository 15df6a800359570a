// What a keystroke costs in the module editor: the text change and the
// restyling of what it touched, in modules of 50 and 5,000 lines, next to the
// text change alone and a whole scan. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/moduleeditor_bench

#include <string>

#include "app/ModuleEditorFrame.h"
#include "app/editor/TextEditor.h"
#include "bench/support/GuiBench.h"

namespace {

// A module of about `lines` lines: units of ten lines with comments,
// conditions, loops and rule names.
std::string moduleOf(int lines)
{
    std::string text = "% generated\nmodule big\ngraph class : DirectedGraph\nexports\n\ttransformation unit u0\n"
                       "realized by\n";
    for (int unit = 0; static_cast<int>(text.size()) / 24 < lines; unit++) {
        const std::string name = "u" + std::to_string(unit);
        text += "\ttransformation unit " + name + "\n\tinitial : (vertices > 0 && edges == 0)\n\tbody :\n"
                "\t\t% grow the garden\n\t\twhile (vertices < 12) do\n"
                "\t\t\tapply once garden.seedling | garden.grow\n\t\tend;\n\t\tapply 2 times sprout\n"
                "\tterminal : (!garden.wilt)\n\tend;\n";
    }
    return text + "end.\n";
}

struct Editor {
    ModuleEditorFrame* frame;
    TextEditor* canvas;
    int at;  // inside "seedling" in the middle of the module
};

Editor editorWith(int lines)
{
    auto* frame = new ModuleEditorFrame(nullptr);
    TextEditor* canvas = frame->getCanvas();
    const std::string text = moduleOf(lines);
    canvas->AddTextRaw(text.data(), static_cast<int>(text.size()));
    frame->OnMenuCommand(ModuleEditorFrame::highlightCommand);
    const int middle = canvas->PositionFromLine(canvas->GetLineCount() / 2);
    const int at = static_cast<int>(text.find("seedling", static_cast<size_t>(middle))) + 4;
    return Editor{frame, canvas, at};
}

// One character typed and restyled, then deleted and restyled: two keystrokes.
void BM_KeystrokeRestyled(benchmark::State& state)
{
    Editor e = editorWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        e.canvas->InsertText(e.at, "x");
        e.frame->restyle();
        e.canvas->DeleteRange(e.at, 1);
        e.frame->restyle();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["lines"] = e.canvas->GetLineCount();
    e.frame->Destroy();
}
BENCHMARK(BM_KeystrokeRestyled)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same keystrokes without restyling: the text control's own share.
void BM_KeystrokeAlone(benchmark::State& state)
{
    Editor e = editorWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        e.canvas->InsertText(e.at, "x");
        e.canvas->DeleteRange(e.at, 1);
    }
    e.frame->restyle();
    state.SetItemsProcessed(state.iterations() * 2);
    e.frame->Destroy();
}
BENCHMARK(BM_KeystrokeAlone)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

// "&Highlight...": a whole scan.
void BM_WholeScan(benchmark::State& state)
{
    Editor e = editorWith(static_cast<int>(state.range(0)));
    for (auto _ : state)
        e.frame->OnMenuCommand(ModuleEditorFrame::highlightCommand);
    state.SetBytesProcessed(state.iterations() * e.canvas->GetLength());
    e.frame->Destroy();
}
BENCHMARK(BM_WholeScan)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, "moduleeditor_bench");
}
