#pragma once
// The scheme's loans: any number of debt loans and one equity loan, kept in the
// order they were added (the file and tree order, not the order of priority).
#include <memory>
#include <string>
#include <vector>

#include "storage/PublishedProperties.h"
#include "foundation/unQuenInterfaces.h"
#include "finance/QuenLoan.h"

namespace quentiva {

class TQuenLoanManager : public ITestData, public IQuenStorage {
public:
    TQuenLoanManager() = default;
    TQuenLoanManager(const TQuenLoanManager&) = delete;
    TQuenLoanManager& operator=(const TQuenLoanManager&) = delete;
    ~TQuenLoanManager() override = default;

    // The manager has no persisted properties of its own.
    static const TPropertyTable<TQuenLoanManager>& PublishedProperties();

    int NumberOfLoans() const { return static_cast<int>(fLoanList.size()); }
    TQuenLoan* GetLoan(int Index) const;
    // A new loan with the lender, the rate, the next free priority and the manager's split setting.
    TQuenLoan* AddLoan(const std::string& Lender, double Rate);
    // Takes ownership of an existing loan unchanged (a pasted copy).
    TQuenLoan* AddLoan(std::unique_ptr<TQuenLoan> iLoan);
    void DeleteLoan(int Index);
    void DeleteLoan(const TQuenLoan* iLoan);
    void ClearAllLoans();

    // The first equity loan in list order, or nullptr.
    TQuenLoan* GetEquityLoan() const;
    // The last debt loan in list order, or nullptr.
    TQuenLoan* GetDebtLoan() const;
    // Appends the debt loans (and the equity loan when asked) and sorts the whole
    // list by ascending priority; loans of equal priority keep their list order.
    void GetListOfLoansInOrderOfPriority(std::vector<TQuenLoan*>& oLoans, bool iIncludeEquityLoan) const;
    // Appends the debt loans in list order, then the equity loan.
    void GetListOfLoansEquityLast(std::vector<TQuenLoan*>& oLoans) const;
    // 0 without loans, else one above the highest priority (equity included).
    int GetNextPriorityIndex() const;
    // Exactly two loans, one debt and one equity.
    bool CanDebtAdjusterBeUsed() const;
    // Keeps the debt and equity ratios of a two-loan scheme adding up to 1, when the
    // equity tracks the debt.
    void AdjustEquityRatioIfNeeded(bool DebtHasBeenAdjusted);
    // The balance slider's split, equity taking EquityPercent (0 to 100) and the debt loan
    // the rest, whether or not the equity tracks the debt. Each ratio is formed from its
    // whole percent, so 30 gives exactly 0.7 and 0.3. Nothing unless CanDebtAdjusterBeUsed.
    void SetDebtEquityBalance(int EquityPercent);
    void SetAllLoansSplitDebtRatioProperty(bool iSetToUsingSplitDebtRatio);
    bool SplitDebtRatio() const { return FSplitDebtRatio; }
    void ResetRunningTotals();
    void ResetMaxLoansBorrowed();
    // Converts every loan's money (maximum balance, arrangement fee amount) to another currency.
    void ScaleCurrencyFields(double factor);

    // Appends "Loan: " and the display name of every loan, in list order.
    void GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) const;
    // Appends a debt loan and the equity loan.
    void AddDefaultLoans();
    // Appends the equity tranche that AddDefaultLoans makes.
    void AddDefaultEquityTranche();
    // True when the last load found no equity tranche in the file and added the default one.
    bool EquityTrancheAddedOnLoading() const { return FEquityTrancheAddedOnLoading; }

    // ITestData: replaces the loans by a sample debt loan and equity.
    void CreateTestData() override;

    // IQuenStorage
    void AddToFile(TLines& file) const override;
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override { return "Loans"; }

private:
    std::vector<std::unique_ptr<TQuenLoan>> fLoanList;
    bool FSplitDebtRatio = false;
    bool FEquityTrancheAddedOnLoading = false;
};

}  // namespace quentiva
