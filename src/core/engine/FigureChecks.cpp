// The check that ends every calculation: a figure that is not a finite number (an
// overflow from absurd rates or amounts) is a failure with a message naming it, never
// a result shown or recorded as if it were one.
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>

#include "components/ZEBValuationsLib.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

[[noreturn]] void NotFinite(const std::string& figure) {
    throw EQuentivaError(figure + " is not a finite number: check the scheme's rates and amounts");
}

void Check(double value, const char* figure) {
    if (!std::isfinite(value)) NotFinite(figure);
}

}  // namespace

void TQuenScheme::CheckFiguresAreFinite() const {
    CheckFiguresAreFinite({FUnitManager->GetTotalNetValue(), FUnitManager->GetTotalGrossValue()});
}

void TQuenScheme::CheckFiguresAreFinite(const TUnitValueTotals& values) const {
    const double monthlyRate = PeriodRate(0, FDCFRate);
    double npv = 0;
    double dcf = 0;
    for (int m = 1; m <= FCashflow->NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod& period = *FCashflow->GetPaymentCollectionForMonth(m);
        // The month's whole cashflow holds every type but the equity principal: when it
        // and that are finite, so is each type's total. Only a failure looks closer.
        TPaymentTypeTotals totals{};
        totals[cptAll] = period.GetTotalForMonth(cptAll);
        std::tie(totals[cptSiteCosts], totals[cptInitialPurchase]) =
            period.GetTotalsForMonth(cptSiteCosts, cptInitialPurchase);
        if (!std::isfinite(totals[cptAll]) || !std::isfinite(period.GetTotalForMonth(cptEquityPrincipal))) {
            const TPaymentTypeTotals all = period.GetTotalsForMonth();
            for (int t = 1; t < CashflowPaymentTypeCount; ++t)
                if (!std::isfinite(all[static_cast<std::size_t>(t)]))
                    NotFinite("The " + std::string(PaymentTypeTexts[static_cast<std::size_t>(t)].Word) + " of month " +
                              std::to_string(m));
            NotFinite("The cashflow of month " + std::to_string(m));
        }
        if (!std::isfinite(period.TotalLoanBalance()))
            NotFinite("The loan balance of month " + std::to_string(m));
        if (!std::isfinite(period.TotalEquityBalance()))
            NotFinite("The equity balance of month " + std::to_string(m));
        const double factor = PresentValueFactor(monthlyRate, m);
        npv += totals[cptAll] * factor;
        dcf += DCFMonthFlow(totals) * factor;
    }
    Check(FSiteValue, "The site value");
    Check(FProfitAmount, "The profit");
    Check(FProfitPercentage, "The profit on cost");
    Check(values.Gross, "The gross development value");
    Check(values.Net, "The net development value");
    Check(ProfitOnGDV(values.Gross), "The profit on gross development value");
    // The rate is shown as a number of percent.
    Check(FDCFRate * 100, "The discount rate");
    Check(npv, "The net present value");
    Check(dcf, "The discounted-cashflow value");
}

}  // namespace quentiva
