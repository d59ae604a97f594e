#pragma once
// Two calculated schemes side by side: every figure of the appraisal with the
// difference and the relative difference, the inputs that differ (read through the
// property tables, objects matched by name), and a bridge from the first scheme's
// profit to the second's (or of the site value, when both solve it) by unit and by
// the ledger's payment types, whose steps add up to the difference.
#include <optional>
#include <string>
#include <vector>

#include "reports/AppraisalFigures.h"

namespace quentiva {

class TQuenScheme;

struct TFigureComparison {
    std::string Key;
    std::string Caption;
    TFigureUnit Unit = TFigureUnit::fuMoney;
    // Missing on the side without that unit or loan.
    std::optional<double> A;
    std::optional<double> B;
    double Difference = 0;  // B - A, a missing side counting as 0
    // Difference / |A|; none when A is 0 or missing.
    std::optional<double> Relative;
};

enum class TInputChangeKind { icChanged, icAdded, icRemoved };

struct TInputChange {
    TInputChangeKind Kind = TInputChangeKind::icChanged;
    // "Scheme", "Unit Office", "Sale line Office / Flat 1", "Cost group Fees",
    // "Cost Fees / Architect", "Loans", "Loan Senior", ...
    std::string Object;
    // The published property's name; empty for an object added or removed.
    std::string Property;
    // The values as a scheme file writes them; empty on the side that lacks the object.
    std::string A;
    std::string B;
};

struct TBridgeStep {
    std::string Key;      // "units.NAME.NetValue", "cptBuild", "ProfitAmount", ...
    std::string Caption;
    double Amount = 0;
};

struct TSchemeComparison {
    std::vector<TFigureComparison> Figures;
    std::vector<TInputChange> Changes;
    // "ProfitAmount", or "SiteValue" when both schemes solve the site value.
    std::string BridgeKey;
    double BridgeFrom = 0;
    double BridgeTo = 0;
    std::vector<TBridgeStep> Bridge;
};

// The inputs that differ between two schemes.
std::vector<TInputChange> CompareInputs(const TQuenScheme& a, const TQuenScheme& b);

// Compares two schemes given their figures (CollectAppraisalFigures of each).
TSchemeComparison CompareSchemes(const TQuenScheme& a, const std::vector<TAppraisalFigure>& figuresA,
                                 const TQuenScheme& b, const std::vector<TAppraisalFigure>& figuresB);

}  // namespace quentiva
