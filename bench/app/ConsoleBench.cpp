// What a line written to the console costs: the writer's share (one lock,
// one copy of the line, one list append, whatever the GUI thread is doing),
// from one and from four threads, and the time until a burst of lines is
// shown in the console's window. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/app_console_bench

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "app/ConsoleFrame.h"
#include "bench/support/GuiBench.h"
#include "foundation/MessageStream.h"

namespace {

ConsoleFrame* console = nullptr;

void pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop->DispatchTimeout(1);
}

// From the first write of a burst until its last line is in the window.
void BM_BurstShown(benchmark::State& state)
{
    wxTextCtrl* text = static_cast<wxTextCtrl*>(wxWindow::FindWindowByName("textWindow", console));
    for (auto _ : state) {
        text->Clear();
        for (int i = 0; i < state.range(0); i++)
            *consoleStream << "line " << i << '\n';
        while (text->GetNumberOfLines() <= state.range(0))
            pump();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BurstShown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lines queued here reach the window only when the GUI thread runs its
// event loop, after the measurement (so this one runs last).
void BM_WriteLine(benchmark::State& state)
{
    for (auto _ : state)
        *consoleStream << "step " << 42 << " of rule 'grow' took " << 0.25 << '\n';
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteLine)->Iterations(200000)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    wxFrame* parent = nullptr;
    return runGuiBenchmarks(
        argc, argv, "app_console_bench",
        [&] {
            parent = new wxFrame(nullptr, wxID_ANY, "parent");
            console = new ConsoleFrame(parent);
            consoleStream = console;
        },
        [&] { parent->Destroy(); });
}
