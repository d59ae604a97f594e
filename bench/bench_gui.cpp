// The desktop application, off screen, over a real application manager:
// - a new profit on cost typed into the summary and the field left, until the
//   recalculated summary (and the chart pages beside it) has been painted, on the
//   reference scheme (20 units, 84 months);
// - opening a generated scheme of 20 units over 600 months from its file, until the
//   window shows it;
// - a report figure explained after a change, on 20 units over 84 and 600 months.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "gui/analysis/ExplainDialog.h"
#include "app/dmQuen.h"
#include "scheme/QuenScheme.h"
#include "gui/reports/CashflowGridModel.h"
#include "gui/reports/frHTMLViewer.h"
#include "gui/widgets/GuiPrompts.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/SummaryPanel.h"
#include "gui/widgets/ZEBrzEdit.h"
#include "support/SchemeGenerator.h"

namespace quentiva {
namespace {

// Nobody answers: every question is No, nothing waits.
class TQuietPrompts : public gui::IQuenGuiPrompts {
public:
    TPromptAnswer Ask(std::string_view, TPromptButtons) override { return TPromptAnswer::paNo; }
    void Inform(std::string_view) override {}
    std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> ChooseFileToSave(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(std::string_view) override { return std::nullopt; }
    std::optional<std::string> AskForText(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void FlashNotice(std::string_view, double) override {}
    void ShowReport(std::string_view, const std::vector<std::string>&) override {}
    TTemplateChoice ChooseTemplate(const TTemplateChooserContent&) override { return {}; }
    void ShowError(std::string_view message) override { fLastError = message; }
    bool ConfirmOkCancel(std::string_view) override { return false; }
    std::optional<TDateTime> AskForDate(std::string_view, std::string_view, TDateTime) override {
        return std::nullopt;
    }
    const std::string& LastError() const { return fLastError; }

private:
    std::string fLastError;
};

struct TBenchWindow {
    TQuietPrompts Prompts;
    std::unique_ptr<TQuenManager> Manager;
    std::unique_ptr<gui::TQuenMainForm> Window;

    TBenchWindow() {
        Manager = std::make_unique<TQuenManager>(Prompts);
        gui::TMainFormOptions options;
        options.StartUpDelayMs = -1;
        options.RegisterFileTypes = false;
        Window = std::make_unique<gui::TQuenMainForm>(*Manager, Prompts, options);
        Window->resize(1280, 860);
        Window->show();
        Window->StartUp();
        QApplication::processEvents();
    }
    ~TBenchWindow() {
        Window.reset();
        Manager->ShutDown();
    }
};

std::string SchemeFile(const TSchemeShape& shape) {
    const std::string file = std::string(std::getenv("QUENTIVA_HOME")) + "/generated " +
                             std::to_string(shape.Units) + "x" + std::to_string(shape.Months) + ".qvd";
    if (!std::filesystem::exists(file)) SolvedScheme(shape)->SaveToFile(file);
    return file;
}

void BM_SummaryEditUntilRepainted(benchmark::State& state) {
    TBenchWindow bench;
    bench.Manager->LoadFile(SchemeFile(ReferenceShape), false);
    gui::TZEBrzEdit* profit = bench.Window->Summary()->edProfit;
    QWidget* lowerHalf = bench.Window->MainTabs();
    bool high = false;
    for (auto _ : state) {
        high = !high;
        profit->setText(high ? QStringLiteral("16") : QStringLiteral("15"));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(profit, &out);
        lowerHalf->repaint();
    }
    if (!bench.Prompts.LastError().empty()) state.SkipWithError(bench.Prompts.LastError().c_str());
    // Each edit reached the scheme (the last one typed is what it holds).
    if (bench.Manager->Scheme().ProfitPercentage() != (high ? 0.16 : 0.15))
        state.SkipWithError("the typed profit did not reach the scheme");
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_SummaryEditUntilRepainted)->Unit(benchmark::kMillisecond)->Apply(Repeated);

void BM_OpenGeneratedScheme(benchmark::State& state) {
    const TSchemeShape shape{20, 600};
    const std::string file = SchemeFile(shape);
    TBenchWindow bench;
    for (auto _ : state) {
        bench.Manager->LoadFile(file, false);
        bench.Window->repaint();
    }
    if (!bench.Prompts.LastError().empty()) state.SkipWithError(bench.Prompts.LastError().c_str());
    if (bench.Manager->CurrentFileName() != file || bench.Manager->Scheme().TotalNumberOfMonths() < 600)
        state.SkipWithError("the generated scheme was not opened");
    state.SetLabel(SizeLabel(shape));
}
BENCHMARK(BM_OpenGeneratedScheme)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The reports window's cashflow grid on a 2,400-month scheme: filled (read, measured,
// laid out and painted once), and repainted after a page's scroll across.
struct TGridBench {
    TQuietPrompts Prompts;
    TQuenManager Manager{Prompts};
    std::unique_ptr<gui::THTMLViewerFrame> Viewer;
    explicit TGridBench(const TSchemeShape& shape) {
        Manager.LoadFile(SchemeFile(shape), false);
        Viewer = std::make_unique<gui::THTMLViewerFrame>(Manager, Prompts, nullptr);
        Viewer->resize(1200, 800);
        Viewer->show();
        Viewer->SetScheme(&Manager.Scheme());
    }
};

void BM_CashflowGridFill(benchmark::State& state) {
    const TSchemeShape shape{20, 2400};
    TGridBench bench(shape);
    for (auto _ : state) {
        bench.Viewer->SetView(gui::THTMLViewerFrame::vStandard);
        bench.Viewer->GridModel().Clear();
        bench.Viewer->SetView(gui::THTMLViewerFrame::vCashflow);
        benchmark::DoNotOptimize(bench.Viewer->Grid()->viewport()->grab());
    }
    if (bench.Viewer->GridModel().columnCount() < 2400) state.SkipWithError("the grid holds fewer months");
    state.SetLabel(SizeLabel(shape));
}
BENCHMARK(BM_CashflowGridFill)->Unit(benchmark::kMillisecond)->Apply(Repeated);

void BM_CashflowGridPageScroll(benchmark::State& state) {
    const TSchemeShape shape{20, 2400};
    TGridBench bench(shape);
    bench.Viewer->SetView(gui::THTMLViewerFrame::vCashflow);
    QScrollBar* across = bench.Viewer->Grid()->horizontalScrollBar();
    for (auto _ : state) {
        const int next = across->value() + across->pageStep();
        across->setValue(next > across->maximum() ? 0 : next);
        // Drawn into a picture: the off-screen platform has no screen to wait for.
        benchmark::DoNotOptimize(bench.Viewer->Grid()->viewport()->grab());
    }
    if (across->maximum() <= 0) state.SkipWithError("the grid does not scroll");
    state.SetLabel(SizeLabel(shape));
}
BENCHMARK(BM_CashflowGridPageScroll)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// A figure of the reports explained after the scheme changed, as a double click on
// it does: the cell's figure checked (a calculated copy of the scheme and its figures,
// made once per change), then the explanation's own copy, explained.
void BM_ExplainReportFigure(benchmark::State& state) {
    const TSchemeShape shape{20, static_cast<int>(state.range(0))};
    TQuietPrompts prompts;
    TQuenManager manager(prompts);
    manager.LoadFile(SchemeFile(shape), false);
    double amount = 0;
    for (auto _ : state) {
        const auto copy = ExplainedCopy(manager.Scheme());
        benchmark::DoNotOptimize(ExplainableFigures(CollectAppraisalFigures(*copy)));
        gui::TExplainDialog dialog(manager.Scheme(), "FinanceCosts");
        amount = dialog.Explanation().Tree.Amount;
    }
    if (!(amount < 0)) state.SkipWithError("the finance costs were not explained");
    state.SetLabel(SizeLabel(shape));
}
BENCHMARK(BM_ExplainReportFigure)->Arg(84)->Arg(600)->Unit(benchmark::kMillisecond)->Apply(Repeated);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) {
    // Off screen, with home and settings folders of its own.
    QTemporaryDir temp;
    const QByteArray root = temp.path().toUtf8();
    ::setenv("QUENTIVA_HOME", (root + "/home").constData(), 1);
    ::setenv("QUENTIVA_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::filesystem::create_directories(root.toStdString() + "/home");
    // The off-screen platform's note about size hints says nothing about the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && !message.contains(QStringLiteral("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication application(argc, argv);
    return quentiva::RunBenchmarks(argc, argv);
}
