#include "scheme/QuenScheme.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "foundation/AppFolders.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/NumberFormat.h"
#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"
#include "storage/LoadReport.h"
#include "storage/SchemeText.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

constexpr std::string_view SchemeStart = "[*SCHEME]";
constexpr std::string_view SchemeEnd = "[*SCHEME_END]";
constexpr std::string_view CurrencyLineName = "Currency";

// Month numbers are bounded by the units' setters, so they fit an int.
int ToMonth(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

TQuenScheme::TQuenScheme()
    : FUnitManager(std::make_unique<TQuenUnitManager>()),
      FCostGroupManager(std::make_unique<TQuenCostGroupManager>()),
      FCashflow(std::make_unique<TQuenCashflow>()),
      FLoanManager(std::make_unique<TQuenLoanManager>()) {
    ResetToNewSchemeDefaults();
}

void TQuenScheme::ResetToNewSchemeDefaults() {
    FUseSiteValue = true;
    SetUpNewDevelopment();
    // Set directly: a new scheme runs no calculation.
    FDeferInMonths = 0;
    FResidualType = rtFromProfit;
    FProfitPercentage = 0.15;
    FProfitAmount = 0;
    FMetricDimensions = false;
    FDCFRate = 0.08;
    SetInflationRate(0);
    SetInflationFields({});
    FHeadLeaseYearsRemaining = 999;
    FIsSensitivityCalc = false;
}

TQuenScheme::~TQuenScheme() = default;

const TPropertyTable<TQuenScheme>& TQuenScheme::PublishedProperties() {
    using S = TQuenScheme;
    using K = TPropertyKind;
    static const TPropertyTable<S> table = {
        Published<S>("Address1", K::pkText, &S::Address1, &S::SetAddress1),
        Published<S>("Address2", K::pkText, &S::Address2, &S::SetAddress2),
        Published<S>("Address3", K::pkText, &S::Address3, &S::SetAddress3),
        Published<S>("PostCode", K::pkText, &S::PostCode, &S::SetPostCode),
        Published<S>("DCFRate", K::pkDouble, &S::DCFRate, &S::SetDCFRate),
        Published<S>("DeferInMonths", K::pkInteger, &S::DeferInMonths, &S::SetDeferInMonths),
        Published<S>("SchemeName", K::pkText, &S::SchemeName, &S::SetSchemeName),
        Published<S>("Town", K::pkText, &S::Town, &S::SetTown),
        Published<S>("StartDate", K::pkDateTime, &S::StartDate, &S::SetStartDate),
        Published<S>("ProfitPercentage", K::pkDouble, &S::ProfitPercentage, &S::SetProfitPercentage),
        Published<S>("SiteValue", K::pkDouble, &S::SiteValue, &S::SetSiteValue),
        Published<S>("ResidualType", K::pkEnumeration, &S::ResidualType, &S::SetResidualType, ResidualTypeNames),
        Published<S>("ProfitAmount", K::pkDouble, &S::ProfitAmount, &S::SetProfitAmount),
        Published<S>("UseSiteValue", K::pkBoolean, &S::UseSiteValue, &S::SetUseSiteValue),
        Published<S>("MetricDimensions", K::pkBoolean, &S::MetricDimensions, &S::SetMetricDimensions),
        Published<S>("InflationRate", K::pkDouble, &S::InflationRate, &S::SetInflationRate),
        Published<S>("InflationFields", K::pkSet, &S::InflationFields, &S::SetInflationFields,
                     QuenInflationFieldsNames),
        Published<S>("IsLeasehold", K::pkBoolean, &S::IsLeasehold, &S::SetIsLeasehold),
        Published<S>("GroundRentAmount", K::pkDouble, &S::GroundRentAmount, &S::SetGroundRentAmount),
        Published<S>("GroundRentAmountType", K::pkEnumeration, &S::GroundRentAmountType, &S::SetGroundRentAmountType,
                     GroundRentAmountTypeNames),
        Published<S>("HeadLeaseYearsRemaining", K::pkInteger, &S::HeadLeaseYearsRemaining,
                     &S::SetHeadLeaseYearsRemaining),
        Published<S>("IsSensitivityCalc", K::pkBoolean, &S::IsSensitivityCalc, &S::SetIsSensitivityCalc),
    };
    return table;
}

// ---- Setters with side effects ----

void TQuenScheme::SetDeferInMonths(int value) {
    CheckWholeNumberRange("DeferInMonths", value);
    FDeferInMonths = value;
}

void TQuenScheme::SetStartDate(TDateTime value) {
    // Calendar arithmetic needs a date the calendar can hold.
    if (!std::isfinite(value) || value < MinStartDate || value >= MaxStartDate)
        throw EQuentivaError("StartDate " + FloatToStrGeneral(value) + " is not a valid date");
    FStartDate = value;
}

void TQuenScheme::SetSiteValue(double value) {
    FSiteValue = value;
    FUseSiteValue = true;
}

void TQuenScheme::SetResidualType(TResidualType value) {
    FResidualType = value;
    UpdateCalculation();
}

void TQuenScheme::SetInflationRate(double value) {
    FInflationRate = value;
    FUnitManager->SetInflationRate(value);
}

void TQuenScheme::SetInflationFields(TQuenInflation value) {
    FInflationFields = value;
    FUnitManager->SetInflationFields(value);
}

void TQuenScheme::SetHeadLeaseYearsRemaining(int value) {
    CheckWholeNumberRange("HeadLeaseYearsRemaining", value);
    FHeadLeaseYearsRemaining = value;
}

void TQuenScheme::SetHeadleaseDetails() {
    // A percentage ground rent is held as a number of percent; the units take a fraction.
    const double groundRent =
        FGroundRentAmountType == gratPercentage ? FGroundRentAmount / 100.0 : FGroundRentAmount;
    FUnitManager->SetHeadLeaseDetails(FIsLeasehold, groundRent, FGroundRentAmountType, FHeadLeaseYearsRemaining);
}

// ---- Reset ----

void TQuenScheme::SetUpNewDevelopment() {
    FStartDate = Now();
    FSchemeName = NewSchemeName;
    FAddress1.clear();
    FAddress2.clear();
    FAddress3.clear();
    FTown.clear();
    FPostCode.clear();
    FDCFRate = 0.08;
    SetSiteValue(0);
    FIsLeasehold = false;
    FGroundRentAmount = 0;
    FGroundRentAmountType = gratAmount;
    FHeadLeaseYearsRemaining = 999;
}

void TQuenScheme::Clear() {
    // The ledger refers to the units and loans about to go, so it goes with them.
    FCashflow->ClearAllPaymentCollections();
    FUnitManager->ClearAllUnits();
    FLoanManager->ClearAllLoans();
    FCostGroupManager->ClearAllCostGroups();
    SetInflationRate(0);
    SetInflationFields({});
    FDCFRate = 0.08;
    FIsLeasehold = false;
    FGroundRentAmount = 0;
    FGroundRentAmountType = gratAmount;
    FHeadLeaseYearsRemaining = 999;
}

// ---- Month arithmetic ----

int TQuenScheme::NumberOfUnits() const { return FUnitManager->NumberOfUnits(); }

int TQuenScheme::TotalNumberOfMonths() const { return ToMonth(FUnitManager->GetTotalNumberOfMonths()); }

int TQuenScheme::TotalNumberOfMonths(const TUnitMonths& months) { return ToMonth(months.Total); }

int TQuenScheme::BuildStartMonth() const { return ToMonth(FUnitManager->GetUnitMonths().BuildStart); }

int TQuenScheme::BuildEndMonth() const { return ToMonth(FUnitManager->GetUnitMonths().BuildEnd); }

int TQuenScheme::SaleStartMonth() const { return ToMonth(FUnitManager->GetUnitMonths().SaleStart); }

int TQuenScheme::SaleEndMonth() const { return ToMonth(FUnitManager->GetUnitMonths().SaleEnd); }

// ---- Calendar dates ----
// The construction and sale dates add the month number itself, the end date the
// number of months less one.

TDateTime TQuenScheme::EndDate() const { return IncMonth(FStartDate, TotalNumberOfMonths() - 1); }
TDateTime TQuenScheme::ConstructionStartDate() const { return ConstructionStartDate(FUnitManager->GetUnitMonths()); }
TDateTime TQuenScheme::ConstructionEndDate() const { return ConstructionEndDate(FUnitManager->GetUnitMonths()); }
TDateTime TQuenScheme::SaleStartDate() const { return SaleStartDate(FUnitManager->GetUnitMonths()); }

TDateTime TQuenScheme::EndDate(const TUnitMonths& months) const {
    return IncMonth(FStartDate, TotalNumberOfMonths(months) - 1);
}

// Month m of the cashflow is dated StartDate plus (m - 1) months, as EndDate counts.
TDateTime TQuenScheme::ConstructionStartDate(const TUnitMonths& months) const {
    if (NumberOfUnits() == 0) return FStartDate;
    return IncMonth(FStartDate, ToMonth(months.BuildStart) - 1);
}

TDateTime TQuenScheme::ConstructionEndDate(const TUnitMonths& months) const {
    if (NumberOfUnits() == 0) return EndDate(months);
    const int last = ToMonth(months.BuildEnd);
    if (last <= 0) return EndDate(months);
    return IncMonth(FStartDate, last - 1);
}

TDateTime TQuenScheme::SaleStartDate(const TUnitMonths& months) const {
    if (NumberOfUnits() == 0) return FStartDate;
    return IncMonth(FStartDate, ToMonth(months.SaleStart) - 1);
}

// ---- Text ----

std::string TQuenScheme::GetAddressString() const {
    std::string result;
    for (const std::string* part : {&FAddress1, &FAddress2, &FAddress3, &FTown, &FPostCode}) {
        if (TrimSpaces(*part).empty()) continue;
        if (!result.empty()) result += ", ";
        result += *part;
    }
    return result;
}

std::string TQuenScheme::DisplayName() const {
    return "Development: " + FSchemeName + " (" + GetAddressString() + ")";
}

// ---- Object transfer ----

void TQuenScheme::AddCopiedObject(std::unique_ptr<IQuenStorage> object) {
    if (auto* unit = dynamic_cast<TQuenUnit*>(object.get())) {
        object.release();
        FUnitManager->AddUnit(std::unique_ptr<TQuenUnit>(unit));
    } else if (auto* group = dynamic_cast<TQuenCostGroup*>(object.get())) {
        object.release();
        FCostGroupManager->AddCostGroup(std::unique_ptr<TQuenCostGroup>(group));
    } else if (auto* loan = dynamic_cast<TQuenLoan*>(object.get())) {
        object.release();
        FLoanManager->AddLoan(std::unique_ptr<TQuenLoan>(loan));
    }
    // Any other object is dropped (and freed here).
}

void TQuenScheme::GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& list) {
    list.clear();
    FUnitManager->GetListOfAllObjectsSensitivityEnabled(list);
    FCostGroupManager->GetListOfAllObjectsSensitivityEnabled(list);
    FLoanManager->GetListOfAllObjectsSensitivityEnabled(list);
}

// ---- Other operations ----

void TQuenScheme::ScaleCurrencyFields(double factor) {
    // Under rtFromProfit the site value is a result and is recalculated anyway.
    if (FResidualType == rtFromSiteValue) SetSiteValue(FSiteValue * factor);
    // A percentage ground rent is no money.
    if (FGroundRentAmountType == gratAmount) FGroundRentAmount *= factor;
    FUnitManager->ScaleCurrencyFields(factor);
    FCostGroupManager->ScaleCurrencyFields(factor);
    FLoanManager->ScaleCurrencyFields(factor);
    UpdateCalculation();
}

bool TQuenScheme::CheckLoansAreValid() const { return CheckLoansAreValid(SaleStartMonth()); }

bool TQuenScheme::CheckLoansAreValid(int firstSale) const {
    for (int i = 0; i < FLoanManager->NumberOfLoans(); ++i)
        if (FLoanManager->GetLoan(i)->DeferUntilMonth() >= firstSale) return false;
    return true;
}

std::string TQuenScheme::TempDirectory() { return ForceFolder(QuentivaHomeFolder() + "Temp/"); }

// ---- Storage ----

void TQuenScheme::AddToFile(TLines& file) const {
    file.emplace_back(SchemeStart);
    WritePublishedProperties(file, *this);
    FUnitManager->AddToFile(file);
    FCostGroupManager->AddToFile(file);
    FLoanManager->AddToFile(file);
    file.emplace_back(SchemeEnd);
    // The currency symbol in use when the file was written.
    AppendPropertyLines(file, CurrencyLineName, TPropertyKind::pkText, {},
                        CurrentFormatSettings().CurrencyString);
}

void TQuenScheme::PopulateFromFile(const TSectionList& sections) {
    FUpdating = true;
    struct TClearUpdating {
        bool& Flag;
        ~TClearUpdating() { Flag = false; }
    } clearUpdating{FUpdating};

    // The ledger refers to the units and loans that the managers are about to replace.
    FCashflow->ClearAllPaymentCollections();
    // Every property the file lacks takes a new scheme's value, never the value of the
    // scheme that was open before: a file's figures depend on the file alone.
    ResetToNewSchemeDefaults();
    if (TSkippedLineTally::Active()) TSkippedLineTally::NoteSkippedLines(UnreadSectionLines(sections));
    if (!sections.empty()) ReadPublishedProperties(sections.front().Lines, *this);

    // A part that fails ends the load; the parts not reached yet are emptied rather
    // than left holding the previous scheme's objects.
    try {
        FUnitManager->PopulateFromFile(sections);
    } catch (...) {
        FCostGroupManager->ClearAllCostGroups();
        FLoanManager->ClearAllLoans();
        throw;
    }
    try {
        FCostGroupManager->PopulateFromFile(sections);
    } catch (...) {
        FLoanManager->ClearAllLoans();
        throw;
    }
    FLoanManager->PopulateFromFile(sections);
}

namespace {

// Where the scheme text starts; anything but blank lines before its marker refuses it.
std::size_t CheckedSchemeTextStart(const TLines& lines) {
    const auto start = SchemeTextStart(lines);
    if (!start) throw EQuentivaError("The scheme text does not start with [*SCHEME]");
    return *start;
}

}  // namespace

void TQuenScheme::PopulateFromFile(const TLines& lines) {
    const std::size_t start = CheckedSchemeTextStart(lines);
    if (start == 0) {
        PopulateFromFile(SplitIntoSections(lines));
        return;
    }
    PopulateFromFile(SplitIntoSections(TLines(lines.begin() + static_cast<std::ptrdiff_t>(start), lines.end())));
}

void TQuenScheme::PopulateFromFile(TLines&& lines) {
    const std::size_t start = CheckedSchemeTextStart(lines);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(start));
    PopulateFromFile(SplitIntoSections(std::move(lines)));
}

TLines TQuenScheme::SaveToLines() const {
    TLines lines;
    AddToFile(lines);
    return lines;
}

void TQuenScheme::SaveToFile(const std::string& fileName) const { WriteLinesToFile(fileName, SaveToLines()); }

void TQuenScheme::LoadFromLines(const TLines& lines) { LoadLines(lines, nullptr, false); }

void TQuenScheme::LoadFromFile(const std::string& fileName) {
    FUpdating = true;
    TLines lines;
    try {
        lines = ReadLinesFromFile(fileName);
        if (!SchemeTextStart(lines)) throw EQuentivaError(NotASchemeFileMessage(fileName));
    } catch (...) {
        // Nothing was changed; the scheme is recalculated as it stands.
        FinishLoad(nullptr, std::current_exception());
    }
    std::string currency;
    FindPropertyValueText(lines, CurrencyLineName, currency);
    // A symbol from outside is bounded: an absurd one would fill every figure and setting.
    const bool currencyRefused = !IsUsableCurrencySymbol(currency);
    if (currencyRefused) currency.clear();
    LoadLines(lines, &currency, currencyRefused);
}

void TQuenScheme::LoadLines(const TLines& lines, const std::string* currency, bool currencyRefused) {
    FUpdating = true;
    FLoadMessages.clear();
    if (currencyRefused) FLoadMessages.emplace_back(CurrencyRefusedMessage);
    std::exception_ptr loadError;
    try {
        // What the file lacks or holds in excess is loaded as decided, and said.
        for (const auto& end : MissingEndMarkers(lines)) FLoadMessages.push_back(FileEndsBeforeMessage(end));
        TSkippedLineTally skipped;
        PopulateFromFile(lines);
        if (skipped.Count() > 0) FLoadMessages.push_back(UnreadLinesMessage(skipped.Count()));
    } catch (...) {
        loadError = std::current_exception();
    }
    // The site value as read starts every search of this scheme, so that the same
    // inputs give the same figures whatever edits led to them.
    FSiteValueSearchStart = FSiteValue;
    FinishLoad(currency, loadError);
}

void TQuenScheme::FinishLoad(const std::string* currency, std::exception_ptr loadError) {
    FUpdating = false;
    if (currency != nullptr && !currency->empty()) SetCurrentCurrencyString(*currency);
    if (!loadError) {
        UpdateCalculation();
        return;
    }
    try {
        UpdateCalculation();
    } catch (...) {
        // The load's own error is the one the caller reports.
    }
    std::rethrow_exception(loadError);
}

}  // namespace quentiva
