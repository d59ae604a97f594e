/*
 * Drives the application's real main window and dialogs through a fixed sequence of sample schemes
 * and selections, saving a palette-reduced PNG of each screen. TTourPrompts answers for the user
 * so no dialog blocks, Settle pumps the event loop so a widget has been painted before it is
 * grabbed, and TTour records any blank or unwritable picture so RunScreenshotTour returns 1. The
 * order matters: each LoadFile replaces the scheme that the following tree selections search, and
 * the window is closed before the manager is shut down.
 */
#include "gui/shell/ScreenshotTour.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHash>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "gui/analysis/CompareWindow.h"
#include "gui/analysis/ExplainDialog.h"
#include "app/dmQuen.h"
#include "app/InstallFolders.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "gui/editors/LoanPaymentViewer.h"
#include "gui/editors/ManualPaymentsDialog.h"
#include "gui/editors/frQuenCostGroup.h"
#include "finance/QuenLoan.h"
#include "scheme/QuenScheme.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/QtUserPrompts.h"
#include "gui/shell/QuenActions.h"
#include "gui/shell/SavedFilesFrame.h"
#include "gui/editors/SchemeFrame.h"
#include "gui/shell/SchemeTreeFrame.h"
#include "gui/shell/TemplateChooser.h"
#include "gui/reports/ViewerScreenshots.h"
#include "gui/reports/frHTMLViewer.h"
#include "gui/widgets/ZEBrzEdit.h"

namespace quentiva::gui {

namespace {

// Answers every question without waiting for anyone.
class TTourPrompts : public TQtUserPrompts {
public:
    // Every question gets No and every OK/Cancel gets Cancel, so nothing modal waits for a user.
    TPromptAnswer Ask(std::string_view, TPromptButtons) override { return TPromptAnswer::paNo; }
    void Inform(std::string_view message) override { Note(message); }
    void ShowError(std::string_view message) override { Note(message); }
    bool ConfirmOkCancel(std::string_view) override { return false; }
    void FlashNotice(std::string_view, double) override {}
    void ShowReport(std::string_view, const std::vector<std::string>&) override {}
    // An empty choice, so no template is picked.
    TTemplateChoice ChooseTemplate(const TTemplateChooserContent&) override { return {}; }

private:
    static void Note(std::string_view message) {
        // The precision in %.*s bounds the output, since a string_view need not end in a null
        // character.
        std::fprintf(stderr, "quentiva-gui: %.*s\n", static_cast<int>(message.size()), message.data());
    }
};

// Runs events for at least the given time; the do-while processes them once even for 0, and each
// call returns within 50 ms so the elapsed time is checked often.
void Settle(int milliseconds = 150) {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    } while (timer.elapsed() < milliseconds);
}

// The picture with a palette of its 256 most frequent colours: the flat colours of a
// screen stay exact and only the edges of anti-aliased text move to a near colour,
// which keeps the files small.
QImage WithOwnPalette(const QImage& image) {
    // RGB32 makes every pixel an opaque QRgb, so equal colours count together whatever the source
    // format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++counts[line[x]];
    }
    QList<QPair<int, QRgb>> byCount;
    byCount.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) byCount.append({it.value(), it.key()});
    // Most frequent first; std::sort is not stable, so colours with equal counts may come in any
    // order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRgb> palette;
    // An image of at most 256 colours keeps every colour; one of 300 keeps the 256 most frequent,
    // and each of the other 44 maps to its nearest palette entry.
    for (int i = 0; i < byCount.size() && i < 256; ++i) palette.append(byCount[i].second);
    // No dithering, so flat areas stay single colours instead of being speckled.
    return rgb.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
}

class TTour {
public:
    explicit TTour(QString folder) : fFolder(std::move(folder)) {}

    void Shoot(QWidget* widget, const QString& name) {
        Settle();
        const QImage image = widget->grab().toImage();
        const QString path = QDir(fFolder).filePath(name + ".png");
        // A blank screen writes no file and marks the tour failed, but the following screens are
        // still shot.
        if (image.isNull() || !ImageHasContent(image)) {
            std::fprintf(stderr, "quentiva-gui: the screen %s is blank\n", qPrintable(name));
            fFailed = true;
            return;
        }
        const QImage small = WithOwnPalette(image);
        if (!small.save(path, "PNG", 9)) {
            std::fprintf(stderr, "quentiva-gui: cannot write %s\n", qPrintable(path));
            fFailed = true;
            return;
        }
        // Each written picture's path goes to standard output, one per line.
        std::printf("%s\n", qPrintable(path));
    }
    bool Failed() const { return fFailed; }

private:
    QString fFolder;
    bool fFailed = false;
};

// completeBaseName drops only the last suffix, so "a.b.qvd" gives "a.b".
QString Stem(const QString& fileName) { return QFileInfo(fileName).completeBaseName(); }

// Matches a node by its caption; the first match in pre-order becomes current, and no match
// changes nothing.
void SelectTreeNodeNamed(TSchemeTreeViewFrame* tree, const QString& text) {
    for (QTreeWidgetItemIterator it(tree->Tree()); *it; ++it) {
        if ((*it)->text(0) == text) {
            tree->Tree()->setCurrentItem(*it);
            return;
        }
    }
}

// Selects the first node whose object passes the test; false when none does.
template <class TTest>
bool SelectFirstNode(TSchemeTreeViewFrame* tree, TTest test) {
    for (QTreeWidgetItemIterator it(tree->Tree()); *it; ++it) {
        if (test(TSchemeTreeViewFrame::NodeObject(*it))) {
            tree->Tree()->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

}  // namespace

// Compares every pixel with the top-left one; a 1x1 image is never counted as having content.
// ARGB32 keeps alpha, so pixels differing only in transparency count as different colours.
bool ImageHasContent(const QImage& image) {
    if (image.isNull()) return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (line[x] != first) return true;
    }
    return false;
}

int RunScreenshotTour(const QString& folder, const QString& examplesFolder) {
    // Creates the folder with any missing parents; if that fails, every Shoot reports that it
    // cannot write.
    QDir().mkpath(folder);
    // An empty examplesFolder falls back to the installed examples folder.
    const QString examples = examplesFolder.isEmpty() ? QString::fromStdString(InstallFolders().Examples) : examplesFolder;
    // Names only, sorted by name, so the main-* pictures are taken in alphabetical order.
    QStringList schemes = QDir(examples).entryList({QStringLiteral("*.qvd")}, QDir::Files, QDir::Name);
    if (examples.isEmpty() || schemes.isEmpty()) {
        std::fprintf(stderr, "quentiva-gui: no sample schemes (*.qvd) in '%s'\n", qPrintable(examples));
        return 1;
    }

    TTourPrompts prompts;
    auto manager = std::make_unique<TQuenManager>(prompts);
    TTour tour(folder);
    {
        TMainFormOptions options;
        options.StartUpDelayMs = -1;
        options.RegisterFileTypes = false;
        TQuenMainForm window(*manager, prompts, options);
        // The prompts are parented to the window here and detached again before the window closes.
        prompts.SetParentWidget(&window);
        window.show();
        window.resize(1440, 900);
        window.StartUp();

        for (const QString& scheme : schemes) {
            const std::string path = QDir(examples).filePath(scheme).toStdString();
            manager->LoadFile(path, true);
            window.RefreshRecentFiles();
            tour.Shoot(&window, "main-" + Stem(scheme));
        }

        // The scheme details of a leasehold scheme with its ground rent.
        const QString leasehold = schemes.contains("LeaseholdLetUnits.qvd") ? QStringLiteral("LeaseholdLetUnits.qvd")
                                                                            : schemes.front();
        manager->LoadFile(QDir(examples).filePath(leasehold).toStdString(), true);
        tour.Shoot(window.ItemDetails(), "scheme-details");

        // The cost group list of the cost group manager.
        SelectTreeNodeNamed(window.Tree(), QStringLiteral("Costs and Misc Revenue"));
        tour.Shoot(&window, "cost-groups");

        // The editors of a unit, a cost group, a debt loan, the equity and the loans node.
        const QString worked = schemes.contains("TestData.qvd") ? QStringLiteral("TestData.qvd") : schemes.front();
        manager->LoadFile(QDir(examples).filePath(worked).toStdString(), true);
        // Each editor picture is taken only when a matching node exists; dynamic_cast on a null
        // pointer gives null, so nodes without an object never match.
        if (SelectFirstNode(window.Tree(), [](IQuenStorage* o) { return dynamic_cast<TQuenUnit*>(o) != nullptr; }))
            tour.Shoot(&window, "unit-editor");
        if (SelectFirstNode(window.Tree(), [](IQuenStorage* o) {
                auto* group = dynamic_cast<TQuenCostGroup*>(o);
                // Only a group with more than two costs qualifies.
                return group != nullptr && group->NumberOfCosts() > 2;
            }))
            tour.Shoot(&window, "cost-group-editor");
        if (SelectFirstNode(window.Tree(), [](IQuenStorage* o) {
                auto* loan = dynamic_cast<TQuenLoan*>(o);
                return loan != nullptr && !loan->EquityLoan();
            }))
            tour.Shoot(window.ItemDetails(), "loan-editor");
        if (SelectFirstNode(window.Tree(), [](IQuenStorage* o) {
                auto* loan = dynamic_cast<TQuenLoan*>(o);
                return loan != nullptr && loan->EquityLoan();
            }))
            tour.Shoot(window.ItemDetails(), "loan-editor-equity");
        if (SelectFirstNode(window.Tree(), [](IQuenStorage* o) { return o != nullptr && o->DisplayName() == "Loans"; }))
            tour.Shoot(window.ItemDetails(), "loan-manager");
        {
            // Each dialog lives in its own block, so it is destroyed before the next one is
            // opened.
            TManualPaymentsDialog payments(QString(), manager->Scheme().TotalNumberOfMonths(), &window);
            payments.show();
            payments.edStart->setText(QStringLiteral("3"));
            payments.edInterval->setText(QStringLiteral("2"));
            payments.spNumber->setValue(8);
            // With start 3, interval 2 and 8 payments, the dialog inserts its S-curved payments
            // before the picture.
            payments.InsertSCurvedPayments();
            tour.Shoot(&payments, "manual-payments");
        }
        {
            TLoanPaymentViewerForm viewer(&window);
            viewer.SetScheme(&manager->Scheme());
            viewer.show();
            tour.Shoot(&viewer, "loan-payment-viewer");
        }
        {
            // The explanation of the build costs, as the summary's menu opens it.
            TExplainDialog explain(manager->Scheme(), "cptBuild", &window);
            explain.show();
            tour.Shoot(&explain, "explain-figure");
        }
        {
            // The open scheme compared with another sample (itself when there is no other).
            QString other = worked;
            // other ends as the last sample, in name order, that differs from worked; with a
            // single sample it stays worked.
            for (const QString& scheme : schemes)
                if (scheme != worked && scheme.endsWith(QStringLiteral(".qvd"))) other = scheme;
            TCompareWindow compare(manager->Scheme(), manager->CurrentFileName(),
                                   QDir(examples).filePath(other).toStdString(), &window);
            compare.show();
            tour.Shoot(&compare, "compare-schemes");
        }

        // Saved files: the samples saved into the files folder.
        const std::string home = manager->HomeDirectory();
        for (const QString& scheme : schemes) {
            std::error_code ec;
            // A copy that fails leaves its error in ec and the tour goes on; the wait below then
            // runs to its limit.
            std::filesystem::copy_file(QDir(examples).filePath(scheme).toStdString(), home + scheme.toStdString(),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        manager->Scheme().SaveToFile(manager->TemplatesDirectory() + "Office Block.qvt");
        window.ShowSavedFiles();
        QElapsedTimer wait;
        wait.start();
        // QFileSystemModel fills its rows in the background, so this waits up to 3 seconds for at
        // least as many rows as there are samples in the root.
        while (wait.elapsed() < 3000 &&
               window.SavedFiles()->Model()->rowCount(window.SavedFiles()->Files()->rootIndex()) < schemes.size())
            Settle(50);
        // Column 1 is the model's size column; column 0 already stretches.
        window.SavedFiles()->Files()->resizeColumnToContents(1);
        tour.Shoot(&window, "saved-files");

        // The reports in the editor area, then the editor again.
        window.ShowReportViewer();
        tour.Shoot(&window, "main-reports");
        // A report's figure explained, as a double click on it opens it.
        if (const auto at = window.ReportViewer()->ShowFigure("FinanceCosts")) {
            if (TExplainDialog* explain = window.ReportViewer()->ExplainAt(*at)) {
                tour.Shoot(explain, "explain-report-figure");
                explain->close();
            }
        }
        // Triggering the action brings the editor area back before the viewers are shot.
        window.Actions().Action(TQuenAction::actShowMainForm)->trigger();

        // The sensitivity viewer's heat map and the reports window's views.
        const QString viewersScheme =
            schemes.contains("TestData.qvd") ? QStringLiteral("TestData.qvd") : schemes.front();
        manager->LoadFile(QDir(examples).filePath(viewersScheme).toStdString(), true);
        // The callback sends each viewer picture through tour.Shoot, so blank viewers also fail
        // the tour.
        ShootViewers(*manager, prompts, &window, [&tour](QWidget* w, const QString& name) { tour.Shoot(w, name); });

        TTemplatesForm chooser(manager->TemplateChooserContent(), &window);
        chooser.show();
        // The first template is selected only when the list has any.
        if (chooser.Templates()->count() > 0) chooser.Templates()->setCurrentRow(0);
        tour.Shoot(&chooser, "template-chooser");
        chooser.close();

        TQuenSplashForm about(&window);
        about.SetScrollingVisible(true);
        about.show();
        tour.Shoot(&about, "about");
        about.close();

        // Detached before the window goes, so no prompt keeps a pointer to a destroyed widget.
        prompts.SetParentWidget(nullptr);
        // Closing the tour's window asks nothing: every question is answered No.
        window.close();
    }
    // Runs after the block, once the window has been destroyed.
    manager->ShutDown();
    // 1 when any screen was blank or could not be written.
    return tour.Failed() ? 1 : 0;
}

}  // namespace quentiva::gui
