// The cost group editor over a real application manager: amounts by basis, triggers
// and headings, the manual payments pop-up, copies, deletions and all-or-nothing
// stores, checked against the model and the saved file.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <string>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "gui/editors/CostRowsModel.h"
#include "gui/editors/ManualPaymentsDialog.h"
#include "gui/editors/frQuenCostGroup.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

// Folder of sample schemes fixed at build time; the fixture loads TestData.qvd from it.
const std::string Examples = QUENTIVA_EXAMPLES_DIR;
using testing::TShell;

// QUENTIVA_HOME is read from the environment and a slash is added, so the round-trip file is
// written into the test's own home folder.
std::string Home() { return std::string(qgetenv("QUENTIVA_HOME").constData()) + "/"; }

// Joins every saved line with a newline into one string. Two states of a scheme can then be
// compared with ==, and equal text means nothing the file would hold has changed.
std::string SchemeText(const TQuenScheme& scheme) {
    std::string text;
    for (const auto& line : scheme.SaveToLines()) text += line + "\n";
    return text;
}

// Builds an allocation of equal shares, one month=fraction line per month starting at firstMonth,
// with each share written to six decimals and ended by CR LF. Allocation(3) gives 1=0.333333,
// 2=0.333333 and 3=0.333333; Allocation(500) puts 0.002000 on months 1 to 500.
QString Allocation(int lines, int firstMonth = 1) {
    QString text;
    const double share = 1.0 / lines;
    for (int i = 0; i < lines; ++i) text += QString("%1=%2\r\n").arg(firstMonth + i).arg(share, 0, 'f', 6);
    return text;
}

// TestData's "Site Costs" group (five lines) in a cost group editor.
struct TCostFixture {
    // Declared before Frame, so the shell, its manager and its prompts exist when the frame's
    // constructor takes them and are destroyed after the frame.
    TShell Shell;
    TQuenCostGroupFrame Frame;
    // The file is loaded after the frame is built, and SetCostGroup then hands the frame group 0
    // of that file, so the frame starts on the loaded lines.
    TCostFixture() : Frame(*Shell.Manager, Shell.Prompts) {
        Shell.Load(Examples + "/TestData.qvd");
        Frame.resize(1000, 420);
        Frame.show();
        Frame.SetCostGroup(&Group());
    }
    // Fetched again from the shell's scheme on every call, so after a copy or a deletion the
    // current group and lines are read.
    TQuenCostGroup& Group() { return *Shell.Scheme().CostGroupManager().GetCostGroup(0); }
    TQuenCost& Line(int i) { return *Group().GetCost(i); }
    // Fails the test at once if the frame did not move to the requested row.
    void Select(int row) {
        Frame.SelectRow(row);
        QCOMPARE(Frame.CurrentRow(), row);
    }
    // setText alone does not emit editingFinished, so the signal is raised by hand, as it would be
    // when a user leaves the field and the frame stores the text.
    void SetText(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        Q_EMIT edit->editingFinished();
    }
    // Picks the entry by its visible text and raises activated, which setCurrentIndex does not
    // emit. A text missing from the list fails the test with that text as the message.
    void Choose(QComboBox* box, const QString& text) {
        const int at = box->findText(text);
        QVERIFY2(at >= 0, qPrintable(text));
        box->setCurrentIndex(at);
        Q_EMIT box->activated(at);
    }
    // Column 1 of the rows model, read as display text, for example "4.000%" for a percentage
    // basis.
    QString AmountCell(int row) { return Frame.Rows()->index(row, 1).data().toString(); }
    // Saves and reads the scheme back.
    std::unique_ptr<TQuenScheme> Reloaded() {
        // Saving to a file and loading it into a new scheme shows that values survive the file,
        // not just the in-memory model.
        const std::string file = Home() + "cost-roundtrip.qvd";
        Shell.Scheme().SaveToFile(file);
        auto scheme = std::make_unique<TQuenScheme>();
        scheme->LoadFromFile(file);
        return scheme;
    }
};

}  // namespace

class CostGroupEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // UK format settings before every test, so "25,000" is read as twenty-five thousand and
    // amounts are shown with a pound sign.
    void init() { SetCurrentFormatSettings(UKFormatSettings()); }

    void amountsAreShownAndStoredByBasis() {
        struct {
            const char* Basis;
            const char* Typed;
            bool Revenue;
            double Stored;
            const char* Shown;
        } const cases[] = {
            {.Basis = "Site Costs", .Typed = "4", .Revenue = false, .Stored = 0.04, .Shown = "4.000%"},
            {.Basis = "Fixed amount/scheme", .Typed = "25,000", .Revenue = false, .Stored = 25000, .Shown = "\u00A325,000"},
            {.Basis = "Fixed amount/scheme", .Typed = "5,000", .Revenue = true, .Stored = -5000, .Shown = "\u00A35,000"},
            {.Basis = "Stamp Duty UK Residential", .Typed = "", .Revenue = false, .Stored = 0, .Shown = "UK Resi"},
        };
        for (const auto& c : cases) {
            // A fresh fixture for each case, so one case's basis change cannot carry into the
            // next.
            TCostFixture f;
            f.Select(1);
            f.Choose(f.Frame.cbBasis, c.Basis);
            // Revenue is ticked before the amount is typed, and the stored amount still comes out
            // negative.
            if (c.Revenue) f.Frame.cbRevenueItem->click();
            // An empty Typed means no amount is entered.
            if (*c.Typed != 0) f.SetText(f.Frame.edAmount, c.Typed);
            QCOMPARE(f.Line(1).Amount(), c.Stored);
            QCOMPARE(f.Line(1).RevenueItem(), c.Revenue);
            QCOMPARE(f.AmountCell(1), QString::fromUtf8(c.Shown));
        }
    }

    void stampDutyHidesTheAmountAndForcesTheSiteHeading() {
        TCostFixture f;
        f.Select(2);
        f.Choose(f.Frame.cbBasis, "Stamp Duty UK Residential");
        // isVisibleTo asks about visibility relative to the frame, so the check does not depend on
        // whether the window is actually on a screen.
        QVERIFY(!f.Frame.edAmount->isVisibleTo(&f.Frame));
        QCOMPARE(f.Line(2).Basis(), btStampDutyUKResi);
        QCOMPARE(f.Line(2).CashflowType(), cctSite);
        QVERIFY(!f.Frame.cbCashflowType->isEnabled());
        QVERIFY(!f.Frame.cbCostAppliedTo->isEnabled());
        QCOMPARE(f.Frame.cbCostAppliedTo->currentText(), QString("All"));
    }

    void triggersAreStoredAsChosen() {
        TCostFixture f;
        f.Select(3);  // Site Survey, a fixed amount
        f.Choose(f.Frame.cbBasis, "Fixed amount/unit");
        // A trigger over the sale period leaves nothing to allocate by hand, so the manual
        // payments button is disabled.
        f.Choose(f.Frame.cbManualTrigger, "For duration of Sale");
        QCOMPARE(f.Line(3).ManualTriggerType(), cmtOverSalePeriod);
        QVERIFY(!f.Frame.edManualPayments->isEnabled());

        f.Select(1);
        f.Choose(f.Frame.cbBasis, "Rent");
        QCOMPARE(f.Line(1).CashflowType(), cctSite);  // a heading the user had is kept
        f.Choose(f.Frame.cbLinkedTrigger, "Start of letting period or sale");
        QCOMPARE(f.Line(1).LinkedTriggerType(), cltStartPreSaleRentPeriod);
        f.Choose(f.Frame.cbLinkedTrigger, "Set manually");
        QVERIFY(f.Frame.edManualPayments->isEnabled());
        // The script runs on the dialog when the payments button opens it, doing what the user
        // would do.
        f.Frame.SetPaymentsScript([](TManualPaymentsDialog& d) {
            d.edStart->setText("4");
            d.spNumber->setValue(3);
            d.edInterval->setText("2");
            // Three payments starting at month 4, every 2 months, land on months 4, 6 and 8. 100/3
            // is shown as 33.3333% on the first rows and 33.3334% on the last, so the total is
            // exactly 100.00%.
            d.InsertEqualPayments();
            QCOMPARE(d.sgPayments->item(0, 1)->text(), QString("33.3333%"));
            QCOMPARE(d.sgPayments->item(2, 1)->text(), QString("33.3334%"));
            QCOMPARE(d.lbTotal->text(), QString("100.00%"));
            QTest::keyClick(&d, Qt::Key_Return);  // Enter is OK
        });
        f.Frame.edManualPayments->click();
        const TQuenCost& rent = f.Line(1);
        QVERIFY(rent.IsManuallyAllocated());
        QCOMPARE(rent.NumberOfMonthPercentages(), 3);
        QCOMPARE(rent.GetMonthPercentage(0).Month, 4);
        QCOMPARE(rent.GetMonthPercentage(2).Month, 8);
        // Stored as fractions: 33.3333% becomes 0.333333, and the last share becomes 0.333334.
        QCOMPARE(rent.GetMonthPercentage(0).Percentage, 0.333333);
        QCOMPARE(rent.GetMonthPercentage(2).Percentage, 0.333334);
        // The button caption counts the payments that were stored.
        QCOMPARE(f.Frame.edManualPayments->text(), QString("Payments x 3 (Click for details)"));
    }

    void thePaymentsPopUpRefusesBadRowsAndEscapeKeepsTheAllocation() {
        TCostFixture f;
        f.Select(3);
        f.Choose(f.Frame.cbManualTrigger, "Manually allocate payments");
        // The allocation is saved as text so it can be compared after the cancelled dialog.
        const std::string before = f.Line(3).GetMonthPercentagesAsNameValueString();
        f.Frame.SetPaymentsScript([](TManualPaymentsDialog& d) {
            d.spNumber->setValue(4);
            // Four S-curved payments; only the first two shares are checked, 16.6670% and
            // 33.3330%.
            d.InsertSCurvedPayments();
            QCOMPARE(d.sgPayments->item(0, 1)->text(), QString("16.6670%"));
            QCOMPARE(d.sgPayments->item(1, 1)->text(), QString("33.3330%"));
            // Month 3201 in row 2 makes OK refuse: the dialog stays open and the problem label
            // names row 2.
            d.sgPayments->item(1, 0)->setText("3201");
            d.btnOK->click();
            QVERIFY(d.isVisible());
            QVERIFY(d.lbProblem->text().startsWith("Row 2"));
            // Escape after the refusal closes the dialog without storing, so the line's allocation
            // text stays as it was.
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        f.Frame.edManualPayments->click();
        QCOMPARE(f.Line(3).GetMonthPercentagesAsNameValueString(), before);

        // A month past the scheme's end is warned about, and stored.
        const int late = f.Shell.Scheme().TotalNumberOfMonths() + 5;
        // A month past the scheme's length is not refused. The dialog shows a warning and accept
        // stores the month, and the frame then shows its own warning.
        f.Frame.SetPaymentsScript([late](TManualPaymentsDialog& d) {
            d.ClearAll();
            d.sgPayments->setItem(0, 0, new QTableWidgetItem(QString::number(late)));
            d.sgPayments->setItem(0, 1, new QTableWidgetItem("100%"));
            QVERIFY(d.lbWarning->isVisibleTo(&d));
            d.accept();
        });
        f.Frame.edManualPayments->click();
        QCOMPARE(f.Line(3).NumberOfMonthPercentages(), 1);
        QCOMPARE(f.Line(3).GetMonthPercentage(0).Month, late);
        QVERIFY(f.Frame.lbWarning->isVisibleTo(&f.Frame));
    }

    void longAllocationsSurviveEditsOfOtherRows() {
        TCostFixture f;
        f.Select(3);
        f.Choose(f.Frame.cbManualTrigger, "Manually allocate payments");
        f.Frame.SetPaymentsScript([](TManualPaymentsDialog& d) {
            // A one-payment allocation first makes the line manually allocated; then a long list
            // is loaded directly into the model.
            d.spNumber->setValue(1);
            d.InsertEqualPayments();
            d.accept();
        });
        f.Frame.edManualPayments->click();
        // 500 months put straight into the line, as a file from elsewhere would.
        f.Line(3).LoadMonthPercentagesFromString(Allocation(500).toStdString());
        // The formula is set on the model, and ShowCostGroup refreshes the frame, so later row
        // edits store rows built from the line as it now is.
        f.Line(3).SetBasisFormula("=A1*2");
        f.Frame.ShowCostGroup();
        f.Select(1);
        f.SetText(f.Frame.edCostName, "Legal Fees (renamed)");
        f.Select(3);
        // A 300-character name checks that names are stored at full length.
        const QString longName = QString(300, QChar('c'));
        f.SetText(f.Frame.edCostName, longName);
        const auto reloaded = f.Reloaded();
        const TQuenCost& line = *reloaded->CostGroupManager().GetCostGroup(0)->GetCost(3);
        QCOMPARE(line.NumberOfMonthPercentages(), 500);
        // Allocation(500) numbers months 1 to 500, so index 499 is month 500.
        QCOMPARE(line.GetMonthPercentage(499).Month, 500);
        QCOMPARE(line.CostName(), longName.toStdString());
        QCOMPARE(line.BasisFormula(), std::string("=A1*2"));

        // 650 lines: the pop-up shows them all and stores them.
        f.Line(3).LoadMonthPercentagesFromString(Allocation(650).toStdString());
        // Each of the 650 months gets 1/650, written as 0.001538. The dialog must open with all
        // 650 rows, and ReadGrid must count every one of them.
        f.Frame.ShowCostGroup();
        f.Select(3);
        f.Frame.SetPaymentsScript([](TManualPaymentsDialog& d) {
            QCOMPARE(d.sgPayments->rowCount(), 650);
            QCOMPARE(d.sgPayments->item(649, 0)->text(), QString("650"));
            QCOMPARE(d.ReadGrid().Count, 650);
            d.accept();
        });
        f.Frame.edManualPayments->click();
        QCOMPARE(f.Line(3).NumberOfMonthPercentages(), 650);
    }

    void aCopiedRevenueLineIsStillRevenue() {
        TCostFixture f;
        f.Select(1);  // Legal Fees
        // Legal Fees has a percentage basis, so 2.5 typed on a revenue line is stored as 2.5%
        // negated, -0.025.
        f.Frame.cbRevenueItem->click();
        f.SetText(f.Frame.edAmount, "2.5");
        const double amount = f.Line(1).Amount();
        QCOMPARE(amount, -0.025);
        // The copy is appended after the five lines as row 5 with sort index 6 and the name "Copy
        // of Legal Fees", and it keeps the revenue flag and the signed amount through a save.
        f.Frame.btnCopy->click();
        QCOMPARE(f.Frame.CurrentRow(), 5);
        QCOMPARE(f.Group().NumberOfCosts(), 6);
        const auto reloaded = f.Reloaded();
        const TQuenCost& copy = *reloaded->CostGroupManager().GetCostGroup(0)->GetCost(5);
        QCOMPARE(copy.CostName(), std::string("Copy of Legal Fees"));
        QVERIFY(copy.RevenueItem());
        QCOMPARE(copy.Amount(), amount);
        QCOMPARE(copy.SortIndex(), 6);
    }

    void afterADeletionEveryRowShowsItsOwnLine() {
        TCostFixture f;
        f.Select(1);
        // The deletion asks for confirmation first, and the queued Yes answers it.
        f.Shell.Prompts.Script.QueueAnswer(TPromptAnswer::paYes);
        f.Frame.btnDelete->click();
        QCOMPARE(f.Group().NumberOfCosts(), 4);
        // After row 1 is deleted, the four remaining rows get sort indexes 1 to 4, and each row's
        // details come from the line at that same index.
        for (int row = 0; row < 4; ++row) {
            f.Select(row);
            QCOMPARE(f.Frame.CurrentLine(), &f.Line(row));
            QCOMPARE(f.Frame.edCostName->text(), QString::fromStdString(f.Line(row).CostName()));
            QCOMPARE(f.Frame.Rows()->Rows()[static_cast<std::size_t>(row)].SortIndex, row + 1);
        }
        // A row whose sort index finds no line shows no line.
        f.Frame.Rows()->Rows()[0].SortIndex = 99;
        // Rows are matched to lines by sort index; with 99, no line matches and the frame shows no
        // line.
        f.Frame.ShowDetails(0);
        QCOMPARE(f.Frame.CurrentLine(), nullptr);
    }

    void aRowTheGroupRefusesLeavesTheFileTextIdentical() {
        // Rows as no editor control would leave them (a month beyond the range, an
        // allocation that is no list of month=fraction lines): the rows before them are
        // already written into the group when the refusal comes.
        struct TCase {
            const char* Name;
            int Row;
            // Alters one row in the model directly, in a way the controls would not allow.
            std::function<void(TCostRow&)> Spoil;
            const char* Message;
        };
        // Error messages count rows from 1, so row index 4 is reported as "Cost row 5" and row
        // index 3 as "Cost row 4".
        const TCase cases[] = {
            {"a month beyond the range on the last row", 4, [](TCostRow& row) { row.Month = TQuenCost::MaxMonth + 1; },
             "This is the error: Cost row 5"},
            {"an allocation that cannot be read on the fourth row (a fixed amount)", 3,
             [](TCostRow& row) {
                 row.ManualTrigger = "Manually allocate payments";
                 row.MonthPercentage = "half in month three";
             },
             "This is the error: Cost row 4"},
        };
        for (const TCase& c : cases) {
            TCostFixture f;
            // Row 0 is selected, so the spoiled row is never the one being edited.
            f.Select(0);
            const std::string before = SchemeText(f.Shell.Scheme());
            // Errors are cleared so that only the refusal from this store is counted.
            f.Shell.Prompts.Errors.clear();
            c.Spoil(f.Frame.Rows()->Rows()[static_cast<std::size_t>(c.Row)]);
            // The group name is changed without editingFinished, so it is stored only together
            // with the line name. The refusal must undo both.
            f.Frame.edGroupName->setText("Renamed group");
            f.SetText(f.Frame.edCostName, "Renamed line");  // stores the group
            // Identical scheme text means the rows written before the spoiled row were undone as
            // well.
            QVERIFY2(SchemeText(f.Shell.Scheme()) == before, c.Name);
            QVERIFY2(f.Shell.Prompts.Errors.size() == 1, c.Name);
            QVERIFY2(f.Shell.Prompts.Errors[0].starts_with(c.Message), f.Shell.Prompts.Errors[0].c_str());
            // The same group, its five lines, shown as they are again.
            QCOMPARE(f.Frame.CostGroup(), &f.Group());
            QCOMPARE(f.Group().NumberOfCosts(), 5);
            QCOMPARE(f.Frame.edGroupName->text(), QString::fromStdString(f.Group().GroupName()));
            QCOMPARE(f.Frame.Rows()->Rows()[0].CostName, QString::fromStdString(f.Line(0).CostName()));
        }
    }

    void aBadAmountChangesNothing() {
        TCostFixture f;
        const std::string before = SchemeText(f.Shell.Scheme());
        TCostRowsModel& rows = *f.Frame.Rows();
        // setData accepts the text "lots" into row 2's amount cell and returns true; the refusal
        // comes when the group is stored.
        QVERIFY(rows.setData(rows.index(2, 1), "lots", Qt::EditRole));
        // Events are processed so that anything the edit queued has run before the scheme text is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(SchemeText(f.Shell.Scheme()), before);
        QCOMPARE(f.Shell.Prompts.Errors.size(), std::size_t(1));
        QVERIFY(f.Shell.Prompts.Errors[0].starts_with("This is the error: Cost row 3"));
        // No bad cell remains, because the rows were reset from the model after the refusal.
        QVERIFY(!rows.FirstBadCell());  // the rows show the model again
        f.Select(1);  // moving to another row stores unchanged rows: the same text
        QCOMPARE(SchemeText(f.Shell.Scheme()), before);
        // A bad amount typed into the edit box is refused the same way: a second error is added
        // and the text does not change.
        f.SetText(f.Frame.edAmount, "abc");
        QCOMPARE(SchemeText(f.Shell.Scheme()), before);
        QCOMPARE(f.Shell.Prompts.Errors.size(), std::size_t(2));
    }
};

// Builds the test program's main for this class.
QUENTIVA_GUI_TEST_MAIN(CostGroupEditorTest)
#include "CostGroupEditor_test.moc"
