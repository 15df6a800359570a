// What "&Save as HTML..." costs for the example modules: the page and a
// picture (502 x 200, drawn off screen) for every rule an identifier names;
// a module naming its rule 500 times; next to one rule picture alone and the
// page without pictures. Needs
// an X display:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/htmlexport_bench

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/ModuleEditorFrame.h"
#include "app/ModuleHtmlExport.h"
#include "app/RasterImage.h"
#include "app/RuleSnapshotFrame.h"
#include "app/editor/TextEditor.h"
#include "bench/support/GuiBench.h"
#include "graph/DirectedGraphRule.h"
#include "language/ModuleManager.h"

namespace {

const std::string examples = ZX_SOURCE_DIR "/examples/modules";
const char* const modules[] = {"garden", "relabel", "sierpinski", "tree"};
std::string outputDir;

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ModuleEditorFrame* editorWith(const std::string& module)
{
    auto* editor = new ModuleEditorFrame(nullptr);
    const std::string text = fileBytes(examples + "/" + module + ".mod");
    editor->getCanvas()->AddTextRaw(text.data(), static_cast<int>(text.size()));
    return editor;
}

// The whole export of one example module, pictures included.
void BM_ExportWithPictures(benchmark::State& state)
{
    const std::string module = modules[state.range(0)];
    ModuleEditorFrame* editor = editorWith(module);
    const std::string page = outputDir + "/" + module + ".html";
    std::size_t pictures = 0;
    for (auto _ : state) {
        HtmlExportResult result = exportModuleHtml(editor, page);
        if (!result.pageWritten || !result.failedPictures.empty())
            state.SkipWithError("the export failed");
        wxTheApp->ProcessIdle();  // the picture window goes
    }
    const std::string written = fileBytes(page);
    for (std::size_t at = written.find("<IMG"); at != std::string::npos; at = written.find("<IMG", at + 1))
        pictures++;
    state.SetLabel(module);
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    editor->Destroy();
}
BENCHMARK(BM_ExportWithPictures)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A module that names its one rule many times (relabel.mod and n more
// mentions of relabel.mark): one picture is drawn, however large n is.
void BM_ExportManyMentions(benchmark::State& state)
{
    ModuleEditorFrame* editor = editorWith("relabel");
    std::string mentions;
    for (int64_t i = 0; i < state.range(0); i++)
        mentions += "relabel.mark\n";
    editor->getCanvas()->AddTextRaw(mentions.data(), static_cast<int>(mentions.size()));
    const std::string page = outputDir + "/many.html";
    int drawn = 0;
    for (auto _ : state) {
        HtmlExportResult result = exportModuleHtml(editor, page);
        if (!result.pageWritten || !result.failedPictures.empty())
            state.SkipWithError("the export failed");
        drawn = result.picturesDrawn;
        wxTheApp->ProcessIdle();
    }
    state.counters["mentions"] = static_cast<double>(state.range(0) + 1);
    state.counters["pictures"] = drawn;
    editor->Destroy();
}
BENCHMARK(BM_ExportManyMentions)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

// The page alone: the scan and the walk, no rule found.
void BM_PageWithoutPictures(benchmark::State& state)
{
    const std::string module = modules[state.range(0)];
    ModuleEditorFrame* editor = editorWith(module);
    const std::string text = editor->getCanvas()->getText();
    for (auto _ : state) {
        List<EditorToken> records = editor->collectTokens();
        benchmark::DoNotOptimize(moduleHtmlPage(text, records, "p.html", [](const std::string&) { return false; }));
    }
    state.SetLabel(module);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    editor->Destroy();
}
BENCHMARK(BM_PageWithoutPictures)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One picture of the rule tree.grow (three vertices and two edges on the
// right), drawn and read back, without the file.
void BM_RulePicture(benchmark::State& state)
{
    DirectedGraphRule rule;
    if (!rule.load((examples + "/tree/grow.drl").c_str())) {
        state.SkipWithError("no rule");
        return;
    }
    auto* frame = new RuleSnapshotFrame(nullptr);
    for (auto _ : state) {
        RasterImage image = frame->rulePicture(&rule, 2, OVXcolor::black, OVXcolor::white);
        if (image.isEmpty())
            state.SkipWithError("no picture");
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_RulePicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("dorvaGraphRules", examples.c_str(), 1);
    setenv("DirectedGraphEXTRULE", "drl", 1);
    unsetenv("dorvaGraphClasses");
    setenv("ZentabrixFont", ZX_TEST_FONT, 0);
    char dir[] = "/tmp/zxhtmlbenchXXXXXX";
    if (!mkdtemp(dir))
        return 1;
    outputDir = dir;
    const int code = runGuiBenchmarks(argc, argv, "htmlexport_bench");
    std::system(("rm -rf '" + outputDir + "'").c_str());
    return code;
}
