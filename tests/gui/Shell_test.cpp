// The main window over a real application manager: the summary's figures and inputs,
// the saved status, closing, the tree and the actions' enabling, and the scheme
// details editor. Every question is scripted; an unexpected one fails the test.
#include <QAction>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <functional>
#include <memory>

#include "GuiTestMain.h"
#include "ScriptedGuiPrompts.h"
#include "ShellFixture.h"
#include "app/dmQuen.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenUnitSale.h"
#include "components/QuenUnitSalesManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"
#include "gui/shell/MainWindow.h"
#include "gui/editors/ManagerFrames.h"
#include "gui/shell/SavedFilesFrame.h"
#include "gui/shell/QtUserPrompts.h"
#include "gui/shell/QuenActions.h"
#include "gui/editors/SchemeFrame.h"
#include "gui/shell/SchemeTreeFrame.h"
#include "gui/shell/SummaryPanel.h"
#include "gui/widgets/ZEBrzEdit.h"

using namespace quentiva;
using namespace quentiva::gui;
using A = TQuenAction;

namespace {

// The folder of example schemes given to the tests at build time.
const std::string Examples = QUENTIVA_EXAMPLES_DIR;
using testing::Leave;
using testing::TShell;
using testing::Type;

// The test home folder from QUENTIVA_HOME with a trailing slash; if the variable is unset this
// gives just "/".
std::string Home() { return std::string(qgetenv("QUENTIVA_HOME").constData()) + "/"; }

// Saves a changed copy of TestData.qvd under the home folder and returns its path, for tests that
// load a file made for them.
std::string WriteScheme(const std::string& name, const std::function<void(TQuenScheme&)>& change) {
    TQuenScheme scheme;
    scheme.LoadFromFile(Examples + "/TestData.qvd");
    change(scheme);
    const std::string file = Home() + name;
    scheme.SaveToFile(file);
    return file;
}

// The whole scheme as one string, one saved line per line, so two states compare in a single
// QCOMPARE.
std::string SchemeText(const TQuenScheme& scheme) {
    std::string text;
    for (const auto& line : scheme.SaveToLines()) text += line + "\n";
    return text;
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test starts from UK format settings, because some tests change them.
    void init() { SetCurrentFormatSettings(UKFormatSettings()); }

    void irrIsEmptiedAtTenThousandAndShownAbove() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        // Choosing the site value as the input makes the site value box editable and the profit
        // box read-only.
        shell.Summary().rbSiteValue->click();
        QCOMPARE(shell.Scheme().ResidualType(), rtFromSiteValue);
        QVERIFY(!shell.Summary().edSiteValue->isReadOnly());
        QVERIFY(shell.Summary().edProfit->isReadOnly());

        Type(shell.Summary().edSiteValue, "10001");
        QCOMPARE(shell.Scheme().SiteValue(), 10001.0);
        // The expected text: the IRR as a percentage with three decimals, formatted the way the
        // edit box formats it.
        const TFormattedEditText irr = EditTextForValue(shell.Scheme().CalculateIRR() * 100, {dtPercentage, 3, dfLong, "", false, false});
        QCOMPARE(shell.Summary().edIRR->text(), QString::fromStdString(irr.Text));
        QVERIFY(!shell.Summary().edIRR->text().isEmpty());

        // At 10,000 the previous rate does not stay behind.
        Type(shell.Summary().edSiteValue, "10000");
        QCOMPARE(shell.Scheme().SiteValue(), 10000.0);
        QCOMPARE(shell.Summary().edIRR->text(), QString());
        Type(shell.Summary().edSiteValue, "-10000");
        QCOMPARE(shell.Summary().edIRR->text(), QString());
        QVERIFY(shell.Prompts.Errors.empty());
    }

    void irrThatCannotBeFoundReadsNotAvailable() {
        // The worked example at a larger scale: one unit built for 600,000 in months 1
        // and 2, sold for 1,100,000 in month 3, the site (20,000) bought in month 1. A
        // loan of 150% of the spending gives back what it draws beyond it, so no month
        // is an outlay and no rate can be found; at 70% the rate is the ledger's.
        auto write = [](const std::string& name, double debtRatio) {
            // Both files differ only in the loan's debt ratio: each loads the worked example, sets
            // the same build total, sale rate and site value, recalculates and saves under its own
            // name.
            TQuenScheme scheme;
            scheme.LoadFromFile(Examples + "/WorkedExample.qvd");
            scheme.UnitManager().GetUnit(0).SetBuildTotal(600000);
            scheme.UnitManager().GetUnit(0).UnitSalesManager().GetUnitSale(0).SetRate(11000);
            scheme.SetSiteValue(20000);
            scheme.LoanManager().GetLoan(0)->SetDebtRatio(debtRatio);
            scheme.UpdateCalculation();
            const std::string file = Home() + name;
            scheme.SaveToFile(file);
            return file;
        };
        const QString reason = QStringLiteral(
            "The IRR is n/a: no month of the cashflow is an outlay, so nothing is put in to earn a return");
        TShell shell;
        TZEBrzEdit* irr = shell.Summary().edIRR;

        shell.Load(write("Seventy.qvd", 0.7));
        // The site value stays above 10,000, so an empty box here cannot come from the 10,000
        // rule.
        QVERIFY(shell.Scheme().SiteValue() > 10000);
        const TFormattedEditText rate =
            EditTextForValue(shell.Scheme().CalculateIRR() * 100, {dtPercentage, 3, dfLong, "", false, false});
        QVERIFY(shell.Scheme().CalculateIRR() > 0);
        QCOMPARE(irr->text(), QString::fromStdString(rate.Text));
        // A rate that was found leaves no placeholder.
        QCOMPARE(irr->placeholderText(), QString());

        // The previous scheme's rate does not stay behind the n/a.
        shell.Load(write("OneHundredAndFifty.qvd", 1.5));
        QVERIFY(shell.Scheme().SiteValue() > 10000);
        // The text is emptied, the placeholder reads n/a, and the reason is both the tooltip and a
        // line of the warnings panel.
        QCOMPARE(irr->text(), QString());
        QCOMPARE(irr->placeholderText(), QStringLiteral("n/a"));
        QCOMPARE(irr->toolTip(), reason);
        QVERIFY(shell.Window->Warnings()->toPlainText().split('\n').contains(reason));
        // The empty field formats without a refusal, and its value is no figure.
        QVERIFY(FormatAllEditBoxes(&shell.Summary()).empty());
        QCOMPARE(irr->text(), QString());
        QVERIFY(!irr->IsUntouched());

        // At a site value of 10,000 the field is blank by its own rule, not n/a.
        Type(shell.Summary().edSiteValue, "10000");
        // Typing 10,000 removes the placeholder and the tooltip: the box is empty under the site
        // value rule, not as n/a.
        QCOMPARE(shell.Scheme().SiteValue(), 10000.0);
        QCOMPARE(irr->text(), QString());
        QCOMPARE(irr->placeholderText(), QString());
        QCOMPARE(irr->toolTip(), QString());
        QVERIFY(shell.Prompts.Errors.empty());
    }

    // Development costs are negative. In these rows, 30,000 or less is skyblue at any time. Above
    // 30,000 it is skyblue up to 5 minutes, yellow from 6 to 15 and lime from 16.
    void savedStatusColours_data() {
        QTest::addColumn<double>("developmentCosts");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("colour");
        QTest::newRow("25,000 after 6 min") << -25'000.0 << 6 << "#87ceeb";
        QTest::newRow("25,000 after 16 min") << -25'000.0 << 16 << "#87ceeb";
        QTest::newRow("40,000 after 5 min") << -40'000.0 << 5 << "#87ceeb";
        QTest::newRow("40,000 after 6 min") << -40'000.0 << 6 << "#ffff00";
        QTest::newRow("40,000 after 15 min") << -40'000.0 << 15 << "#ffff00";
        QTest::newRow("40,000 after 16 min") << -40'000.0 << 16 << "#00ff00";
        QTest::newRow("exactly 30,000 after 16 min") << -30'000.0 << 16 << "#87ceeb";
    }
    void savedStatusColours() {
        QFETCH(double, developmentCosts);
        QFETCH(int, minutes);
        QFETCH(QString, colour);
        QCOMPARE(SavedStatusColour(developmentCosts, minutes).name(), colour);
    }

    void savedStatusFollowsTheTimeSinceSaving() {
        TShell shell;
        const std::string file = Examples + "/TestData.qvd";
        shell.Load(file);
        // Straight after loading, the status is the file name alone.
        QCOMPARE(shell.Window->SavedStatus()->text(), QString::fromStdString(file));
        // Moving the test clock does not redraw anything, so RefreshSummary is called; 16.5
        // minutes is shown as 16 min.
        shell.AdvanceMinutes(16.5);
        shell.Window->RefreshSummary();
        QCOMPARE(shell.Window->SavedStatus()->text(),
                 QString::fromStdString(file) + " (Work since saving: 16 min)");
        // The example spends millions: lime after more than 15 minutes.
        QCOMPARE(shell.Window->SavedStatus()->palette().color(QPalette::WindowText).name(), QStringLiteral("#00ff00"));
    }

    void closingWithUnsavedWorkAndCancelKeepsTheWindow() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        shell.Scheme().SetSchemeName("Changed");
        // The script is strict, so each answer to the save question is queued before close().
        // Cancel keeps the window open; No then lets it close.
        shell.Prompts.Script.QueueAnswer(TPromptAnswer::paCancel);
        QVERIFY(!shell.Window->close());
        QVERIFY(shell.Window->isVisible());
        QCOMPARE(shell.Prompts.Script.Log().back().Text, std::string("Save changes to your development?"));
        shell.Prompts.Script.QueueAnswer(TPromptAnswer::paNo);
        QVERIFY(shell.Window->close());
    }

    void aLoadedSiteValueStaysExact() {
        const std::string file = WriteScheme("Exact.qvd", [](TQuenScheme& s) {
            s.SetResidualType(rtFromSiteValue);
            // A site value with pence, saved and loaded again.
            s.SetSiteValue(1234567.89);
            s.UpdateCalculation();
        });
        TShell shell;
        shell.Load(file);
        QCOMPARE(shell.Scheme().SiteValue(), 1234567.89);
        // Shown rounded to a whole figure behind the currency sign.
        QCOMPARE(shell.Summary().edSiteValue->text(), QString::fromUtf8("\xC2\xA3" "1,234,568"));
        // Leaving the field without typing writes nothing new.
        Leave(shell.Summary().edSiteValue);
        QCOMPARE(shell.Scheme().SiteValue(), 1234567.89);
        QVERIFY(!shell.Manager->IsSaveNeeded());
        // Typing the figure it shows changes nothing either; another figure is taken
        // as it is shown.
        Type(shell.Summary().edSiteValue, "1234568");
        // Typing the rounded figure that is shown keeps the exact stored value. A different
        // figure, 1234999.5, is stored as 1235000, rounded as it would be shown.
        QCOMPARE(shell.Scheme().SiteValue(), 1234567.89);
        Type(shell.Summary().edSiteValue, "1234999.5");
        QCOMPARE(shell.Scheme().SiteValue(), 1235000.0);
    }

    void aRefusedSummaryInputWritesNothing() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const std::string before = SchemeText(shell.Scheme());
        Type(shell.Summary().edProfit, "lots");
        // A refused input raises exactly one error box, puts the previous text back and leaves the
        // whole scheme unchanged.
        QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(shell.Prompts.Errors[0]).startsWith("Profit: \"lots\""));
        QCOMPARE(shell.Summary().edProfit->text(), QStringLiteral("15.000%"));
        QCOMPARE(SchemeText(shell.Scheme()), before);
    }

    void addingALoanSelectsItsNodeAndCopyingAUnitAddsOne() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const int loans = shell.Scheme().LoanManager().NumberOfLoans();
        // The action adds a loan and selects it, both in the tree and as the displayed object; it
        // is found by its default lender name.
        shell.Window->Actions().Action(A::actAddLoan)->trigger();
        QCOMPARE(shell.Scheme().LoanManager().NumberOfLoans(), loans + 1);
        TQuenLoan* added = nullptr;
        for (int i = 0; i < shell.Scheme().LoanManager().NumberOfLoans(); ++i)
            if (shell.Scheme().LoanManager().GetLoan(i)->LenderName() == "New Loan")
                added = shell.Scheme().LoanManager().GetLoan(i);
        QVERIFY(added != nullptr);
        QCOMPARE(shell.Selected(), static_cast<IQuenStorage*>(added));
        QCOMPARE(shell.Manager->CurrentlyDisplayedObject(), static_cast<IQuenStorage*>(added));

        shell.Select(&shell.Scheme().UnitManager().GetUnit(0));
        shell.Window->Actions().Action(A::actCopyCurrentObject)->trigger();
        // The example has two units, so the copy is the third, and it is selected.
        QCOMPARE(shell.Scheme().UnitManager().NumberOfUnits(), 3);
        QCOMPARE(shell.Selected(), static_cast<IQuenStorage*>(&shell.Scheme().UnitManager().GetUnit(2)));
    }

    void actionsAreEnabledForTheSelectionKind() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TQuenScheme& s = shell.Scheme();
        // One row for each kind of selection, with the expected enabled state of six actions.
        struct Case {
            const char* Name;
            const IQuenStorage* Object;
            bool DeleteUnit, DeleteCostGroup, DeleteLoan, Copy, Delete, AddCost;
        };
        // Only a unit, a cost group and the two kinds of loan allow deleting; the equity loan can
        // be deleted but not copied; only a cost group allows adding a cost.
        const Case cases[] = {
            {"scheme", &s, false, false, false, false, false, false},
            {"unit manager", &s.UnitManager(), false, false, false, false, false, false},
            {"unit", &s.UnitManager().GetUnit(0), true, false, false, true, true, false},
            {"cost group manager", &s.CostGroupManager(), false, false, false, false, false, false},
            {"cost group", s.CostGroupManager().GetCostGroup(0), false, true, false, true, true, true},
            {"loan manager", &s.LoanManager(), false, false, false, false, false, false},
            {"debt loan", s.LoanManager().GetLoan(0), false, false, true, true, true, false},
            {"equity loan", s.LoanManager().GetEquityLoan(), false, false, true, false, true, false},
        };
        TQuenActions& actions = shell.Window->Actions();
        for (const Case& c : cases) {
            shell.Select(c.Object);
            QCOMPARE(shell.Selected(), c.Object);
            const QString name = QString::fromLatin1(c.Name);
            QVERIFY2(actions.Action(A::actDeleteUnit)->isEnabled() == c.DeleteUnit, qPrintable(name));
            QVERIFY2(actions.Action(A::actDeleteCostGroup)->isEnabled() == c.DeleteCostGroup, qPrintable(name));
            QVERIFY2(actions.Action(A::actDeleteLoan)->isEnabled() == c.DeleteLoan, qPrintable(name));
            QVERIFY2(actions.Action(A::actCopyCurrentObject)->isEnabled() == c.Copy, qPrintable(name));
            QVERIFY2(actions.Action(A::actDeleteCurrentObject)->isEnabled() == c.Delete, qPrintable(name));
            QVERIFY2(actions.Action(A::actAddCost)->isEnabled() == c.AddCost, qPrintable(name));
            // The viewers' commands have their windows: enabled as the manager says.
            for (const A viewer : {A::actShowReports, A::actSensitivityViewer, A::actEmailReportsAsPDF})
                QVERIFY2(actions.Action(viewer)->isEnabled() == shell.Manager->IsActionEnabled(viewer),
                         qPrintable(name));
            // Adding a unit is enabled whatever is selected.
            QVERIFY2(actions.Action(A::actAddUnit)->isEnabled(), qPrintable(name));
        }
    }

    void editorAreaFollowsTheSelection() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        // After loading, the scheme frame is shown. Selecting the cost group manager shows its
        // frame, with one list entry per cost group.
        QCOMPARE(shell.Window->ItemDetails()->currentWidget(), static_cast<QWidget*>(shell.Window->SchemeFrame()));
        shell.Select(&shell.Scheme().CostGroupManager());
        QWidget* frame = shell.Window->ItemDetails()->currentWidget();
        QCOMPARE(frame, static_cast<QWidget*>(shell.Window->CostGroupManagerFrame()));
        QCOMPARE(shell.Window->CostGroupManagerFrame()->GroupList()->count(),
                 shell.Scheme().CostGroupManager().NumberOfCostGroups());
        QCOMPARE(shell.Window->CostGroupManagerFrame()->GroupList()->item(0)->text(), QStringLiteral("Site Costs"));
    }

    void deferralAndLeaseYearsAreWholeNumbers_data() {
        QTest::addColumn<QString>("defer");
        QTest::addColumn<QString>("years");
        QTest::addColumn<int>("storedDefer");
        QTest::addColumn<int>("storedYears");
        // 2.5 is stored as 2 and 3.5 as 4, so halves go to the even number; years are truncated,
        // 99.9 to 99. A suffix and a thousands separator are accepted.
        QTest::newRow("halves to even, years truncated") << "2.5" << "99.9" << 2 << 99;
        QTest::newRow("3.5 up to 4") << "3.5" << "125" << 4 << 125;
        QTest::newRow("with its suffix") << "6m" << "1,000" << 6 << 1000;
    }
    void deferralAndLeaseYearsAreWholeNumbers() {
        QFETCH(QString, defer);
        QFETCH(QString, years);
        QFETCH(int, storedDefer);
        QFETCH(int, storedYears);
        TShell shell;
        shell.Load(Examples + "/LeaseholdLetUnits.qvd");
        TQuenSchemeFrame& details = shell.Details();
        // The lease years box is enabled in this leasehold example, so typing in it reaches the
        // scheme.
        QVERIFY(details.edHeadLeaseYearsRemaining->isEnabled());
        Type(details.edDefer, defer);
        Type(details.edHeadLeaseYearsRemaining, years);
        QCOMPARE(shell.Scheme().DeferInMonths(), storedDefer);
        QCOMPARE(shell.Scheme().HeadLeaseYearsRemaining(), storedYears);
        QVERIFY(shell.Prompts.Errors.empty());
    }

    void aRefusedDeferralLeavesTheSchemeAsItWas() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const std::string before = SchemeText(shell.Scheme());
        // A deferral this large is refused with one error; the scheme is unchanged and the box
        // goes back to 0m.
        Type(shell.Details().edDefer, "200000");
        QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
        QCOMPARE(SchemeText(shell.Scheme()), before);
        QCOMPARE(shell.Details().edDefer->text(), QStringLiteral("0m"));
    }

    void conversionByTwoDoublesTheMoneyOnce() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const double rate = shell.Scheme().UnitManager().GetUnit(0).BuildRate();
        // A factor of 2 doubles the first unit's build rate once. The factor box then resets to
        // 1.00, so a second click changes nothing.
        Type(shell.Details().edCurrencyConversion, "2");
        shell.Details().btnApplyConversion->click();
        QCOMPARE(shell.Scheme().UnitManager().GetUnit(0).BuildRate(), rate * 2);
        QCOMPARE(shell.Details().edCurrencyConversion->text(), QStringLiteral("1.00"));
        // Pressing again with the factor back at 1 changes nothing.
        shell.Details().btnApplyConversion->click();
        QCOMPARE(shell.Scheme().UnitManager().GetUnit(0).BuildRate(), rate * 2);
        QVERIFY(shell.Prompts.Errors.empty());
    }

    void conversionFactorsThatAreNoFactorChangeNothing_data() {
        QTest::addColumn<QString>("factor");
        // Zero, negative, empty and non-numeric factors.
        QTest::newRow("0") << "0";
        QTest::newRow("-1") << "-1";
        QTest::newRow("empty") << "";
        QTest::newRow("abc") << "abc";
    }
    void conversionFactorsThatAreNoFactorChangeNothing() {
        QFETCH(QString, factor);
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const std::string before = SchemeText(shell.Scheme());
        // The text is set without leaving the box, so only the button click reads the factor.
        shell.Details().edCurrencyConversion->setText(factor);
        shell.Details().btnApplyConversion->click();
        QCOMPARE(SchemeText(shell.Scheme()), before);
        QCOMPARE(shell.Details().edCurrencyConversion->text(), QStringLiteral("1.00"));
        // The last error states the rule, and the box resets to 1.00 as after a good conversion.
        QCOMPARE(shell.Prompts.Errors.back(), std::string("The conversion factor must be a number above 0"));
    }

    void switchingTheGroundRentKindStartsItAtZero() {
        TShell shell;
        shell.Load(Examples + "/LeaseholdLetUnits.qvd");
        QVERIFY(shell.Scheme().GroundRentAmount() != 0);
        QCOMPARE(shell.Scheme().GroundRentAmountType(), gratAmount);
        // Switching to a percentage zeroes the amount and turns the box into a percentage box, so
        // 2.5 is then stored as 2.5.
        shell.Details().rbGRPercentage->click();
        QCOMPARE(shell.Scheme().GroundRentAmount(), 0.0);
        QCOMPARE(shell.Scheme().GroundRentAmountType(), gratPercentage);
        QCOMPARE(shell.Details().edGroundRentAmount->DataType(), dtPercentage);
        Type(shell.Details().edGroundRentAmount, "2.5");
        QCOMPARE(shell.Scheme().GroundRentAmount(), 2.5);
    }

    void webLinksNeedAPostcode() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        // The example has no postcode, so the links button starts disabled.
        QCOMPARE(shell.Scheme().PostCode(), std::string());
        QVERIFY(!shell.Details().btnWebLinks->isEnabled());
        shell.Details().edPostCode->setText("AB1 2CD");
        // editingFinished is emitted by hand, because setText alone does not emit it.
        Q_EMIT shell.Details().edPostCode->editingFinished();
        QCOMPARE(shell.Scheme().PostCode(), std::string("AB1 2CD"));
        QVERIFY(shell.Details().btnWebLinks->isEnabled());
        QVERIFY(!shell.Details().mnuLinks->actions().isEmpty());
    }

    void currencyCommandsChangeTheDisplayOnly() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const double siteValue = shell.Scheme().SiteValue();
        QMenu* options = nullptr;
        // The menu and its items are found by their texts; if one is not found, nothing is
        // triggered and the checks below fail.
        for (QAction* menu : shell.Window->menuBar()->actions())
            if (menu->text() == "&Options") options = menu->menu();
        QVERIFY(options != nullptr);
        for (QAction* item : options->actions())
            if (item->text() == "Switch Display to USD") item->trigger();
        QVERIFY(shell.Summary().edSiteValue->text().startsWith('$'));
        QVERIFY(shell.Summary().edBuildCosts->text().startsWith('$'));
        // Only the display changes; the stored site value is the same.
        QCOMPARE(shell.Scheme().SiteValue(), siteValue);
        for (QAction* item : options->actions())
            if (item->text() == "Switch Display to No Currency Symbol") item->trigger();
        QVERIFY(shell.Summary().edSiteValue->text().at(0).isDigit());
        // Puts the UK settings back after the currency switches.
        SetCurrentFormatSettings(UKFormatSettings());
    }

    void mailHandOversSayWhereTheFileIsOrWhatFailed() {
        const std::string file = WriteScheme("Mailed from window.qvd", [](TQuenScheme& s) { s.UpdateCalculation(); });
        const std::string folder = std::filesystem::path(file).parent_path().string();
        TShell shell;
        shell.Load(file);
        QVERIFY(!shell.Manager->IsSaveNeeded());
        std::vector<std::string> attached;
        // The mail runner is replaced, so no mail program is started; it receives the argument
        // list, whose last element is the file. Per the checks below, a return of 0 is taken as
        // success and 3 as failure.
        shell.Window->Actions().SetMailRunner([&](const std::vector<std::string>& argv) {
            attached.push_back(argv.back());
            return 0;
        });
        shell.Window->Actions().Action(A::actEmailFile)->trigger();
        QCOMPARE(attached.size(), std::size_t{1});
        QCOMPARE(shell.Prompts.Script.Log().back().Kind, TPromptKind::pkFlash);
        QVERIFY(shell.Prompts.Errors.empty());
        // The flash notice names the folder that holds the file.
        QCOMPARE(shell.Prompts.Script.Log().back().Text, "The file was handed to your e-mail program from " + folder);

        // A mail program that fails: the error names it, and no notice follows.
        shell.Prompts.Script.ClearLog();
        // A failing runner gives one error naming xdg-email, and nothing is logged as a notice.
        shell.Window->Actions().SetMailRunner([](const std::vector<std::string>&) { return 3; });
        shell.Window->Actions().Action(A::actEmailFile)->trigger();
        QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(shell.Prompts.Errors[0]).contains("xdg-email"));
        QVERIFY(shell.Prompts.Script.Log().empty());

        // Cancel at the save prompt hands nothing over and says nothing.
        shell.Scheme().SetSchemeName("Unsaved");
        // A save is now needed, so the command asks first. Cancel hands nothing over, so attached
        // stays at one; the last logged prompt is the question, and the queued answer was used.
        shell.Prompts.Script.QueueAnswer(TPromptAnswer::paCancel);
        shell.Window->Actions().SetMailRunner([&](const std::vector<std::string>& argv) {
            attached.push_back(argv.back());
            return 0;
        });
        shell.Window->Actions().Action(A::actEmailFile)->trigger();
        QCOMPARE(attached.size(), std::size_t{1});
        QCOMPARE(shell.Prompts.Script.Log().back().Kind, TPromptKind::pkAsk);
        QVERIFY(shell.Prompts.Script.AllAnswersUsed());
    }

    void aSavedFileLoadedFromTheBrowserBecomesTheCurrentFile() {
        // The browser loads a file written with its own scheme name.
        const std::string file = WriteScheme("Browsed in window.qvd", [](TQuenScheme& s) { s.SetSchemeName("Browsed"); });
        TShell shell;
        // With nothing loaded, showing the saved files puts the browser in the details area.
        shell.Window->ShowSavedFiles();
        QCOMPARE(shell.Window->ItemDetails()->currentWidget(), static_cast<QWidget*>(shell.Window->SavedFiles()));
        shell.Window->SavedFiles()->LoadFile(QString::fromStdString(file));
        QVERIFY(shell.Prompts.Errors.empty());
        QCOMPARE(shell.Manager->CurrentFileName(), file);
        QCOMPARE(shell.Scheme().SchemeName(), std::string("Browsed"));
        // Back to the development details of the loaded scheme.
        QCOMPARE(shell.Window->ItemDetails()->currentWidget(), static_cast<QWidget*>(shell.Window->SchemeFrame()));
        // After the load the details area is back on the scheme frame, showing the loaded name.
        QCOMPARE(shell.Details().edSchemeName->text(), QStringLiteral("Browsed"));
    }

    void warningsPanelShowsOnlyWithWarnings() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        // The warnings are set on the scheme directly and the summary refreshed; the panel is
        // visible only while there are warnings.
        shell.Scheme().CashflowWarnings() = {"First warning", "Second warning"};
        shell.Summary().RefreshSummary(shell.Window.get());
        QVERIFY(shell.Window->WarningsPanel()->isVisibleTo(shell.Window.get()));
        QCOMPARE(shell.Window->Warnings()->toPlainText(), QStringLiteral("First warning\nSecond warning"));
        shell.Scheme().CashflowWarnings().clear();
        shell.Summary().RefreshSummary(shell.Window.get());
        QVERIFY(!shell.Window->WarningsPanel()->isVisibleTo(shell.Window.get()));
    }

    // The overwrite question of a file changed by another program: Enter answers No.
    void askDefaultNoOffersNoAsTheDefaultButton() {
        // Real Qt prompts: the message box is modal, so the zero-delay single shot runs inside its
        // event loop, notes the default button and presses Return.
        TQtUserPrompts prompts;
        QString defaultText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Return gives the default answer, which must be No.
        QCOMPARE(prompts.AskDefaultNo("'x.qvd' was changed by another program since you opened it. Overwrite it?"),
                 TPromptAnswer::paNo);
        QVERIFY(defaultText.contains("No"));
    }
};

QUENTIVA_GUI_TEST_MAIN(ShellTest)
#include "Shell_test.moc"
