// From the window to the file and back through the command: open a sample, type a new
// profit on cost, save, then appraise the saved file with `quentiva appraise --json`;
// every figure of the summary reads as the command's figure in the panel's format.
#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormattedEditText.h"
#include "foundation/NumberFormat.h"
#include "gui/shell/QuenActions.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// Splits the text at its dashes and reads the three fields in year, month, day order, as the
// command writes its dates, then encodes them as a date value.
TDateTime IsoDate(const QString& text) {
    const QStringList parts = text.split('-');
    return EncodeDate(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
}

// A figure of the command as the summary's edit shows it.
QString AsShown(const TZEBrzEdit* edit, double value) {
    // The expected text is built from the edit's own data type, decimal places, date format and
    // suffix, so each comparison uses exactly the formatting that edit applies rather than one
    // fixed format for every figure.
    TEditTextFormat format;
    format.DataType = edit->DataType();
    format.DecimalPlaces = edit->DecimalPlaces();
    format.DateFormat = edit->DateFormat();
    format.Suffix = edit->Suffix();
    return QString::fromStdString(EditTextForValue(value, format).Text);
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryAfterSavingMatchesTheCommandsAppraisal() {
        testing::TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        // Discounted cash flow is switched on so the DCF value edit is shown and filled; the same
        // action is triggered again at the end of the test.
        shell.Window->EnableDCFAction()->trigger();
        TSummaryPanel& panel = shell.Summary();
        QVERIFY(panel.rbProfit->isChecked());
        // The profit edit works in percent while the scheme keeps a fraction: typing 17.5 must
        // store 0.175.
        testing::Type(panel.edProfit, "17.5");
        QCOMPARE(shell.Scheme().ProfitPercentage(), 0.175);

        // The file goes into the temporary home folder that the test main sets up; the scripted
        // prompts answer the save dialog with this path.
        const std::string saved =
            std::string(qgetenv("QUENTIVA_HOME").constData()) + "/Typed profit.qvd";
        shell.Prompts.Script.QueueFile(saved);
        shell.Window->Actions().Action(TQuenAction::actSaveScheme)->trigger();
        QVERIFY(shell.Prompts.Errors.empty());
        QCOMPARE(shell.Manager->CurrentFileName(), saved);

        // The command-line program appraises the saved file, not the window's scheme, so the
        // comparisons below show that what was saved reads back to the same figures; it gets up to
        // 60 seconds and must exit with 0.
        QProcess command;
        command.start(QStringLiteral(QUENTIVA_CLI_PATH), {"appraise", QString::fromStdString(saved), "--json"});
        QVERIFY(command.waitForFinished(60000));
        QCOMPARE(command.exitCode(), 0);
        const QJsonObject json = QJsonDocument::fromJson(command.readAllStandardOutput()).object();
        const QJsonObject results = json["results"].toObject();
        const QJsonObject totals = json["totals"].toObject();
        QVERIFY(!results.isEmpty() && !totals.isEmpty());
        const auto r = [&](const char* key) { return results[key].toDouble(); };
        const auto t = [&](const char* key) { return totals[key].toDouble(); };

        QCOMPARE(panel.edStartDate->text(), AsShown(panel.edStartDate, IsoDate(results["StartDate"].toString())));
        QCOMPARE(panel.edEndDate->text(), AsShown(panel.edEndDate, IsoDate(results["EndDate"].toString())));
        QCOMPARE(panel.edTotalTime->text(), AsShown(panel.edTotalTime, r("TotalNumberOfMonths")));
        // The command's totals carry costs with the opposite sign to the panel, so each cost
        // figure is negated before formatting.
        QCOMPARE(panel.edBuildCosts->text(), AsShown(panel.edBuildCosts, -t("cptBuild")));
        QCOMPARE(panel.edFinanceCosts->text(),
                 AsShown(panel.edFinanceCosts, -(t("cptDebtInterest") + t("cptEquityInterest"))));
        QCOMPARE(panel.edSalesFees->text(), AsShown(panel.edSalesFees, -t("cptSaleCosts")));
        // The panel's development costs leave out the site value: totals of -12,000,000 and a site
        // value of 3,000,000 give -(-12,000,000) - 3,000,000 = 9,000,000.
        QCOMPARE(panel.edDevCosts->text(), AsShown(panel.edDevCosts, -t("TotalDevelopmentCosts") - r("SiteValue")));
        QCOMPARE(panel.edSiteValue->text(), AsShown(panel.edSiteValue, r("SiteValue")));
        // A literal check beside the formatted one, so a wrong format on both sides cannot pass
        // unnoticed.
        QCOMPARE(panel.edProfit->text(), QStringLiteral("17.500%"));
        // The command reports ratios as fractions and the panel shows percent, hence the factor of
        // 100 here and for the IRR and DCF rate.
        QCOMPARE(panel.edProfit->text(), AsShown(panel.edProfit, r("ProfitPercentage") * 100));
        QCOMPARE(panel.edProfitAmount->text(), AsShown(panel.edProfitAmount, r("ProfitAmount")));
        // Profit on GDV is a label, not an edit, so its expected text is formatted directly with
        // three decimals and a percent sign.
        QCOMPARE(panel.lbProfitOnGDV->text(),
                 QString::fromStdString(FormatFloat("0.000", r("ProfitOnGDV") * 100)) + "%");
        // Rules out a trivial appraisal in which every figure would match at zero.
        QVERIFY(r("SiteValue") > 10'000);
        QCOMPARE(panel.edIRR->text(), AsShown(panel.edIRR, r("IRR") * 100));
        QCOMPARE(panel.edGrossValue->text(), AsShown(panel.edGrossValue, t("GrossValue")));
        QCOMPARE(panel.edNetValue->text(), AsShown(panel.edNetValue, t("NetValue")));
        QCOMPARE(panel.edDCFRate->text(), AsShown(panel.edDCFRate, r("DCFRate") * 100));
        QVERIFY(panel.edDCFValue->isVisibleTo(shell.Window.get()));
        QCOMPARE(panel.edDCFValue->text(), AsShown(panel.edDCFValue, r("DCF")));
        shell.Window->EnableDCFAction()->trigger();
    }
};

QUENTIVA_GUI_TEST_MAIN(EndToEndTest)
#include "EndToEnd_test.moc"
