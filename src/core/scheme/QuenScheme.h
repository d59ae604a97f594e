#pragma once
// The root of one development appraisal: the scheme's identity, dates and residual
// inputs and results, and the four parts it owns (units, cost groups, loans and the
// cashflow ledger). It is what a scheme file holds.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/QuenCostGroupManager.h"
#include "components/QuenUnitManager.h"
#include "foundation/PropertyChecks.h"
#include "storage/PublishedProperties.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"
#include "ledger/QuenCashflow.h"
#include "finance/QuenLoanManager.h"

namespace quentiva {

class TRepeatedCashflowBuild;

// The units' GetTotalNetValue and GetTotalGrossValue, read together.
struct TUnitValueTotals {
    double Net = 0;
    double Gross = 0;
};

class TQuenScheme : public IQuenStorage {
public:
    // Whole-month and year counts accept -MonthLimit..MonthLimit, so month sums never overflow.
    static constexpr int MonthLimit = WholeNumberLimit;
    // StartDate lies between 1 January 0001 and 31 December 9999.
    static constexpr TDateTime MinStartDate = -693593.0;
    static constexpr TDateTime MaxStartDate = 2958466.0;

    static constexpr const char* NewSchemeName = "New Development";
    static constexpr const char* CurrencyRefusedMessage =
        "The file's currency symbol is not used: a symbol is at most 8 characters, none of them a control "
        "character; the current symbol stays";
    static constexpr const char* LoanDeferralWarning =
        "One of your loans has a deferral date which occurs after the first unit sale. This may have "
        "unexpected effects on your loan repayments - please check this carefully";

    // Creates the four parts and the defaults of a new scheme; no calculation runs.
    TQuenScheme();
    TQuenScheme(const TQuenScheme&) = delete;
    TQuenScheme& operator=(const TQuenScheme&) = delete;
    ~TQuenScheme() override;

    static const TPropertyTable<TQuenScheme>& PublishedProperties();

    // ---- Published properties (file order) ----
    const std::string& Address1() const { return FAddress1; }
    void SetAddress1(const std::string& value) { FAddress1 = value; }
    const std::string& Address2() const { return FAddress2; }
    void SetAddress2(const std::string& value) { FAddress2 = value; }
    const std::string& Address3() const { return FAddress3; }
    void SetAddress3(const std::string& value) { FAddress3 = value; }
    const std::string& PostCode() const { return FPostCode; }
    void SetPostCode(const std::string& value) { FPostCode = value; }
    double DCFRate() const { return FDCFRate; }
    void SetDCFRate(double value) { FDCFRate = value; }
    // The site is bought in month DeferInMonths + 1.
    int DeferInMonths() const { return FDeferInMonths; }
    void SetDeferInMonths(int value);
    const std::string& SchemeName() const { return FSchemeName; }
    void SetSchemeName(const std::string& value) { FSchemeName = value; }
    const std::string& Town() const { return FTown; }
    void SetTown(const std::string& value) { FTown = value; }
    // The calendar date of month 1.
    TDateTime StartDate() const { return FStartDate; }
    void SetStartDate(TDateTime value);
    double ProfitPercentage() const { return FProfitPercentage; }
    void SetProfitPercentage(double value) { FProfitPercentage = value; }
    double SiteValue() const { return FSiteValue; }
    // Also sets UseSiteValue.
    void SetSiteValue(double value);
    TResidualType ResidualType() const { return FResidualType; }
    // Recalculates at once.
    void SetResidualType(TResidualType value);
    double ProfitAmount() const { return FProfitAmount; }
    void SetProfitAmount(double value) { FProfitAmount = value; }
    bool UseSiteValue() const { return FUseSiteValue; }
    void SetUseSiteValue(bool value) { FUseSiteValue = value; }
    bool MetricDimensions() const { return FMetricDimensions; }
    void SetMetricDimensions(bool value) { FMetricDimensions = value; }
    double InflationRate() const { return FInflationRate; }
    // Passed on to every unit.
    void SetInflationRate(double value);
    TQuenInflation InflationFields() const { return FInflationFields; }
    // Passed on to every unit.
    void SetInflationFields(TQuenInflation value);
    bool IsLeasehold() const { return FIsLeasehold; }
    void SetIsLeasehold(bool value) { FIsLeasehold = value; }
    // A sum of money, or a number of percent (10 for 10%) under gratPercentage.
    double GroundRentAmount() const { return FGroundRentAmount; }
    void SetGroundRentAmount(double value) { FGroundRentAmount = value; }
    TGroundRentAmountType GroundRentAmountType() const { return FGroundRentAmountType; }
    void SetGroundRentAmountType(TGroundRentAmountType value) { FGroundRentAmountType = value; }
    int HeadLeaseYearsRemaining() const { return FHeadLeaseYearsRemaining; }
    void SetHeadLeaseYearsRemaining(int value);
    bool IsSensitivityCalc() const { return FIsSensitivityCalc; }
    void SetIsSensitivityCalc(bool value) { FIsSensitivityCalc = value; }

    // ---- Owned parts ----
    TQuenUnitManager& UnitManager() { return *FUnitManager; }
    const TQuenUnitManager& UnitManager() const { return *FUnitManager; }
    TQuenCostGroupManager& CostGroupManager() { return *FCostGroupManager; }
    const TQuenCostGroupManager& CostGroupManager() const { return *FCostGroupManager; }
    TQuenLoanManager& LoanManager() { return *FLoanManager; }
    const TQuenLoanManager& LoanManager() const { return *FLoanManager; }
    TQuenCashflow& Cashflow() { return *FCashflow; }
    const TQuenCashflow& Cashflow() const { return *FCashflow; }

    // ---- State ----
    // A scratch copy made by the residual solver; it never runs the site-value search itself.
    bool TemporaryObject() const { return FTemporaryObject; }
    void SetTemporaryObject(bool value) { FTemporaryObject = value; }
    // While true, UpdateCalculation does nothing.
    bool Updating() const { return FUpdating; }
    void SetUpdating(bool value) { FUpdating = value; }
    // What the last load from a file or from lines could not take from it (end markers
    // the file lacks, lines the reader skipped), one message per line; empty when the
    // file was read whole.
    const std::vector<std::string>& LoadMessages() const { return FLoadMessages; }
    // Warnings of the last calculation, one per line.
    std::vector<std::string>& CashflowWarnings() { return FstrlCashflowWarnings; }
    const std::vector<std::string>& CashflowWarnings() const { return FstrlCashflowWarnings; }

    // ---- Reset ----
    // Resets identity, start date, discount rate, site value and leasehold fields;
    // units, costs and loans stay.
    void SetUpNewDevelopment();
    // Removes every unit, cost group and loan and resets inflation, discount rate and
    // leasehold fields; name, address, dates, site value and profit inputs stay.
    void Clear();
    // Passes the leasehold fields to every unit (a percentage ground rent as a fraction).
    void SetHeadleaseDetails();

    // ---- Month arithmetic (months from 1; -1 when there are no units) ----
    int NumberOfUnits() const;
    // The last month of the cashflow; 0 with no units.
    int TotalNumberOfMonths() const;
    int PurchaseMonth() const { return FDeferInMonths + 1; }
    int BuildStartMonth() const;
    int BuildEndMonth() const;
    int SaleStartMonth() const;
    int SaleEndMonth() const;

    // The last month of the cashflow from the units' months read beforehand.
    static int TotalNumberOfMonths(const TUnitMonths& months);

    // ---- Calendar dates (whole calendar months added to StartDate) ----
    TDateTime EndDate() const;
    TDateTime ConstructionStartDate() const;
    TDateTime ConstructionEndDate() const;
    TDateTime SaleStartDate() const;
    // The same from the units' months read beforehand (GetUnitMonths), for a caller
    // that wants several of them.
    TDateTime EndDate(const TUnitMonths& months) const;
    TDateTime ConstructionStartDate(const TUnitMonths& months) const;
    TDateTime ConstructionEndDate(const TUnitMonths& months) const;
    TDateTime SaleStartDate(const TUnitMonths& months) const;

    // ---- Text ----
    // The non-blank address parts joined by ", ".
    std::string GetAddressString() const;
    std::string DisplayName() const override;

    // ---- Object transfer ----
    // Hands a pasted unit, cost group or loan to its manager, which takes it; any other
    // object is dropped. No calculation runs.
    void AddCopiedObject(std::unique_ptr<IQuenStorage> object);
    void GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& list);

    // ---- Other operations ----
    // Converts every money figure to another currency and recalculates: the site value
    // where it is an input, a ground rent given as an amount, the units (ground rent
    // shares and stored rents included), the fixed costs and the loans' sums.
    void ScaleCurrencyFields(double factor);
    // False as soon as one loan is deferred until the first sale month or later.
    bool CheckLoansAreValid() const;
    bool CheckLoansAreValid(int firstSaleMonth) const;
    // The scratch folder: "Temp/" in the default home folder (QuentivaHomeFolder),
    // created when missing; ends with a path separator.
    static std::string TempDirectory();

    // ---- Storage ----
    void AddToFile(TLines& file) const override;
    // Reads the scheme from a file's sections: resets every property to a new scheme's
    // value, reads the first section's lines, then the three managers. Updating is set
    // meanwhile.
    void PopulateFromFile(const TSectionList& sections) override;
    void PopulateFromFile(const TLines& lines);
    // The same, taking the lines' texts over instead of copying them.
    void PopulateFromFile(TLines&& lines);
    // The scheme as the lines of a file (AddToFile into a fresh list).
    TLines SaveToLines() const;
    // Loads the lines as a file is loaded, but leaves process-wide settings alone (the
    // "Currency=" line is not applied): the way to make a copy of a scheme in memory.
    void LoadFromLines(const TLines& lines);
    // Writes the file, replacing any old one atomically.
    void SaveToFile(const std::string& fileName) const;
    // Reads the file, applies its "Currency=" line to the process and recalculates; an
    // error reaches the caller after the recalculation, with what was read kept. A file
    // with anything but blank lines before its "[*SCHEME]" line is refused unchanged.
    void LoadFromFile(const std::string& fileName);

    // =====================================================================
    // Calculation operations. Defined by the calculation engine
    // (src/core/engine/*.cpp, one file per step); the engine may add members here.
    // =====================================================================
    // Empties the warnings, builds the cashflow and runs the residual appraisal.
    void UpdateCalculation();
    // The monthly pass, the cost pass and the funding, without the residual step.
    void BuildCashflow();
    // What a scheme gets once it has been opened, after the load's own calculation: a
    // build and a full calculation (what every edit triggers), then a build without the
    // residual step, which brings the ledger in line with a solved site value. Every
    // face calculates an opened scheme this way, so all show the same figures.
    void CalculateAsOpened();
    void CalculateSiteValueFromProfit();
    void CalculateProfitFromSiteValue();
    // The annual IRR of the ledger's monthly cashflow.
    double CalculateIRR() const;
    double CalculateNPV();
    double CalculateDCF();
    // A month's cashflow with the site purchase and site costs added back, as the
    // discounted-cashflow site value counts it.
    static double DCFMonthFlow(const TPaymentTypeTotals& month);
    // Raises EQuentivaError naming the first figure of the calculation that is not a
    // finite number: a month's entries or loan balances, the results, the values, the
    // net present and discounted-cashflow values.
    void CheckFiguresAreFinite() const;
    // Inputs that calculate but are rarely meant (negative areas and rates, loans
    // lending more than the spending, manual payments not adding up to the whole,
    // empty names, figures beyond any real scheme): one warning per finding, naming
    // the object and the field. Read after a calculation; nothing is refused.
    std::vector<std::string> CheckPlausibility() const;
    // Profit as a number of percent of the gross development value.
    double ProfitOnGDV() const;
    // The same with the gross development value already read.
    double ProfitOnGDV(double grossValue) const;
    std::string ProfitOnGDVAsFormattedString() const;
    // A site value low enough that a scratch copy's profit on cost is above this
    // scheme's target, but by less than 2; 100000 when no trial qualifies. The
    // scratch's site value is restored.
    double FindLowerSiteValueBound(TQuenScheme& scratch) const;
    static constexpr const char* SiteValueNotSolvedWarning =
        "The site value could not be solved for the required profit within 50 trials";
    // False when the last calculation's search failed: the site value is then the last
    // one solved and the figures are not those of the required profit.
    bool SiteValueSolved() const;
    // The warning of a site purchase deferred past the last month of the cashflow.
    static std::string SitePurchaseAfterEndWarning(int purchaseMonth, int lastMonth);
    // One run of the site-value search: the target profit on cost, each trial's site
    // value and the profit on cost it reached, in order, and whether the last was accepted.
    struct TResidualTrial {
        double SiteValue = 0;
        double ProfitPercentage = 0;
    };
    struct TResidualSearch {
        double TargetProfit = 0;
        std::vector<TResidualTrial> Trials;
        bool Converged = false;
    };
    // When set, every site-value search of this scheme appends its run to the list
    // (not owned); explanations of a solved site value read it.
    void SetResidualSearchRecorder(std::vector<TResidualSearch>* recorder) { FResidualSearchRecorder = recorder; }
    // ===================== end of calculation operations =================

private:
    // BuildCashflow, giving the units' total values when the build read them (a
    // second reading is a pass over every unit's sale lines).
    std::optional<TUnitValueTotals> BuildCashflowReadingUnitValues();
    // The same as the public ones with the units' total values already read.
    void CalculateProfitFromSiteValue(double netValue);
    // One site-value search on the scratch copy from `start`, of at most `maxTrials`
    // trials; whether it converged.
    bool SearchSiteValue(TQuenScheme& scratch, TRepeatedCashflowBuild& build, double start, int maxTrials);
    void CheckFiguresAreFinite(const TUnitValueTotals& values) const;

    // Every persisted property as a new scheme has it (the new-development fields, the
    // residual inputs, the deferral, inflation, dimensions, the sensitivity mark).
    void ResetToNewSchemeDefaults();
    // The load steps shared by file and memory loads; `currency` is applied when not
    // null; `currencyRefused` notes in the load messages that the file's symbol was not.
    void LoadLines(const TLines& lines, const std::string* currency, bool currencyRefused);
    // Ends a load: clears Updating, applies the currency, recalculates, then passes on
    // the load's error if there was one.
    void FinishLoad(const std::string* currency, std::exception_ptr loadError);

    std::string FAddress1;
    std::string FAddress2;
    std::string FAddress3;
    std::string FPostCode;
    double FDCFRate = 0.08;
    int FDeferInMonths = 0;
    std::string FSchemeName = NewSchemeName;
    std::string FTown;
    TDateTime FStartDate = 0;
    double FProfitPercentage = 0.15;
    double FSiteValue = 0;
    TResidualType FResidualType = rtFromProfit;
    double FProfitAmount = 0;
    bool FUseSiteValue = true;
    bool FMetricDimensions = false;
    double FInflationRate = 0;
    TQuenInflation FInflationFields;
    bool FIsLeasehold = false;
    double FGroundRentAmount = 0;
    TGroundRentAmountType FGroundRentAmountType = gratAmount;
    int FHeadLeaseYearsRemaining = 999;
    bool FIsSensitivityCalc = false;

    std::unique_ptr<TQuenUnitManager> FUnitManager;
    std::unique_ptr<TQuenCostGroupManager> FCostGroupManager;
    std::unique_ptr<TQuenCashflow> FCashflow;
    std::unique_ptr<TQuenLoanManager> FLoanManager;

    bool FTemporaryObject = false;
    bool FUpdating = false;
    std::vector<std::string> FstrlCashflowWarnings;
    std::vector<std::string> FLoadMessages;
    // The residual search's scratch copy, refilled by every search; kept so that its
    // ledger's storage serves the next search too.
    std::unique_ptr<TQuenScheme> FResidualScratch;
    // Where the site-value search starts when the current site value no longer gives
    // the target: the site value the scheme was read with (unset for a scheme never
    // read, which searches on from its current site value).
    std::optional<double> FSiteValueSearchStart;
    std::vector<TResidualSearch>* FResidualSearchRecorder = nullptr;
};

}  // namespace quentiva
