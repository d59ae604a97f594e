// The reports viewer's printing and exports: the ticked or shown reports printed or
// written as PDF, RTF or ODT, the cashflow as spreadsheets, the cashflow grid's pages,
// the sensitivity viewer's PDF, and the reports handed to the mail program. Every file
// goes to the application's temporary folder and is opened with the desktop.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/ReportSettingsReader.h"
#include "app/SettingsNames.h"
#include "app/dmQuen.h"
#include "foundation/FileReplacement.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "gui/reports/CashflowGridModel.h"
#include "gui/reports/frHTMLViewer.h"
#include "gui/sensitivity/fmSensitivityViewer.h"
#include "gui/widgets/GuiPrompts.h"
#include "gui/widgets/ShellSettings.h"
#include "render/ChartImageSource.h"
#include "render/DocumentWriters.h"
#include "render/ReportDocument.h"
#include "render/RtfWriter.h"
#include "reports/ZEBDataSetToExcel.h"
#include "reports/dmQuenHTMLReporter.h"
#include "scheme/QuenScheme.h"

namespace quentiva::gui {

namespace {

// Shows a modal dialog with Portrait ticked at the start. It returns nothing when cancelled, true
// for Landscape and false for Portrait. The radio buttons and layouts are children of the dialog
// on the stack, so they are destroyed when the function returns.
std::optional<bool> AskOrientation(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Report Orientation"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(QStringLiteral("Page layout for report"), &dialog);
    auto* inner = new QVBoxLayout(box);
    auto* portrait = new QRadioButton(QStringLiteral("Portrait"), box);
    auto* landscape = new QRadioButton(QStringLiteral("Landscape"), box);
    portrait->setChecked(true);
    inner->addWidget(portrait);
    inner->addWidget(landscape);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return landscape->isChecked();
}

// The report author read from the settings folder; the PDF exports and the mail's PDF pass it on
// as the document's author.
std::string OwnerEmail(const TQuenManager& manager) { return ReadReportAuthor(manager.SettingsFolder()); }

// Writes a file through the one file-replacement class, committed once the writer is
// done: a failure leaves the old file as it was.
template <class TWrite>
void WriteReplacing(const std::string& fileName, TWrite&& write) {
    // The file-replacement error is caught first so that its own reason is reported, and any other
    // standard exception gives its what(). Either way the caller sees one EQuentivaError that
    // names the file. Commit is reached only when the writer returns normally.
    try {
        TFileReplacement replacement(fileName);
        write(replacement);
        replacement.Commit();
    } catch (const EFileReplacementError& e) {
        throw EQuentivaError("Cannot write the file " + fileName + ": " + e.Reason());
    } catch (const std::exception& e) {
        throw EQuentivaError("Cannot write the file " + fileName + ": " + e.what());
    }
}

}  // namespace

// Each hook is a std::function that callers can replace. The screenshot tour, for example, swaps
// Open for a no-op so that nothing is opened on the desktop. PrintDialog reports true only when
// the dialog is accepted, and AskLandscape passes on AskOrientation's three outcomes.
TReportsEnvironment TReportsEnvironment::Desktop() {
    TReportsEnvironment env;
    env.HasDefaultPrinter = [] { return !QPrinterInfo::defaultPrinter().isNull(); };
    env.PrintDialog = [](QPrinter& printer) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    };
    env.AskLandscape = [] { return AskOrientation(QApplication::activeWindow()); };
    env.Open = [](const std::string& file) { OpenWithShell(file); };
    env.MailRunner = RunProgram;
    env.RandomLetters = [](int count) { return quentiva::RandomLetters(count, 26); };
    return env;
}

void THTMLViewerFrame::WriteReportsPdfFile(const std::vector<int>& reports, bool landscape, const std::string& author,
                                           const std::string& fileName) {
    // Building the request first also sets the reporter's options and scheme, and it throws when
    // there is no scheme. That is why dereferencing fScheme for the charts on the next line is
    // reached only with a scheme.
    const TDocumentRequest request = DocumentRequest(reports, landscape);
    TChartImageSource charts(*fScheme);
    const TPdfSettings settings{author, SchemeDisplayName().toStdString()};
    // Made a part at a time, so that a long scheme's pages need not all be held at once.
    WriteReplacing(fileName, [&](TFileReplacement& out) {
        WriteReportsPdf(*fHTMLReporter, charts, request, settings, out);
    });
}

std::vector<int> THTMLViewerFrame::ShownReports() const {
    // The tree's root maps to an empty list, which is what ShowReport passes when the root is
    // shown. An export of the "current" report therefore asks for the same reports as the screen.
    return fLastReportIndex == ReportRoot ? std::vector<int>{} : std::vector<int>{fLastReportIndex};
}

// ---------------------------------------------------------------- printing

void THTMLViewerFrame::PrintAllSelected() {
    // The document is assembled before any printer dialog, so a report that cannot be made fails
    // inside Guard before anything is asked. With a default printer the reports go straight to it
    // on A4, with no dialog.
    Guard([this] {
        auto doc = MakeDocument(TickedReports());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Without a default printer nothing would come out: ask where to print.
        if (!fEnv.HasDefaultPrinter() && !fEnv.PrintDialog(printer)) return;
        doc->print(&printer);
    });
}

void THTMLViewerFrame::PrintCurrent() {
    Guard([this] {
        // The sensitivity view prints nothing here; its output is its own PDF export.
        if (fView == vSensitivity) return;
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // The cashflow grid is always printed landscape and always through the dialog, and it is
        // painted page by page rather than printed as a document.
        if (fView == vCashflow) {
            printer.setPageOrientation(QPageLayout::Landscape);
            if (!fEnv.PrintDialog(printer)) return;
            PrintGrid(printer, SchemeDisplayName() + QStringLiteral(" - Cashflow Projection"));
            return;
        }
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        if (!fEnv.PrintDialog(printer)) return;
        // The shown document has lost its pages to the viewer's width (printing it would
        // add another 2 cm inside the printer's margins): print the report laid out anew,
        // its pages given the proportions of the printer's so that it scales evenly.
        auto doc = MakeDocument(ShownReports());
        // Worked example: a document page 600 wide and a printable area of 4800 by 6800 device
        // pixels give a page height of 600 × 6800 / 4800 = 850. The width check keeps a printer
        // that reports an empty area from dividing by zero.
        const QRectF area = printer.pageRect(QPrinter::DevicePixel);
        const double width = doc->pageSize().width();
        if (area.width() > 0) doc->setPageSize(QSizeF(width, width * area.height() / area.width()));
        doc->print(&printer);
    });
}

// Paints the grid in column bands and row pages, every page with the title and a header row. The
// page rectangle is moved to the origin because the painter's coordinates start at the printable
// area's corner. The call throws when the grid was never filled or the printer cannot start.
void THTMLViewerFrame::PrintGrid(QPrinter& printer, const QString& title) const {
    if (!fGridModel->IsFilled()) throw EQuentivaError("The cashflow grid is empty");
    QPainter painter;
    if (!painter.begin(&printer)) throw EQuentivaError("The printer could not be started");
    const QRectF page = printer.pageRect(QPrinter::DevicePixel).translated(-printer.pageRect(QPrinter::DevicePixel).topLeft());
    // Grid pixels to device: the screen's 96 dpi, times the scale.
    const double toDevice = printer.logicalDpiX() / 96.0;
    // Sizes in the grid's screen pixels, whatever the printer's resolution.
    QFont font = fGrid->font();
    // Example: a 9 pt grid font gives round(9 × 96 / 72) = 12 pixels. Nothing smaller than 6
    // pixels is used.
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0))));
    const QFontMetricsF fm(font);
    const double rowHeight = fm.height() + 6;
    const auto& widths = fGridModel->ColumnWidths();
    double total = fGridModel->DescriptionWidth();
    for (int w : widths) total += w;
    // A scale of 0 means fit to the page width. Example: a grid 1500 pixels wide on a page 13000
    // device pixels wide at toDevice 12.5 gives 13000 / (1500 × 12.5) ≈ 0.69. Any other value is a
    // percentage, 150 giving 1.5. Only the width is fitted; the rows still run over several pages.
    const double scale = fGridScale == 0 ? page.width() / (total * toDevice) : fGridScale / 100.0;
    const double unit = toDevice * scale;
    const double titleHeight = rowHeight * 2;
    // The usable page is measured in grid pixels, so everything after this is drawn in the grid's
    // own units, and two row heights are kept for the title.
    const double usableWidth = page.width() / unit;
    const double usableHeight = page.height() / unit - titleHeight;
    const int rows = fGridModel->rowCount(), columns = fGridModel->columnCount();
    // One row of each page goes to the header, and every page carries at least one data row,
    // however tall the rows are.
    const int rowsPerPage = std::max(1, static_cast<int>(usableHeight / rowHeight) - 1);
    QFont bold = font;
    bold.setBold(true);
    bool first = true;
    int c0 = 0;
    // Each band of columns is printed over all its row pages before the next band starts. With 300
    // rows at 40 per page and 3 bands, that makes 8 × 3 = 24 pages.
    while (c0 < columns) {
        // Columns that fit beside the descriptions.
        double x = fGridModel->DescriptionWidth();
        int c1 = c0;
        // The c1 == c0 test puts at least one column in every band, even one wider than the page,
        // so c0 always moves on and the loop ends.
        while (c1 < columns && (c1 == c0 || x + widths[static_cast<std::size_t>(c1)] <= usableWidth))
            x += widths[static_cast<std::size_t>(c1++)];
        for (int r0 = 0; r0 < rows; r0 += rowsPerPage) {
            // A new page is started between pages only; the painter already stands on the first
            // page.
            if (!first) printer.newPage();
            first = false;
            painter.save();
            painter.translate(page.topLeft());
            painter.scale(unit, unit);
            painter.setFont(bold);
            painter.drawText(QRectF(0, 0, usableWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
            painter.translate(0, titleHeight);
            const int r1 = std::min(rows, r0 + rowsPerPage);
            auto drawRow = [&](int row, double y, bool header) {
                double cx = 0;
                const QRectF d(cx, y, fGridModel->DescriptionWidth(), rowHeight);
                // Stripes follow the absolute row number, so the pattern continues across pages. x
                // is the width of the descriptions plus the band's columns, so the stripe covers
                // just the printed cells.
                if (!header && row % 2 == 1) painter.fillRect(QRectF(0, y, x, rowHeight), QColor(238, 238, 238));
                painter.setFont(header || fGridModel->IsHeadingRow(row) ? bold : font);
                painter.setPen(Qt::black);
                painter.drawText(d.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 header ? QStringLiteral("Description") : fGridModel->Description(row));
                cx += fGridModel->DescriptionWidth();
                for (int c = c0; c < c1; ++c) {
                    const double w = widths[static_cast<std::size_t>(c)];
                    painter.drawText(QRectF(cx, y, w, rowHeight).adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                                     header ? fGridModel->ColumnCaption(c) : fGridModel->Text(row, c));
                    cx += w;
                }
                // A pen width of 0 is cosmetic: the rule stays one device pixel wide at any scale.
                painter.setPen(QPen(QColor(192, 192, 192), 0));
                painter.drawLine(QPointF(0, y + rowHeight), QPointF(cx, y + rowHeight));
            };
            // The header row sits at y = 0 on every page, and the data rows follow from one row
            // height down.
            drawRow(-1, 0, true);
            for (int r = r0; r < r1; ++r) drawRow(r, rowHeight * (r - r0 + 1), false);
            painter.restore();
        }
        c0 = c1;
    }
    painter.end();
}

void THTMLViewerFrame::WriteGridPdf(const std::string& fileName, const QString& title) const {
    // The PDF goes to the replacement's temporary file. An empty or unreadable result throws
    // before Commit, so a file already under that name stays as it was.
    WriteReplacing(fileName, [&](TFileReplacement& out) {
        // The printer writes the replacement's file by name.
        const std::string& temporary = out.TemporaryPath();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(temporary));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(8.89, 8.89, 8.89, 8.89), QPageLayout::Millimeter);
        printer.setDocName(title);
        printer.setCreator(QStringLiteral("ZEB Corvane"));
        PrintGrid(printer, title);
        std::error_code ec;
        // file_size reports an error through ec instead of throwing, so both an empty file and a
        // missing file end in the same error.
        if (std::filesystem::file_size(temporary, ec) == 0 || ec) throw EQuentivaError("nothing was written");
    });
}

// ---------------------------------------------------------------- exports

std::string THTMLViewerFrame::ExportFolder() const { return fManager.TempDirectory(); }

std::string THTMLViewerFrame::ExportPdf(bool allSelected) {
    // Cancelling the orientation dialog returns an empty name, and nothing is written or opened.
    const auto landscape = fEnv.AskLandscape();
    if (!landscape) return {};
    const std::vector<int> reports = allSelected ? TickedReports() : ShownReports();
    // Names are appended straight onto the folder, so the folder's text must end in a separator.
    // The random letters make each export a new file name.
    const std::string file = ExportFolder() + "Development Appraisal_" + fEnv.RandomLetters(4) + ".pdf";
    WriteReportsPdfFile(reports, *landscape, OwnerEmail(fManager), file);
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportWord(bool allSelected, bool odt) {
    // Unlike the PDF export, no orientation is asked here. ODT is written as it stands, and RTF
    // with a default page setup.
    const std::vector<int> reports = allSelected ? TickedReports() : ShownReports();
    auto doc = MakeDocument(reports);
    const std::string file = ExportFolder() + "ZEBCorvaneReport_" + fEnv.RandomLetters(4) + (odt ? ".odt" : ".rtf");
    WriteReplacing(file, [&](TFileReplacement& out) {
        if (odt) WriteOdt(*doc, out);
        else WriteRtf(*doc, TPageSetup{}, out);
    });
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportCashflowToExcel(bool vertical) {
    // Without a scheme nothing is written and the name is empty. The reporter writes the workbook
    // itself, not through WriteReplacing.
    if (!fScheme) return {};
    const std::string file = ExportFolder() + (vertical ? "VerticalCashflow_" : "HorizontalCashflow_") +
                             fEnv.RandomLetters(4) + ".xlsx";
    if (vertical) TdmdHTMLReporter::ExportVerticalCashflowToExcel(*fScheme, file);
    else TdmdHTMLReporter::ExportHorizontalCashflowToExcel(*fScheme, file);
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportGridToExcel() {
    // The grid is filled first when it is empty, so this works from any view.
    if (!fGridModel->IsFilled()) FillGrid();
    const std::string file = ExportFolder() + "DeveloperCashflowExport_" + fEnv.RandomLetters(3) + ".xlsx";
    TZEBDataSetToExcel excel;
    excel.Title1 = SchemeDisplayName().toStdString() + " - Cashflow Projection";
    // The exporter reads the model's table through this pointer, and the model lives as long as
    // the panel.
    excel.DataSet = &fGridModel->Table();
    excel.Execute(file);
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportSensitivityPdf() {
    // The missing analysis is reported here rather than thrown, and the name comes back empty.
    if (!fSensitivityViewer || !fSensitivityViewer->ValidAnalysisCarriedOut()) {
        fPrompts.ShowError("There is no sensitivity analysis to export: build one first");
        return {};
    }
    const std::string file = ExportFolder() + "Sensitivity_" + fEnv.RandomLetters(4) + ".pdf";
    fSensitivityViewer->ExportPdf(file);
    fEnv.Open(file);
    return file;
}

// ---------------------------------------------------------------- e-mail

void THTMLViewerFrame::BuildReportsAndEmailAsPDF(TQuenManager& manager, IQuenGuiPrompts& prompts,
                                                 TSensitivityViewerForm* sensitivity, TReportsEnvironment env) {
    // Declared outside the try so that the error message can point to the folder once it is known.
    // The cashflow and sensitivity PDFs are written before the file dialog, so after a cancel they
    // remain in that folder.
    std::string folder;
    try {
        folder = manager.TempDirectory();
        // A panel without a window does the work, so the steps are those of the window.
        THTMLViewerFrame panel(manager, prompts, sensitivity, env);
        panel.SetScheme(&manager.Scheme());
        panel.SetView(vCashflow);
        const std::string cashflow = folder + "Cashflow.pdf";
        panel.WriteGridPdf(cashflow, panel.SchemeDisplayName() + QStringLiteral(" - Cashflow Projection"));
        std::string sensitivityFile;
        if (sensitivity && sensitivity->ValidAnalysisCarriedOut()) {
            sensitivityFile = folder + "Sensitivity.pdf";
            sensitivity->ExportPdf(sensitivityFile);
        }
        TFileDialogOptions options;
        options.Title = "Save the reports as PDF";
        options.InitialDirectory = folder;
        options.InitialFileName = "Development Appraisal.pdf";
        options.DefaultExtension = ".pdf";
        options.Filter = "PDF File (*.pdf)|*.pdf";
        const auto chosen = prompts.ChooseFileToSave(options);
        if (!chosen) return;  // Cancelled: nothing is sent.
        // The mailed reports are always portrait, and they are the ticked reports as set by a
        // fresh tree's defaults.
        panel.WriteReportsPdfFile(panel.TickedReports(), false, OwnerEmail(manager), *chosen);
        TMailMessage message;
        message.Subject = "Development Appraisal";
        message.Body = "Report attached.\n";
        const std::string tutorial = manager.TutorialsPageAddress();
        const std::string installer = ReadShellLinks(manager.SettingsFolder() + std::string(ini::MainFile)).Installer;
        // The blank line and each address are added only when there is something to add. With
        // neither a tutorial page nor an installer link, the body stays one line.
        if (!tutorial.empty() || !installer.empty()) message.Body += "\n";
        if (!tutorial.empty()) message.Body += tutorial + "\n";
        if (!installer.empty()) message.Body += installer + "\n";
        // Attachment order: the chosen reports PDF, then the cashflow, then the sensitivity PDF
        // when one was made.
        message.Attachments.push_back(*chosen);
        message.Attachments.push_back(cashflow);
        if (!sensitivityFile.empty()) message.Attachments.push_back(sensitivityFile);
        SendMailThroughClient(message, env.MailRunner, folder + "Attachments/");
        prompts.Inform("The reports were handed to your mail program. If they are not attached, you will find "
                       "them in the folder " + folder);
    } catch (const std::exception& e) {
        // The folder is named only when the temporary directory was obtained before the failure.
        prompts.ShowError(std::string(e.what()) +
                          (folder.empty() ? std::string() : "\nThe reports are in the folder " + folder));
    }
}

}  // namespace quentiva::gui
