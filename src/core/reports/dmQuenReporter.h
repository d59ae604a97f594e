#pragma once
// The report datasets: one calculated scheme turned into flat in-memory tables that
// every report, export and cashflow grid reads - one record of scheme totals and
// dates, one record per unit, per month of the cashflow and per loan, the lines of
// one cost group, and the cashflow laid out with one column per month. The reporter
// only reads the scheme; the one thing it sets off is the recalculation that the
// scheme's own NPV and DCF figures run.
#include <string>

#include "reports/QuenDataTable.h"

namespace quentiva {

class TQuenScheme;
class TQuenCostGroup;

class TdmdQuenReporter {
public:
    // Money display formats of the tables.
    static constexpr const char* MoneyFormat = "###,###;(###,###);-";
    static constexpr const char* CostFormat = "###,###;###,###;-";
    static constexpr const char* PercentFormat = "0.000%;(0.000%);-";
    static constexpr const char* MonthYearFormat = "mmm/yyyy";
    // The cost group whose total is the scheme's fees.
    static constexpr const char* FeesGroupName = "Fees";

    TdmdQuenReporter();
    TdmdQuenReporter(const TdmdQuenReporter&) = delete;
    TdmdQuenReporter& operator=(const TdmdQuenReporter&) = delete;

    TQuenDataTable cdScheme{"cdScheme"};
    TQuenDataTable cdUnits{"cdUnits"};
    TQuenDataTable cdCashflow{"cdCashflow"};
    TQuenDataTable cdLoans{"cdLoans"};
    TQuenDataTable cdCostGroup{"cdCostGroup"};
    TQuenDataTable cdHorzCashflow{"cdHorzCashflow"};

    // The tables a fill builds; combine with |.
    enum TReportDataSets : unsigned {
        rdScheme = 1u << 0,
        rdUnits = 1u << 1,  // with the total record
        rdCashflow = 1u << 2,
        rdLoans = 1u << 3,
        rdHorizontalCashflow = 1u << 4,
        rdAll = (1u << 5) - 1
    };

    TQuenScheme* Scheme() const { return fScheme; }
    // Keeps the scheme (not owned) and, when it is not null, fills every table.
    void SetScheme(TQuenScheme* value);
    // Keeps the scheme and fills only the tables asked for, in RefreshAll's order;
    // the others keep what they held. A caller that reads a few tables of a large
    // scheme need not pay for the rest (the horizontal cashflow above all).
    void SetScheme(TQuenScheme* value, unsigned dataSets);

    // BuildScheme, BuildUnits with the total, BuildCashflow, BuildLoans, then the
    // horizontal cashflow over the scheme's months. BuildScheme leaves cdCostGroup
    // holding the "Fees" group.
    void RefreshAll();

    void BuildScheme();
    void BuildUnits(bool addTotal);
    void BuildCashflow();
    void BuildLoans();
    void BuildCostGroup(const TQuenCostGroup& ACostGroup);
    // 0 means the scheme's total number of months.
    void BuildHorizontalCashflow(int NumberOfMonths);

    // Fills a table with the horizontal cashflow of a scheme, with its labels and the
    // money formats (field visibility is not copied).
    static void GetDataSetForHorizontalCashflow(TQuenScheme& AScheme, TQuenDataTable& ADataSet);

    // The field of month k of the horizontal cashflow: "M" followed by k.
    static std::string MonthField(int k);
    // The running Index number of the horizontal cashflow (starts at 0, never reset).
    int IndexNumber() const { return fIndexNumber; }

private:
    TQuenScheme& CheckedScheme() const;
    void DefineSchemeFields();
    void DefineUnitFields();
    void DefineCashflowFields();
    void DefineLoanFields();
    void DefineCostGroupFields();
    void DefineHorizontalCashflowFields(int months);
    int NextIndexNumber();

    TQuenScheme* fScheme = nullptr;
    int fIndexNumber = 0;
};

}  // namespace quentiva
