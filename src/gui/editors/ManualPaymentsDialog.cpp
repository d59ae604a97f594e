/*
 * Edits one cost line's allocation, a text of month=fraction lines, through a two-column grid of
 * months and percentages. Fill parses the text into rows. Each cell edit runs Refresh, which
 * re-reads the whole grid with ReadGrid and redraws the total, the marked problem row, the
 * out-of-period warning and the bar chart. The autofill buttons and Clear All rewrite the grid
 * with change handling held off, then refresh once. accept reads the grid again and stores that
 * reading in fAccepted only when every filled row is valid.
 */
#include "gui/editors/ManualPaymentsDialog.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "components/ManualPayments.h"
#include "gui/widgets/EditorSupport.h"
#include "gui/widgets/GuiPrompts.h"
#include "foundation/NumberFormat.h"
#include "gui/widgets/ZEBrzEdit.h"

namespace quentiva::gui {

namespace {

// Splits on any run of CR and LF characters and trims each line, so blank and whitespace-only
// lines drop out: "3=0.5\r\n\r\n 4=0.5 " gives "3=0.5" and "4=0.5".
QStringList AllocationLines(const QString& monthPercentage) {
    QStringList lines;
    for (const QString& line : monthPercentage.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

// For example, a share of 250000 millionths prints as 25.0000%.
QString PercentText(std::int64_t share) {
    // Millionths of the cost are ten-thousandths of a percent.
    return ToQ(FormatFloat("0.0000", static_cast<double>(share) / 10000.0)) + "%";
}

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

// Counts non-blank lines without checking them, so "1=0.5\r\n2=0.5" gives "Payments x 2 (Click for
// details)" even if a line would fail in the grid.
QString PaymentsCaption(const QString& monthPercentage) {
    return QStringLiteral("Payments x %1 (Click for details)").arg(AllocationLines(monthPercentage).size());
}

TManualPaymentsDialog::TManualPaymentsDialog(const QString& monthPercentage, int lastSchemeMonth, QWidget* parent,
                                             IQuenGuiPrompts* prompts)
    : QDialog(parent), fLastSchemeMonth(lastSchemeMonth), fPrompts(prompts), fAccepted(monthPercentage) {
    setObjectName("fmManualPayments");
    setWindowTitle(QStringLiteral("Manually allocated payments"));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    sgPayments = new QTableWidget(MinimumRows, 2, this);
    sgPayments->setObjectName("sgPayments");
    sgPayments->setHorizontalHeaderLabels({"Month", "Percentage"});
    sgPayments->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sgPayments->verticalHeader()->setDefaultSectionSize(22);
    sgPayments->setMinimumWidth(230);
    left->addWidget(sgPayments, 1);
    lbTotal = new QLabel(this);
    lbTotal->setObjectName("lbTotal");
    lbTotal->setStyleSheet("font-weight: bold;");
    left->addWidget(lbTotal);
    lbProblem = new QLabel(this);
    lbProblem->setObjectName("lbProblem");
    lbProblem->setStyleSheet("color: #a00000;");
    lbProblem->setWordWrap(true);
    lbProblem->hide();
    left->addWidget(lbProblem);
    outer->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    auto* autofill = new QGroupBox(QStringLiteral("Autofill"), this);
    auto* grid = new QGridLayout(autofill);
    grid->addWidget(new QLabel(QStringLiteral("Insert payments from"), autofill), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start Month"), autofill), 1, 0);
    edStart = new TZEBrzEdit(autofill, dtNumber, 0);
    edStart->setObjectName("edStart");
    edStart->SetCaption("Start Month");
    edStart->SetValue(1);
    grid->addWidget(edStart, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of Payments"), autofill), 2, 0);
    spNumber = new QSpinBox(autofill);
    spNumber->setObjectName("spNumber");
    spNumber->setRange(1, 360);
    spNumber->setValue(1);
    grid->addWidget(spNumber, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Interval of"), autofill), 3, 0);
    edInterval = new TZEBrzEdit(autofill, dtNumberSuffix, 0);
    edInterval->setObjectName("edInterval");
    edInterval->SetCaption("Interval of");
    edInterval->SetSuffix(" month(s)");
    edInterval->SetValue(1);
    grid->addWidget(edInterval, 3, 1);
    btnEqual = new QPushButton(QStringLiteral("Insert Equal Payments"), autofill);
    btnEqual->setObjectName("btnEqual");
    btnSCurved = new QPushButton(QStringLiteral("Insert S-Curved Payments"), autofill);
    btnSCurved->setObjectName("btnSCurved");
    grid->addWidget(btnEqual, 4, 0, 1, 2);
    grid->addWidget(btnSCurved, 5, 0, 1, 2);
    right->addWidget(autofill);
    btnClearAll = new QPushButton(QStringLiteral("Clear All"), this);
    btnClearAll->setObjectName("btnClearAll");
    right->addWidget(btnClearAll, 0, Qt::AlignLeft);
    lbWarning = new QLabel(
        QStringLiteral("You may have some manually allocated costs outside the development period."), this);
    lbWarning->setObjectName("lbWarning");
    lbWarning->setWordWrap(true);
    lbWarning->setStyleSheet("color: #a00000;");
    lbWarning->hide();
    right->addWidget(lbWarning);
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chPayments = new QChartView(chart, this);
    chPayments->setObjectName("chPayments");
    chPayments->setRenderHint(QPainter::Antialiasing);
    chPayments->setMinimumSize(360, 200);
    right->addWidget(chPayments, 1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    right->addWidget(btnOK, 0, Qt::AlignRight);
    outer->addLayout(right, 1);

    connect(btnEqual, &QPushButton::clicked, this, [this] { InsertEqualPayments(); });
    connect(btnSCurved, &QPushButton::clicked, this, [this] { InsertSCurvedPayments(); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { ClearAll(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    // Each user edit re-reads the whole grid. While a fill is writing cells, fFilling suppresses
    // this, so Refresh runs once afterwards instead of once per cell.
    connect(sgPayments, &QTableWidget::cellChanged, this, [this] {
        if (!fFilling) Refresh();
    });
    Fill(monthPercentage);
    // fOpened holds the grid's reading, not the raw text, so accept compares like with like: an
    // allocation that is only reformatted by the round trip through the grid still counts as
    // unchanged.
    fOpened = ReadGrid().MonthPercentage;
    resize(780, 480);
}

void TManualPaymentsDialog::Fill(const QString& monthPercentage) {
    TUpdatingScope filling(fFilling);
    const QStringList lines = AllocationLines(monthPercentage);
    sgPayments->clearContents();
    // The grid never drops below MinimumRows rows and grows to fit a longer allocation; 750 lines
    // give 750 rows.
    sgPayments->setRowCount(std::max<int>(MinimumRows, static_cast<int>(lines.size())));
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const int equals = static_cast<int>(line.indexOf('='));
        // A line without '=' becomes a month with an empty percentage, which ReadGrid then skips
        // as an unfilled row.
        const QString month = equals < 0 ? line : line.left(equals).trimmed();
        QString percent;
        if (equals >= 0) {
            const std::optional<double> fraction = FileTextToFloat(FromQ(line.mid(equals + 1).trimmed()));
            // A fraction that parses is shown as a percentage. One that does not is kept as typed,
            // so Refresh marks its row instead of the value being lost.
            percent = fraction ? PercentText(PaymentShareOf(*fraction)) : line.mid(equals + 1).trimmed();
        }
        sgPayments->setItem(k, 0, Cell(month));
        sgPayments->setItem(k, 1, Cell(percent));
    }
    sgPayments->scrollToTop();
    Refresh();
}

// Rows with either cell blank are skipped. The first filled row that fails stops the reading, and
// the totals then cover only the rows above it. Rows are read in grid order, and duplicate months
// are not merged: each row adds its own line.
TPaymentsReading TManualPaymentsDialog::ReadGrid() const {
    TPaymentsReading reading;
    for (int r = 0; r < sgPayments->rowCount(); ++r) {
        const QTableWidgetItem* monthItem = sgPayments->item(r, 0);
        const QTableWidgetItem* percentItem = sgPayments->item(r, 1);
        const QString monthText = monthItem != nullptr ? monthItem->text().trimmed() : QString();
        const QString percentText = percentItem != nullptr ? percentItem->text().trimmed() : QString();
        if (monthText.isEmpty() || percentText.isEmpty()) continue;
        bool monthOk = false;
        const double month = monthText.toDouble(&monthOk);
        // The month must be a whole number from 1 to HighestMonth: "2.5", "0" and "abc" each stop
        // the reading here.
        if (!monthOk || month != std::floor(month) || month < 1 || month > HighestMonth) {
            reading.Problem = "Row " + std::to_string(r + 1) + ": the month must be a whole number from 1 to " +
                              std::to_string(HighestMonth);
            reading.ProblemRow = r;
            return reading;
        }
        QString number = percentText;
        // A '%' anywhere in the cell is simply removed, so "12.5%" and "12.5" read alike.
        number.remove('%');
        const std::optional<double> percent = TextToFloat(FromQ(number.trimmed()));
        // Negative percentages pass; only unreadable text or a magnitude above 1e9 is refused.
        if (!percent || std::fabs(*percent) > 1e9) {
            reading.Problem = "Row " + std::to_string(r + 1) + ": the percentage is not a number";
            reading.ProblemRow = r;
            return reading;
        }
        const std::int64_t share = PaymentShareOf(*percent / 100.0);
        // The line is rebuilt from the share, not from the typed text, so the stored form does not
        // depend on how the user typed it.
        reading.MonthPercentage += QString::number(static_cast<int>(month)) + "=" + ToQ(PaymentShareText(share)) + "\r\n";
        reading.Count += 1;
        reading.Total += share;
        reading.LastMonth = std::max(reading.LastMonth, static_cast<int>(month));
    }
    return reading;
}

void TManualPaymentsDialog::Refresh() {
    const TPaymentsReading reading = ReadGrid();
    for (int r = 0; r < sgPayments->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            if (QTableWidgetItem* item = sgPayments->item(r, c))
                item->setBackground(r == reading.ProblemRow ? QColor(255, 210, 210) : QBrush());
    lbProblem->setVisible(reading.Problem.has_value());
    if (reading.Problem) lbProblem->setText(ToQ(*reading.Problem));
    // Total is in millionths, so dividing by 10000 gives percent: 995000 shows as "99.50%".
    lbTotal->setText(ToQ(FormatFloat("0.00", static_cast<double>(reading.Total) / 10000.0)) + "%");
    // Anything but the whole cost leaves part of it unpaid, or pays it more than once.
    lbTotal->setStyleSheet(reading.Total == PaymentWhole ? "font-weight: bold;" : "font-weight: bold; color: #c00000;");
    // Months beyond the scheme's last month are only warned about; ReadGrid still accepts them.
    lbWarning->setVisible(reading.LastMonth > fLastSchemeMonth);

    QChart* chart = chPayments->chart();
    // The old bar series is removed before the new one is added, so bars from earlier readings do
    // not pile up.
    chart->removeAllSeries();
    auto* x = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    if (x == nullptr || y == nullptr) {
        // The axes are made once and kept; each drawing replaces their contents.
        x = new QBarCategoryAxis;
        y = new QValueAxis;
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
    }
    x->clear();
    auto* set = new QBarSet(QStringLiteral("Percentage"));
    set->setColor(QColor(31, 78, 121));
    QStringList months;
    double top = 0;
    for (const QString& line : AllocationLines(reading.MonthPercentage)) {
        const int equals = static_cast<int>(line.indexOf('='));
        months << line.left(equals);
        const double percent = line.mid(equals + 1).toDouble() * 100;
        *set << percent;
        top = std::max(top, percent);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    x->append(months);
    // Past 24 bars the labels turn vertical, and past 60 they are hidden.
    x->setLabelsAngle(months.size() > 24 ? -90 : 0);
    x->setLabelsVisible(months.size() <= 60);
    // With no positive bar, as after Clear All, the range falls back to 0 to 1 so the axis still
    // has a span. Otherwise 10% headroom sits above the tallest bar.
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->applyNiceNumbers();
    y->setLabelFormat("%.1f%%");
    series->attachAxis(x);
    series->attachAxis(y);
}

// Empties every cell but keeps the row count. The Refresh that follows then shows a 0.00% total
// and an empty chart.
void TManualPaymentsDialog::ClearAll() {
    {
        TUpdatingScope filling(fFilling);
        sgPayments->clearContents();
    }
    Refresh();
}

// Truncates start and interval to whole numbers and replaces the grid with n months start,
// start+interval and so on, each with its equal or S-curved share. With start 3, interval 2 and 4
// payments, the months are 3, 5, 7 and 9.
void TManualPaymentsDialog::InsertPayments(bool sCurved) {
    edStart->FormatData();
    edInterval->FormatData();
    const int start = WholeNumberOf(std::trunc(edStart->Value()));
    const int interval = WholeNumberOf(std::trunc(edInterval->Value()));
    const int n = spNumber->value();
    {
        TUpdatingScope filling(fFilling);
        sgPayments->clearContents();
        if (n > 0) {
            const std::vector<std::int64_t> shares = sCurved ? SCurvedPaymentShares(n) : EqualPaymentShares(n);
            if (n > sgPayments->rowCount()) sgPayments->setRowCount(n);
            for (int i = 0; i < n; ++i) {
                // Computed in 64 bits so a large start or interval cannot overflow. A month beyond
                // HighestMonth is still written, and Refresh then marks it.
                const long long month = static_cast<long long>(start) + static_cast<long long>(i) * interval;
                sgPayments->setItem(i, 0, Cell(QString::number(month)));
                sgPayments->setItem(i, 1, Cell(PercentText(shares[static_cast<std::size_t>(i)])));
            }
        }
    }
    Refresh();
}

void TManualPaymentsDialog::InsertEqualPayments() { InsertPayments(false); }
void TManualPaymentsDialog::InsertSCurvedPayments() { InsertPayments(true); }

// Stores the allocation and closes only when the grid reads without a problem. A problem row keeps
// the dialog open with that row marked.
void TManualPaymentsDialog::accept() {
    const TPaymentsReading reading = ReadGrid();
    if (reading.Problem) {
        // The allocation stays as stored until every filled row reads.
        Refresh();
        return;
    }
    // An allocation the dialog was opened with is stored again without a question.
    if (reading.Total != PaymentWhole && reading.MonthPercentage != fOpened && fPrompts != nullptr) {
        // With a total of 995000 millionths, total is 99.5, so the question says 0.50% of the cost
        // would never be paid.
        const double total = static_cast<double>(reading.Total) / 10000.0;
        const std::string rest = FormatFloat("0.00", std::fabs(100 - total)) + "%";
        const std::string question =
            "The payments add up to " + FormatFloat("0.00", total) + "%, not 100%: " + rest +
            (total < 100 ? " of the cost would never be paid" : " more than the cost would be paid") +
            ". Store them as they are?";
        // Cancel leaves the dialog open and fAccepted untouched.
        if (!fPrompts->ConfirmOkCancel(question)) return;
    }
    fAccepted = reading.MonthPercentage;
    QDialog::accept();
}

}  // namespace quentiva::gui
