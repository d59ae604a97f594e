// Settings files ("quentiva.ini") of 256 KB, 1 MB and 4 MB (the largest the program
// reads): parsing the text and reading a key, and the application manager's whole
// start-up with such a file in its settings folder. Two shapes of file: one section
// holding every key, and many sections of a few keys each. Parsing time should grow
// in proportion to the size of the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "support/ScriptedUserPrompts.h"
#include "app/SettingsFile.h"
#include "app/dmQuen.h"

namespace quentiva {
namespace {

enum TShape { OneSection = 0, ManySections = 1 };

// About `bytes` of settings text: the usual sections first, then filler keys (in one
// section, or five to a section).
std::string SettingsText(TShape shape, std::size_t bytes) {
    std::string text = "[Currency]\nSymbol=$\n\n[DCF]\nUseDCF=1\n\n";
    if (shape == OneSection) text += "[Filler]\n";
    for (int k = 0; text.size() < bytes; ++k) {
        if (shape == ManySections && k % 5 == 0) text += "\n[Section" + std::to_string(k / 5) + "]\n";
        text += "Key" + std::to_string(k) + "=a value of some length for key " + std::to_string(k) + "\n";
    }
    return text;
}

std::string Label(TShape shape, std::size_t bytes) {
    return std::to_string(bytes / 1024) + " KB, " + (shape == OneSection ? "one section" : "five keys a section");
}

void BM_ParseSettingsText(benchmark::State& state) {
    const auto shape = static_cast<TShape>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1));
    const std::string text = SettingsText(shape, bytes);
    for (auto _ : state) {
        TSettingsFile settings;
        settings.LoadFromText(text);
        benchmark::DoNotOptimize(settings.ReadString("Currency", "Symbol", ""));
    }
    state.SetLabel(Label(shape, bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseSettingsText)
    ->ArgsProduct({{OneSection, ManySections}, {256 * 1024, 1024 * 1024, 4000 * 1024}})
    ->Unit(benchmark::kMillisecond)
    ->Apply(Repeated);

// The manager's start-up reads its settings for the currency, the home folder, the
// templates, the recent files and the default template.
void BM_ManagerStartUpWithLargeSettings(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::string root = (std::filesystem::temp_directory_path() / "quentiva-bench-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("QUENTIVA_HOME", (root + "/home").c_str(), 1);
    ::setenv("QUENTIVA_CONFIG_HOME", (root + "/config").c_str(), 1);
    std::filesystem::create_directories(root + "/config");
    std::ofstream(root + "/config/quentiva.ini", std::ios::binary) << SettingsText(OneSection, bytes);
    TScriptedUserPrompts prompts(false);
    for (auto _ : state) {
        TQuenManager manager(prompts);
        manager.FinishStartUp();
        benchmark::DoNotOptimize(manager.HomeDirectory());
        state.PauseTiming();
        manager.ShutDown();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    state.SetLabel(std::to_string(bytes / 1024) + " KB quentiva.ini");
}
BENCHMARK(BM_ManagerStartUpWithLargeSettings)
    ->Arg(1024 * 1024)
    ->Arg(4000 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Apply(Repeated);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) { return quentiva::RunBenchmarks(argc, argv); }
