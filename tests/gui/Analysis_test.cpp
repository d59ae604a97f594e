// The explanation of the summary's figures, opened from the main window.
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

#include "GuiTestMain.h"
#include "support/TempFolder.h"
#include "gui/analysis/CompareWindow.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "ShellFixture.h"
#include "gui/analysis/ExplainDialog.h"
#include "ledger/QuenCashflow.h"

namespace quentiva::testing {

namespace {

// QUENTIVA_EXAMPLES_DIR comes from the build; every test here opens the same example scheme from
// it.
const std::string TestData = std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd";

// The top-level rows of the explanation add up to its figure, to the cent, and the
// tree shows each of them with its amount.
void CheckTopLevelAddsUp(const gui::TExplainDialog& dialog) {
    const TExplanationNode& tree = dialog.Explanation().Tree;
    QVERIFY(tree.PartsAddUp);
    QVERIFY(!tree.Parts.empty());
    double sum = 0;
    for (const auto& part : tree.Parts) sum += part.Amount;
    // Amounts are compared in whole cents through llround(x * 100), so floating-point error in the
    // sum cannot fail a match: 0.1 + 0.2 gives 30 cents, just as 0.3 does.
    QCOMPARE(std::llround(sum * 100), std::llround(tree.Amount * 100));
    QTreeWidget* view = dialog.Tree();
    // Every part, then the total.
    QCOMPARE(view->topLevelItemCount(), static_cast<int>(tree.Parts.size()) + 1);
    // Column 2 holds the amount text, formatted as money in the same way the dialog formats it.
    for (int i = 0; i < static_cast<int>(tree.Parts.size()); ++i)
        QCOMPARE(view->topLevelItem(i)->text(2), gui::ExplainAmountText(tree.Parts[static_cast<std::size_t>(i)].Amount,
                                                                        TFigureUnit::fuMoney));
    QCOMPARE(view->topLevelItem(view->topLevelItemCount() - 1)->text(2),
             gui::ExplainAmountText(tree.Amount, TFigureUnit::fuMoney));
}

}  // namespace

class AnalysisTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildCostsExplainedFromTheSummaryAddUpToTheCent() {
        TShell shell;
        shell.Load(TestData);
        // Kept for the comparison at the end.
        const std::vector<std::string> before = shell.Scheme().SaveToLines();
        const double buildCosts = shell.Scheme().Cashflow().GetTotalBuildCosts();

        // The dialog is handed to the test, which deletes it at the end.
        gui::TExplainDialog* dialog = shell.Summary().ExplainField(shell.Summary().edBuildCosts);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Explain: %1").arg(QString::fromStdString(
                                                                           dialog->Explanation().Caption)));
        // The tree's total must equal the cashflow's build costs to the cent.
        QCOMPARE(std::llround(dialog->Explanation().Tree.Amount * 100), std::llround(buildCosts * 100));
        CheckTopLevelAddsUp(*dialog);
        // Expanded one level: the top rows are open, their children closed.
        QTreeWidgetItem* first = dialog->Tree()->topLevelItem(0);
        QVERIFY(first->isExpanded());
        for (int c = 0; c < first->childCount(); ++c) QVERIFY(!first->child(c)->isExpanded());

        // One month of the ledger: the rows are that month's entries and still add up.
        QVERIFY(dialog->MonthSelector() != nullptr);
        // One entry per month of the scheme, plus one more.
        QCOMPARE(dialog->MonthSelector()->count(), shell.Scheme().TotalNumberOfMonths() + 1);
        // The month of the first entry the whole-cashflow explanation lists.
        int month = 0;
        for (const auto& part : dialog->Explanation().Tree.Parts)
            for (const auto& entry : part.Parts)
                if (month == 0 && entry.Month > 0 && std::fabs(entry.Amount) > 0.005) month = entry.Month;
        QVERIFY(month > 0);
        // Rebuilds the explanation for that month; both the explanation's Month and the selector's
        // current entry must follow.
        dialog->ShowMonth(month);
        QCOMPARE(dialog->Explanation().Month, month);
        QCOMPARE(dialog->MonthSelector()->currentData().toInt(), month);
        CheckTopLevelAddsUp(*dialog);
        // A single month's total must be smaller than the whole build costs, so the rows now come
        // from that month alone.
        QVERIFY(std::fabs(dialog->Explanation().Tree.Amount) < std::fabs(buildCosts));

        // Explaining works on a copy: the open scheme is as it was.
        QCOMPARE(shell.Scheme().SaveToLines(), before);
        delete dialog;
    }

    void doubleClickOnAReadOnlyFigureOpensItsExplanation() {
        TShell shell;
        shell.Load(TestData);
        // The summary's gross value field is read-only, which is the kind of field a double-click
        // opens an explanation for.
        QVERIFY(shell.Summary().edGrossValue->isReadOnly());
        QTest::mouseDClick(shell.Summary().edGrossValue, Qt::LeftButton);
        // The dialog is found as a child of the main window, because no call returns it.
        auto* dialog = shell.Window->findChild<gui::TExplainDialog*>();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->Explanation().Key, std::string("GrossValue"));
        QCOMPARE(std::llround(dialog->Explanation().Tree.Amount * 100),
                 std::llround(shell.Scheme().UnitManager().GetTotalGrossValue() * 100));
        // The gross value explanation gets no month selector, unlike the build costs one.
        QVERIFY(dialog->MonthSelector() == nullptr);
        delete dialog;
    }

    void compareWithItselfShowsNoDifferences() {
        TShell shell;
        shell.Load(TestData);
        // The queued file answers the file prompt the comparison raises, so no dialog waits for a
        // user.
        shell.Prompts.Script.QueueFile(TestData);
        gui::TCompareWindow* window =
            gui::CompareWithFile(shell.Scheme(), shell.Manager->CurrentFileName(), shell.Prompts, shell.Window.get());
        QVERIFY(window != nullptr);
        const TSchemeComparison& c = window->Comparison();
        QVERIFY(!c.Figures.empty());
        // Every figure must differ by less than half a cent, and a failing figure's key is
        // printed.
        for (const auto& f : c.Figures) QVERIFY2(std::llround(f.Difference * 100) == 0, f.Key.c_str());
        QVERIFY(c.Changes.empty());
        QCOMPARE(window->Inputs()->rowCount(), 0);
        QCOMPARE(window->Figures()->rowCount(), static_cast<int>(c.Figures.size()));
        QVERIFY(window->CurrencyBanner()->isHidden());
        delete window;
    }

    void compareListsTheOneChangedBuildCost() {
        TTempFolder folder;
        const std::string changed = folder.File("Changed.qvd");
        double oldRate = 0;
        {
            // The changed copy is saved inside this block, so its scheme is gone before the shell
            // loads the original.
            TQuenScheme scheme;
            scheme.LoadFromFile(TestData);
            TQuenUnit& unit = scheme.UnitManager().GetUnit(0);
            oldRate = unit.BuildRate();
            // Raising one unit's build rate by 10 is the only input change, so exactly one change
            // is expected.
            unit.SetBuildRate(oldRate + 10);
            scheme.SaveToFile(changed);
        }
        TShell shell;
        shell.Load(TestData);
        const std::vector<std::string> before = shell.Scheme().SaveToLines();
        // The comparison is expected to name unit 0 by the first of the scheme's unique unit
        // names.
        const std::string unitName = UniqueUnitNames(shell.Scheme()).front();
        shell.Prompts.Script.QueueFile(changed);
        gui::TCompareWindow* window = gui::CompareWithFile(shell.Scheme(), "", shell.Prompts, shell.Window.get());
        QVERIFY(window != nullptr);
        const TSchemeComparison& c = window->Comparison();
        QCOMPARE(c.Changes.size(), std::size_t{1});
        QCOMPARE(c.Changes[0].Object, "Unit " + unitName);
        QCOMPARE(window->Inputs()->rowCount(), 1);
        QCOMPARE(window->Inputs()->item(0, 1)->text(), QString::fromStdString(c.Changes[0].Property));
        // The bridge's steps take A's result to B's.
        double steps = 0;
        for (const auto& step : c.Bridge) steps += step.Amount;
        // Adding every bridge step to the starting result must give the other file's result to the
        // cent; the next check makes sure the two results differ.
        QCOMPARE(std::llround((c.BridgeFrom + steps) * 100), std::llround(c.BridgeTo * 100));
        QVERIFY(std::llround((c.BridgeTo - c.BridgeFrom) * 100) != 0);
        QCOMPARE(shell.Scheme().SaveToLines(), before);
        delete window;
    }

    void unreadableFileOpensNothingAndLeavesTheSchemeAlone() {
        TTempFolder folder;
        const std::string bad = folder.File("Broken.qvd");
        WriteWholeFile(bad, "this is not a scheme\n\x01\x02");
        TShell shell;
        shell.Load(TestData);
        const std::vector<std::string> before = shell.Scheme().SaveToLines();
        for (const std::string& file : {bad, folder.File("Missing.qvd")}) {
            // Cleared on each pass, so the count below covers this file's errors alone.
            shell.Prompts.Errors.clear();
            shell.Prompts.Script.QueueFile(file);
            // Neither the unparseable file nor the missing one gives a window, and each raises
            // exactly one error.
            QVERIFY(gui::CompareWithFile(shell.Scheme(), "", shell.Prompts, shell.Window.get()) == nullptr);
            QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
            QVERIFY(shell.Window->findChild<gui::TCompareWindow*>() == nullptr);
            QCOMPARE(shell.Scheme().SaveToLines(), before);
        }
    }
};

}  // namespace quentiva::testing

QUENTIVA_GUI_TEST_MAIN(quentiva::testing::AnalysisTest)
#include "Analysis_test.moc"
