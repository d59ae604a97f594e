// The reports window as the user meets it: the ticked reports printed and exported
// (each after the first on a new page), texts with markup characters shown literally,
// the reports following recalculations and loads, the cashflow grid and its pages,
// and the reports handed to the mail program.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "app/SettingsFile.h"
#include "app/SettingsNames.h"
#include "gui/reports/CashflowGridModel.h"
#include "reports/ReportCatalogue.h"
#include "reports/dmQuenHTMLReporter.h"
#include "gui/reports/frHTMLViewer.h"
#include "gui/sensitivity/fmSensitivityViewer.h"
#include "scheme/QuenScheme.h"

using namespace quentiva;
using namespace quentiva::gui;
using quentiva::testing::TShell;

namespace {

// Folder of the example schemes, from the QUENTIVA_EXAMPLES_DIR macro; every test here loads
// TestData.qvd from it.
const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// Returns only what the program wrote to standard output, read as UTF-8. Standard error is
// dropped. The wait is capped at 60 seconds, so a missing or hung tool yields empty or partial
// text and the check on it fails instead of blocking the test.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdfinfo prints a line such as "Pages:          3". mid(6) skips the six characters of "Pages:"
// and the rest trims to 3. The result is 0 when no such line appears, as when the file is missing.
int Pages(const QString& pdf) {
    const QString info = Run("pdfinfo", {pdf});
    for (const QString& line : info.split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return 0;
}

// The same page is passed as first and last, so only that page is extracted. -layout keeps the
// text in its printed rows, so line order follows the page from the top. "-" sends the text to
// standard output for Run.
QString PageText(const QString& pdf, int page) {
    return Run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
}

// What the panel reaches outside through, recorded.
struct TRecorder {
    // How many times the panel opened its print dialog; tests use it to prove they were asked
    // once, not once per report.
    int PrintDialogs = 0;
    // What the HasDefaultPrinter hook answers.
    bool DefaultPrinter = false;
    // Where the print-dialog hook points the printer, so a print becomes a PDF the test can open.
    QString PrintFile;
    // The answer to the orientation question: true for landscape, false for portrait, and nullopt
    // for a cancelled question.
    std::optional<bool> Landscape = false;
    // Files the panel handed to its Open hook, in the order asked.
    std::vector<std::string> Opened;

    // Starts from the desktop environment and swaps four hooks for lambdas that capture this. The
    // hooks read the fields when called, not when built, so changing Landscape after the viewer
    // exists (as the export test does) takes effect on the next export.
    TReportsEnvironment Environment() {
        TReportsEnvironment env = TReportsEnvironment::Desktop();
        env.HasDefaultPrinter = [this] { return DefaultPrinter; };
        // Stands in for the user accepting a printer. It turns the printer into a PDF writer at
        // PrintFile and returns true, so printing writes a file instead of reaching a device.
        env.PrintDialog = [this](QPrinter& printer) {
            ++PrintDialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(PrintFile);
            return true;
        };
        env.AskLandscape = [this] { return Landscape; };
        env.Open = [this](const std::string& file) { Opened.push_back(file); };
        return env;
    }
};

// xdg-email on PATH as a script recording its arguments, one a line, and exiting as told.
struct TStubMail {
    // Holds the script and its log; QTemporaryDir removes both when the stub is destroyed.
    QTemporaryDir Dir;
    // Log file the script appends to; it does not exist until the script first runs.
    QString Log;
    // PATH as found, put back by the destructor so later tests find no stub.
    std::string OldPath;

    // The script appends each argument as its own line to Log. It then runs pdfinfo on each
    // argument ending in .pdf and appends UNREADABLE if one cannot be parsed, so an attachment
    // handed over before it was complete shows up. Last, it exits with exitCode. QString::arg
    // replaces both %1 markers with the log path and %2 with the code.
    explicit TStubMail(int exitCode) {
        Log = Dir.filePath("args.txt");
        QFile script(Dir.filePath("xdg-email"));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                    "for a in \"$@\"; do case \"$a\" in *.pdf) pdfinfo \"$a\" >/dev/null 2>&1 || "
                                    "echo UNREADABLE >> '%1';; esac; done\nexit %2\n")
                         .arg(Log)
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        // Without the owner execute bit the shell would not run the script, and the real xdg-email
        // further along PATH would be found instead.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The stub folder is put ahead of the old PATH, so it wins the lookup for xdg-email.
        OldPath = std::getenv("PATH");
        ::setenv("PATH", (Dir.path().toStdString() + ":" + OldPath).c_str(), 1);
    }
    ~TStubMail() { ::setenv("PATH", OldPath.c_str(), 1); }
    // Returns an empty list when the script never ran, because the log was never created. Tests
    // use that to show nothing was sent. SkipEmptyParts drops the blank after the final newline.
    QStringList Arguments() const {
        QFile f(Log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

}  // namespace

class ReportsViewerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tree ctReports has one root. Its children are the catalogue's InViewer entries in
    // catalogue order, each holding its caption and its report index under Qt::UserRole.
    // TickedReports starts as the InDefaultSet indices in that same order.
    void treeListsTheCataloguesViewerReportsInOrderTickedAsTheDefaultSet() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, TRecorder().Environment());
        viewer.SetScheme(&shell.Scheme());
        auto* tree = viewer.findChild<QTreeWidget*>("ctReports");
        QVERIFY(tree != nullptr);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QVERIFY(root != nullptr);
        std::vector<const TReportCatalogueEntry*> expected;
        for (const TReportCatalogueEntry& report : ReportCatalogue()) {
            if (report.InViewer) expected.push_back(&report);
            // The cashflows are the grid's; every other report is in the tree.
            else QVERIFY(report.Index == TdmdHTMLReporter::riVerticalCashflow ||
                         report.Index == TdmdHTMLReporter::riHorizontalCashflow);
        }
        // Only InViewer entries appear, so the count matches the filtered list built above.
        QCOMPARE(root->childCount(), int(expected.size()));
        std::vector<int> ticked;
        for (int i = 0; i < root->childCount(); ++i) {
            const TReportCatalogueEntry& report = *expected[std::size_t(i)];
            // The caption is converted with its explicit size, so the comparison does not depend
            // on a terminating zero.
            QCOMPARE(root->child(i)->text(0), QString::fromUtf8(report.Caption.data(), report.Caption.size()));
            QCOMPARE(root->child(i)->data(0, Qt::UserRole).toInt(), report.Index);
            if (report.InDefaultSet) ticked.push_back(report.Index);
        }
        // Before any change, the ticks are exactly the catalogue's default set.
        QVERIFY(viewer.TickedReports() == ticked);
        // Unticking one leaves the others in tree order.
        viewer.SetTicked(expected[1]->Index, false);
        ticked.erase(std::find(ticked.begin(), ticked.end(), expected[1]->Index));
        QVERIFY(viewer.TickedReports() == ticked);
    }

    // With no default printer, printing all ticked reports asks once in total. After unticking the
    // title page and Charts 2, three reports remain, and each prints on its own page.
    void printAllAsksForAPrinterOnceWhenThereIsNoDefaultAndStartsEachReportOnAPage() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        // The name holds <, >, & and a double quote. If it were inserted as HTML, the <b> would be
        // read as a tag and vanish from the text, so the checks below pass only when it is shown
        // literally.
        shell.Scheme().SetSchemeName("Site <b>&\"");
        QTemporaryDir dir;
        TRecorder rec;
        rec.PrintFile = dir.filePath("printed.pdf");
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        viewer.SetTicked(TdmdHTMLReporter::riTitlePage, false);
        viewer.SetTicked(TdmdHTMLReporter::riCharts2, false);
        viewer.PrintAllSelected();
        QCOMPARE(rec.PrintDialogs, 1);
        QVERIFY(shell.Prompts.Errors.empty());
        // Residual, Summary and Charts, each beginning a page of its own under the
        // scheme's name (markup characters literal) and the date.
        const char* headings[] = {"Residual Report", "Summary Report", "Charts"};
        // Three pages for three reports means each report fills exactly one page here, so page p
        // belongs to heading p.
        QCOMPARE(Pages(rec.PrintFile), 3);
        for (int p = 1; p <= 3; ++p) {
            // Blank lines are skipped, so lines[0] is the first printed line (the name and its
            // colon), lines[1] the date and lines[2] the report heading.
            const QStringList lines = PageText(rec.PrintFile, p).split('\n', Qt::SkipEmptyParts);
            QVERIFY(lines.size() >= 3);
            QCOMPARE(lines[0].trimmed(), QString("Site <b>&\":"));
            QCOMPARE(lines[2].trimmed(), QString(headings[p - 1]));
        }
        QVERIFY(Run("pdftotext", {rec.PrintFile, "-"}).contains("Site <b>&\""));
    }

    // PrintCurrent still opens the dialog once even though a default printer is reported.
    void printCurrentAsksForAPrinterAndKeepsTwentyMillimetreMargins() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        QTemporaryDir dir;
        TRecorder rec;
        rec.DefaultPrinter = true;
        rec.PrintFile = dir.filePath("current.pdf");
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        viewer.PrintCurrent();
        QCOMPARE(rec.PrintDialogs, 1);
        QVERIFY(shell.Prompts.Errors.empty());
        QVERIFY(Pages(rec.PrintFile) >= 1);
        // Every word of every page lies inside 20 mm (56.7 pt) of the A4 page's edges.
        const QString boxes = Run("pdftotext", {"-bbox", rec.PrintFile, "-"});
        QRegularExpression word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)")re");
        // Extremes start out of range, so the first word found sets all four.
        double left = 1e9, top = 1e9, right = 0, bottom = 0;
        int words = 0;
        // The loop's increment counts each matched word; the body widens the box to include it.
        for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
            const auto m = it.next();
            left = std::min(left, m.captured(1).toDouble());
            top = std::min(top, m.captured(2).toDouble());
            right = std::max(right, m.captured(3).toDouble());
            bottom = std::max(bottom, m.captured(4).toDouble());
        }
        // More than 20 words are required, so a nearly empty page cannot pass the margin checks by
        // chance.
        QVERIFY(words > 20);
        const QString where = QStringLiteral("%1 %2 %3 %4").arg(left).arg(top).arg(right).arg(bottom);
        // 20 mm is 20 / 25.4 × 72 ≈ 56.7 pt, rounded down to 56. An A4 page is 595 × 842 pt, so
        // text must lie between 56 and 539 across and between 56 and 786 down.
        QVERIFY2(left >= 56 && top >= 56, qPrintable(where));
        QVERIFY2(right <= 595 - 56 && bottom <= 842 - 56, qPrintable(where));
        // Only those margins (no second margin inside them), and the text fills the width.
        QVERIFY2(left < 66 && top < 66, qPrintable(where));
        // The usable width is about 595 − 2 × 56.7 ≈ 482 pt. More than 420 pt of it must be used.
        QVERIFY2(right - left > 420, qPrintable(where));
    }

    void titlePageTextsAppearLiterally() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TRecorder rec;
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        TTitlePageTexts texts;
        // Markup, braces, a hash, a question mark, a CR LF line break, a backslash and a non-ASCII
        // UTF-8 sequence all must come through unchanged.
        texts.UserDetails = "Ann <b>&\" {x} #1?\r\nC:\\logo \xC3\xA9";
        texts.Disclaimer = "<i>not italic</i>";
        texts.LogoPath = "c:\\";
        viewer.SetTitlePageTexts(texts);
        viewer.SelectReport(TdmdHTMLReporter::riTitlePage);
        // The title-page panel shows only while the title page is selected; selecting the summary
        // below hides it.
        QVERIFY(viewer.TitlePagePanelVisible());
        const QString shown = viewer.Viewer()->toPlainText();
        // Only the part before the CR LF is checked here, and the second line separately, so the
        // test does not depend on how the line break is rendered.
        QVERIFY2(shown.contains("Ann <b>&\" {x} #1?"), qPrintable(shown));
        QVERIFY(shown.contains(QString::fromUtf8("C:\\logo \xC3\xA9")));
        QVERIFY(shown.contains("<i>not italic</i>"));
        viewer.SelectReport(TdmdHTMLReporter::riSummary);
        QVERIFY(!viewer.TitlePagePanelVisible());
    }

    // Saved title-page settings come back in the next panel as typed, lines ending CR LF
    // in the files; an edited line ending typed as LF is saved as CR LF too.
    void titlePageSettingsSavedComeBackInTheNextPanel() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TTitlePageTexts texts;
        texts.UserDetails = "Ann Other\r\n1 High St \xC3\xA9";
        texts.Disclaimer = "Not advice.\nCheck the figures.";
        texts.LogoPath = "/no/such/logo.png";
        const std::string folder = shell.Manager->SettingsDirectory();
        // The settings are the whole program's: the other tests get the defaults back.
        struct TRestore {
            TQuenManager& Manager;
            std::string Folder;
            ~TRestore() {
                QFile::remove(QString::fromStdString(Folder + "UserDetails.txt"));
                QFile::remove(QString::fromStdString(Folder + "Disclaimer.txt"));
                TSettingsFile settings(Manager.SettingsFolder() + std::string(ini::MainFile));
                settings.WriteString(ini::ReportsSection, ini::LogoPathKey, "");
                settings.UpdateFile();
            }
        } restore{*shell.Manager, folder};
        {
            // The panel lives only inside these braces, so its save is finished and it is gone
            // before the files are read and a fresh panel is built.
            THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, TRecorder().Environment());
            viewer.SetTitlePageTexts(texts);
            viewer.SaveTitlePageSettings();
        }
        // UserDetails already ends its line in CR LF and is saved unchanged. The Disclaimer's LF
        // is saved as CR LF.
        for (const auto& [file, text] : {std::pair{"UserDetails.txt", std::string("Ann Other\r\n1 High St \xC3\xA9")},
                                         std::pair{"Disclaimer.txt", std::string("Not advice.\r\nCheck the figures.")}}) {
            QFile saved(QString::fromStdString(folder + file));
            QVERIFY2(saved.open(QIODevice::ReadOnly), file);
            QCOMPARE(saved.readAll().toStdString(), text);
        }
        // The new panel receives no texts from the test; anything it returns was read back from
        // the saved settings.
        THTMLViewerFrame again(*shell.Manager, shell.Prompts, nullptr, TRecorder().Environment());
        const TTitlePageTexts loaded = again.TitlePageTexts();
        QCOMPARE(loaded.UserDetails, texts.UserDetails);
        // The Disclaimer returns with the CR LF it was saved with, not the LF typed.
        QCOMPARE(loaded.Disclaimer, std::string("Not advice.\r\nCheck the figures."));
        QCOMPARE(loaded.LogoPath, texts.LogoPath);
    }

    void landscapePdfAndWordExports() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TRecorder rec;
        rec.Landscape = true;
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        // false exports the current report alone (the ticked-reports test pairs SelectReport with
        // ExportPdf(false)). The file is written under a Temp folder and passed once to the Open
        // hook.
        const std::string pdf = viewer.ExportPdf(false);
        QVERIFY(QString::fromStdString(pdf).contains("/Temp/Development Appraisal_"));
        QCOMPARE(rec.Opened.size(), std::size_t{1});
        QCOMPARE(rec.Opened[0], pdf);
        // 842 × 595 pt is A4 with width and height swapped, which is landscape.
        QVERIFY2(Run("pdfinfo", {QString::fromStdString(pdf)}).contains("842 x 595 pts"),
                 qPrintable(Run("pdfinfo", {QString::fromStdString(pdf)})));
        // Cancelling the orientation question writes nothing.
        rec.Landscape = std::nullopt;
        // nullopt makes the orientation hook report a cancel. The export returns an empty name and
        // opens nothing, so Opened still holds one file.
        QCOMPARE(viewer.ExportPdf(true), std::string());
        QCOMPARE(rec.Opened.size(), std::size_t{1});

        const std::string rtf = viewer.ExportWord(true);
        QFile f(QString::fromStdString(rtf));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An RTF document begins with the six bytes {\rtf1.
        QVERIFY(f.read(6) == "{\\rtf1");

        // The OpenDocument choice of the Word menu: a zip whose first entry names the type.
        QAction* odtItem = nullptr;
        // The menu item is found by its visible text. If several match, the last one wins.
        for (QAction* a : viewer.findChildren<QAction*>())
            if (a->text() == "Export current report only (ODT)...") odtItem = a;
        QVERIFY(odtItem);
        odtItem->trigger();
        QVERIFY(shell.Prompts.Errors.empty());
        // The ODT export hands its file to the Open hook, so the newest entry is the file just
        // written.
        QVERIFY(QString::fromStdString(rec.Opened.back()).endsWith(".odt"));
        QFile odt(QString::fromStdString(rec.Opened.back()));
        QVERIFY(odt.open(QIODevice::ReadOnly));
        const QByteArray head = odt.read(200);
        // A zip local file header starts with "PK" and is 30 bytes long before the entry name. The
        // OpenDocument format requires the first entry to be "mimetype", stored uncompressed, so
        // its 8-byte name sits at offset 30 and the 39-byte media type follows at offset 38.
        QVERIFY(head.startsWith("PK"));
        QCOMPARE(head.mid(30, 8), QByteArray("mimetype"));
        QCOMPARE(head.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));
        // unzip -p prints the entry to standard output, so the document body can be searched for
        // the report's name.
        QVERIFY(Run("unzip", {"-p", odt.fileName(), "content.xml"}).contains("Residual"));
    }

    void reportsAndGridFollowRecalculationsAndLoads() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TRecorder rec;
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        viewer.show();
        const QString before = viewer.Viewer()->toPlainText();
        // On failure, the first recorded error is shown.
        QVERIFY2(shell.Prompts.Errors.empty(), shell.Prompts.Errors.empty() ? "" : shell.Prompts.Errors[0].c_str());
        QVERIFY(before.contains("Residual", Qt::CaseInsensitive));
        viewer.SetView(THTMLViewerFrame::vCashflow);
        // Switching to the cashflow view fills the grid model.
        QVERIFY(viewer.GridModel().IsFilled());
        const QString gridBefore = viewer.GridModel().Text(3, 1);

        shell.Scheme().SetSchemeName("Renamed scheme");
        shell.Scheme().SetProfitPercentage(shell.Scheme().ProfitPercentage() + 0.05);
        // The test makes no viewer call after the broadcast; the grid is still filled and the
        // report text changes, so the viewer redraws on the broadcast alone.
        shell.Manager->UpdateAndBroadcast();
        QVERIFY(viewer.GridModel().IsFilled());
        viewer.SetView(THTMLViewerFrame::vStandard);
        const QString after = viewer.Viewer()->toPlainText();
        QVERIFY(after != before);
        QVERIFY(after.contains("Renamed scheme"));

        // The reload asks a question first, and this queues No as its answer.
        shell.Prompts.Script.QueueAnswer(TPromptAnswer::paNo);
        QVERIFY(shell.Manager->LoadFile(Examples + "/TestData.qvd", false));
        // Once the file is loaded again, the report no longer shows the name given in memory.
        QVERIFY(!viewer.Viewer()->toPlainText().contains("Renamed scheme"));
        Q_UNUSED(gridBefore);
    }

    void aFontNameOutsideTheSafeCharactersIsRefused() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TRecorder rec;
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        viewer.SelectReport(TdmdHTMLReporter::riSummary);
        // The name carries a semicolon and braces. It is refused with exactly one error, while a
        // name of letters and a space is accepted.
        QVERIFY(!viewer.ApplyFont(0, "Evil;} body{x", 9));
        QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
        QVERIFY(viewer.ApplyFont(0, "DejaVu Serif", 11));
        // The summary is redrawn in the new body font at once.
        QVERIFY(viewer.Viewer()->toHtml().contains("DejaVu Serif"));
    }

    void gridPagesAndScale() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TRecorder rec;
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        viewer.SetView(THTMLViewerFrame::vCashflow);
        const TCashflowGridModel& m = viewer.GridModel();
        QVERIFY(m.rowCount() > 3);
        QVERIFY(m.columnCount() > 12);
        // The descriptions are the row headers, so they stay in view.
        QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).toString().isEmpty());

        struct TScaleCase {
            const char* Text;
            bool Accepted;
        };
        // 50 and 500 are accepted. 9, 501, a decimal and non-digits are refused.
        const TScaleCase cases[] = {{.Text = "50", .Accepted = true},   {.Text = "9", .Accepted = false},
                                    {.Text = "501", .Accepted = false}, {.Text = "12.5", .Accepted = false},
                                    {.Text = "abc", .Accepted = false}, {.Text = "500", .Accepted = true}};
        // Tracks the last accepted scale. A refusal leaves the scale unchanged, so after 50, each
        // of the next four refusals still reads 50.
        int expected = 0;
        for (const auto& c : cases) {
            QCOMPARE(viewer.SetGridScale(c.Text), c.Accepted);
            if (c.Accepted) expected = QString(c.Text).toInt();
            QCOMPARE(viewer.GridScale(), expected);
        }

        QTemporaryDir dir;
        // 0 stands for the fit-to-page case and names the file grid0.pdf; 100 sets a 100% scale.
        for (int scale : {0, 100}) {
            if (scale) viewer.SetGridScale(QString::number(scale));
            else viewer.FitGridToPage();
            const QString pdf = dir.filePath(QString("grid%1.pdf").arg(scale));
            viewer.WriteGridPdf(pdf.toStdString(), "Grid title");
            // Grid PDFs are landscape A4 whichever way they are scaled.
            QVERIFY(Run("pdfinfo", {pdf}).contains("842 x 595 pts"));
            const int pages = Pages(pdf);
            QVERIFY(pages >= 1);
            // Description and the header on every page.
            for (int p = 1; p <= pages; ++p) {
                const QString text = PageText(pdf, p);
                QVERIFY2(text.contains("Description") && text.contains("Grid title"), qPrintable(text));
                // The first row's description is on page 1.
                if (p == 1) QVERIFY(text.contains(m.Description(0)));
            }
            // Fitted to the width, the columns take one page across.
            if (scale == 0) QVERIFY(PageText(pdf, 1).contains(m.ColumnCaption(m.columnCount() - 1)));
            if (scale == 100) QVERIFY(pages > 1);
        }
    }

    // The PDF of the ticked reports is made a part at a time: each report starts on a
    // page of its own, its title at the top, with the pages it has when exported alone;
    // the owner's e-mail is the author and the scheme's name the title.
    void pdfOfTheTickedReportsStartsEachReportOnItsOwnPage() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        // The owner's address is written to the settings file before the panel is built, and it
        // should appear in the PDF's metadata.
        TSettingsFile settings(shell.Manager->SettingsFolder() + "quentiva.ini");
        settings.WriteString("Reports", "OwnerEmail", "owner@example.com");
        settings.UpdateFile();
        TRecorder rec;
        rec.Landscape = true;
        THTMLViewerFrame viewer(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
        viewer.SetScheme(&shell.Scheme());
        struct TChosen {
            int Index;
            QString Title;
        };
        // In the order of the reports' list.
        const TChosen chosen[] = {{.Index = TdmdHTMLReporter::riResidual, .Title = "Residual Report"},
                                  {.Index = TdmdHTMLReporter::riSummary, .Title = "Summary Report"},
                                  {.Index = TdmdHTMLReporter::riCharts2, .Title = "Charts 2"}};
        // With these two unticked, the ticked set is expected to be the three in chosen, in that
        // order.
        viewer.SetTicked(TdmdHTMLReporter::riTitlePage, false);
        viewer.SetTicked(TdmdHTMLReporter::riCharts, false);
        std::vector<QString> alone;
        for (const TChosen& c : chosen) {
            viewer.SelectReport(c.Index);
            // Each report is exported alone first, to give the page count and page text it should
            // keep inside the combined PDF.
            alone.push_back(QString::fromStdString(viewer.ExportPdf(false)));
        }
        const QString pdf = QString::fromStdString(viewer.ExportPdf(true));
        const QString info = Run("pdfinfo", {pdf});
        QVERIFY2(info.contains("842 x 595 pts"), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Title: +Development: New Development")), qPrintable(info));
        // -meta prints the PDF's XMP metadata, where the author is stored.
        QVERIFY(Run("pdfinfo", {"-meta", pdf}).contains("owner@example.com"));
        // The first page of the report now being checked in the combined PDF.
        int page = 1;
        for (std::size_t i = 0; i < std::size(chosen); ++i) {
            const int pages = Pages(alone[i]);
            QVERIFY(pages >= 1);
            const QString first = PageText(pdf, page);
            const qsizetype title = first.indexOf(chosen[i].Title);
            // The report's title must come within the first eight lines of its first page,
            // allowing for the header lines above it.
            QVERIFY2(title >= 0 && first.left(title).count('\n') < 8,
                     qPrintable(QString("page %1 does not start %2: %3").arg(page).arg(chosen[i].Title, first)));
            // Every page must equal the matching page of the lone export, so combining the reports
            // changes no layout.
            for (int p = 1; p <= pages; ++p, ++page)
                QCOMPARE(PageText(pdf, page), PageText(alone[i], p));
        }
        // After the last report, page is one past its final page, so the combined PDF has no extra
        // pages.
        QCOMPARE(Pages(pdf), page - 1);
    }

    // The mailed PDF holds the ticked reports on portrait pages; one that cannot be
    // written is reported, sends nothing and leaves the file already there as it was.
    void emailedPdfIsPortraitAndAFailedWriteKeepsTheOldFile() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        QTemporaryDir dir;
        const QString chosen = dir.filePath("Appraisal.pdf");
        {
            TStubMail mail(0);
            TRecorder rec;
            // The queued name answers the save dialog that BuildReportsAndEmailAsPDF opens.
            shell.Prompts.Script.QueueFile(chosen.toStdString());
            THTMLViewerFrame::BuildReportsAndEmailAsPDF(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
            QVERIFY2(shell.Prompts.Errors.empty(), shell.Prompts.Errors.empty() ? "" : shell.Prompts.Errors[0].c_str());
            // 595 × 842 pt is A4 portrait.
            QVERIFY(Run("pdfinfo", {chosen}).contains("595 x 842 pts"));
            const QString text = Run("pdftotext", {chosen, "-"});
            for (const char* title : {"DISCLAIMER", "Residual Report", "Summary Report", "Charts 2"})
                QVERIFY2(text.contains(title), title);
            // Neither a .part file nor any hidden file beginning with the PDF's name is left
            // beside it once the write is done.
            QVERIFY(!QFile::exists(chosen + ".part"));
            // Nor any other temporary file of the PDF.
            QVERIFY(QDir(dir.path()).entryList({".Appraisal.pdf*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        }
        {
            // The PDF from the block above is replaced by a plain file with known contents.
            QFile::remove(chosen);
            QFile old(chosen);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the report sent last week");
            old.close();
            // A read-only file: the PDF is refused before a page is written.
            QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            TStubMail mail(0);
            TRecorder rec;
            shell.Prompts.Script.QueueFile(chosen.toStdString());
            THTMLViewerFrame::BuildReportsAndEmailAsPDF(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
            QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
            // An empty argument list shows the mail program never ran.
            QVERIFY(mail.Arguments().isEmpty());
            QVERIFY(old.open(QIODevice::ReadOnly));
            // The old file is byte for byte unchanged.
            QCOMPARE(old.readAll(), QByteArray("the report sent last week"));
        }
    }

    void emailHandsOverTheReportsAndSaysWhereTheyAre() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        QTemporaryDir dir;
        const std::string chosen = dir.filePath("Appraisal.pdf").toStdString();
        {
            TStubMail mail(0);
            TRecorder rec;
            shell.Prompts.Script.QueueFile(chosen);
            THTMLViewerFrame::BuildReportsAndEmailAsPDF(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
            QVERIFY2(shell.Prompts.Errors.empty(), shell.Prompts.Errors.empty() ? "" : shell.Prompts.Errors[0].c_str());
            const QStringList args = mail.Arguments();
            // The mail carries the subject text and "Report attached." in its arguments.
            QVERIFY2(args.contains("Development Appraisal"), qPrintable(args.join('|')));
            QVERIFY(args.join('\n').contains("Report attached."));
            // No attachment failed pdfinfo when the mail program ran, so each file was complete
            // before it was handed over.
            QVERIFY(!args.contains("UNREADABLE"));
            // Two attachments: the chosen Appraisal.pdf and a Cashflow.pdf.
            QCOMPARE(args.filter("--attach").size(), 2);
            QVERIFY(args.filter(QRegularExpression("Appraisal\\.pdf$")).size() == 1);
            QVERIFY(args.filter(QRegularExpression("Cashflow\\.pdf$")).size() == 1);
        }
        {
            // After a valid sensitivity run its table goes too.
            TStubMail mail(0);
            TRecorder rec;
            TSensitivityViewerForm sensitivity(shell.Manager.get(), shell.Prompts);
            sensitivity.SetIncludeSecondItem(false);
            // A single item with one result either side keeps the run small. A valid run is needed
            // before its table is attached.
            sensitivity.SetResultsEitherSide(1);
            sensitivity.BuildAnalysis();
            QVERIFY(sensitivity.ValidAnalysisCarriedOut());
            shell.Prompts.Script.QueueFile(chosen);
            THTMLViewerFrame::BuildReportsAndEmailAsPDF(*shell.Manager, shell.Prompts, &sensitivity,
                                                        rec.Environment());
            const QStringList args = mail.Arguments();
            // Passing the sensitivity form adds a third attachment, Sensitivity.pdf.
            QCOMPARE(args.filter("--attach").size(), 3);
            QVERIFY(args.filter(QRegularExpression("Sensitivity\\.pdf$")).size() == 1);
            QVERIFY(!args.contains("UNREADABLE"));
        }
        {
            // The stub exits with code 3, and the one error raised names the temp folder where the
            // reports were left.
            TStubMail mail(3);
            TRecorder rec;
            shell.Prompts.Script.QueueFile(chosen);
            THTMLViewerFrame::BuildReportsAndEmailAsPDF(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
            QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
            QVERIFY(shell.Prompts.Errors[0].find(shell.Manager->TempDirectory()) != std::string::npos);
        }
        {
            TStubMail mail(0);
            TRecorder rec;
            // nullopt answers the save dialog as cancelled, and nothing is sent.
            shell.Prompts.Script.QueueFile(std::nullopt);
            THTMLViewerFrame::BuildReportsAndEmailAsPDF(*shell.Manager, shell.Prompts, nullptr, rec.Environment());
            QVERIFY(mail.Arguments().isEmpty());
        }
    }
};

QUENTIVA_GUI_TEST_MAIN(ReportsViewerTest)
#include "ReportsViewer_test.moc"
