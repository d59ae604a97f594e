/*
 * Owns the scheme's loans as a vector of unique pointers and hands out raw pointers, which stay
 * valid until that loan is deleted or the list is cleared. Debt and equity are told apart only by
 * each loan's EquityLoan flag. Lookups scan the list in order, the priority views sort a copy of
 * the pointers, and the two-loan adjuster keeps a debt/equity pair's ratios complementary. New
 * loans take the next priority and the manager's split setting. Loading clears the list, rebuilds
 * loans from their sections, lifts a tied equity priority, and adds a default equity tranche when
 * none was read.
 */
#include "finance/QuenLoanManager.h"

#include <algorithm>

#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

// A function-local static, so the table is built once on the first call and shared by every
// manager.
const TPropertyTable<TQuenLoanManager>& TQuenLoanManager::PublishedProperties() {
    static const TPropertyTable<TQuenLoanManager> table;
    return table;
}

TQuenLoan* TQuenLoanManager::GetLoan(int Index) const {
    // The index is validated against the current count before it is cast to size_t and used.
    CheckIndex("Loan", Index, fLoanList.size());
    return fLoanList[static_cast<std::size_t>(Index)].get();
}

TQuenLoan* TQuenLoanManager::AddLoan(const std::string& Lender, double Rate) {
    auto loan = std::make_unique<TQuenLoan>();
    loan->SetLenderName(Lender);
    loan->SetInterestRate(Rate);
    // The priority is taken before the push_back, so the new loan is not yet counted: with loans
    // at priorities 0 and 1, it gets 2.
    loan->SetPriorityIndex(GetNextPriorityIndex());
    // Copying FSplitDebtRatio keeps a new loan consistent with the value that
    // SetAllLoansSplitDebtRatioProperty last pushed to every loan.
    loan->SetSplitDebtRatio(FSplitDebtRatio);
    fLoanList.push_back(std::move(loan));
    return fLoanList.back().get();
}

TQuenLoan* TQuenLoanManager::AddLoan(std::unique_ptr<TQuenLoan> iLoan) {
    // A null pointer is refused. Priority and split setting stay as the loan carries them, unlike
    // the other overload.
    if (!iLoan) throw EQuentivaError("No loan to add");
    fLoanList.push_back(std::move(iLoan));
    return fLoanList.back().get();
}

void TQuenLoanManager::DeleteLoan(int Index) {
    CheckIndex("Loan", Index, fLoanList.size());
    // Erasing destroys the loan, so pointers to it must not be used afterwards. The other loans
    // keep their addresses because only the unique pointers move.
    fLoanList.erase(fLoanList.begin() + Index);
}

void TQuenLoanManager::DeleteLoan(const TQuenLoan* iLoan) {
    // Matches by address only, so a loan that is not in this list reaches the throw below.
    for (auto it = fLoanList.begin(); it != fLoanList.end(); ++it) {
        if (it->get() == iLoan) {
            fLoanList.erase(it);
            return;
        }
    }
    throw EQuentivaError("The loan is not one of the scheme's loans");
}

void TQuenLoanManager::ClearAllLoans() {
    fLoanList.clear();
    // The split flag is reset along with the list, so loans added after a clear start unsplit.
    FSplitDebtRatio = false;
}

// Returns on the first match, so if several loans carry the equity flag, the later ones are never
// returned.
TQuenLoan* TQuenLoanManager::GetEquityLoan() const {
    for (const auto& loan : fLoanList)
        if (loan->EquityLoan()) return loan.get();
    return nullptr;
}

// Keeps overwriting, so the result is the last debt loan. In a two-loan scheme it is the only one.
TQuenLoan* TQuenLoanManager::GetDebtLoan() const {
    TQuenLoan* debt = nullptr;
    for (const auto& loan : fLoanList)
        if (!loan->EquityLoan()) debt = loan.get();
    return debt;
}

// oLoans is appended to, not cleared, and the sort also reorders anything the caller already put
// in it.
void TQuenLoanManager::GetListOfLoansInOrderOfPriority(std::vector<TQuenLoan*>& oLoans,
                                                       bool iIncludeEquityLoan) const {
    for (const auto& loan : fLoanList)
        if (!loan->EquityLoan() || iIncludeEquityLoan) oLoans.push_back(loan.get());
    // Ascending priority compared as numbers; equal priorities keep their list order,
    // so a scheme always calculates the same way.
    std::stable_sort(oLoans.begin(), oLoans.end(), [](const TQuenLoan* a, const TQuenLoan* b) {
        // A null entry sorts after every loan, and two nulls compare equal, which keeps the
        // ordering strict.
        if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
        return a->PriorityIndex() < b->PriorityIndex();
    });
}

void TQuenLoanManager::GetListOfLoansEquityLast(std::vector<TQuenLoan*>& oLoans) const {
    for (const auto& loan : fLoanList)
        if (!loan->EquityLoan()) oLoans.push_back(loan.get());
    // Only the first equity loan is appended, even if more carry the flag.
    if (TQuenLoan* equity = GetEquityLoan()) oLoans.push_back(equity);
}

int TQuenLoanManager::GetNextPriorityIndex() const {
    // An empty list needs no sort.
    if (fLoanList.empty()) return 0;
    std::vector<TQuenLoan*> loans;
    GetListOfLoansInOrderOfPriority(loans, true);
    if (loans.empty()) return 0;
    // Priorities are bounded; the top of the range is handed out again rather than overflowing it.
    return std::min(loans.back()->PriorityIndex() + 1, TQuenLoan::MaxMonth);
}

bool TQuenLoanManager::CanDebtAdjusterBeUsed() const {
    // Exactly two loans with both kinds present means one debt and one equity. A third loan of
    // either kind turns the adjuster off.
    return fLoanList.size() == 2 && GetEquityLoan() != nullptr && GetDebtLoan() != nullptr;
}

void TQuenLoanManager::AdjustEquityRatioIfNeeded(bool DebtHasBeenAdjusted) {
    if (!CanDebtAdjusterBeUsed()) return;
    TQuenLoan* equity = GetEquityLoan();
    TQuenLoan* debt = GetDebtLoan();
    // Without tracking, the two ratios are left as set, even if they no longer add up to 1.
    if (!equity->EquityLoanShouldTrackDebt()) return;
    // The side just edited wins: debt changed to 0.8 sets equity to 0.2; otherwise equity at 0.3
    // sets debt to 0.7.
    if (DebtHasBeenAdjusted)
        equity->SetDebtRatio(1 - debt->DebtRatio());
    else
        debt->SetDebtRatio(1 - equity->DebtRatio());
}

void TQuenLoanManager::SetDebtEquityBalance(int EquityPercent) {
    // The range is checked before the two-loan test, so a bad percent is rejected even when the
    // adjuster cannot be used.
    CheckRange("Equity share", EquityPercent, 0, 100);
    if (!CanDebtAdjusterBeUsed()) return;
    GetDebtLoan()->SetDebtRatio((100 - EquityPercent) / 100.0);
    GetEquityLoan()->SetDebtRatio(EquityPercent / 100.0);
}

void TQuenLoanManager::SetAllLoansSplitDebtRatioProperty(bool iSetToUsingSplitDebtRatio) {
    FSplitDebtRatio = iSetToUsingSplitDebtRatio;
    for (const auto& loan : fLoanList) loan->SetSplitDebtRatio(iSetToUsingSplitDebtRatio);
}

void TQuenLoanManager::ResetRunningTotals() {
    for (const auto& loan : fLoanList) loan->ResetRunningTotals();
}

void TQuenLoanManager::ResetMaxLoansBorrowed() {
    for (const auto& loan : fLoanList) loan->SetMaxLoanBorrowed(0);
}

void TQuenLoanManager::ScaleCurrencyFields(double factor) {
    for (auto& loan : fLoanList) {
        // Only these two money fields are multiplied; rates and ratios carry no currency. A factor
        // of 0.5 turns a maximum balance of 1000 into 500.
        loan->SetMaximumBalance(loan->MaximumBalance() * factor);
        loan->SetArrangementFeeAmount(loan->ArrangementFeeAmount() * factor);
    }
}

void TQuenLoanManager::GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) const {
    for (const auto& loan : fLoanList) oList.push_back(TSensitivityObjectEntry{"Loan: " + loan->DisplayName(), loan.get()});
}

void TQuenLoanManager::AddDefaultLoans() {
    // On an empty list, the debt loan takes priority 0 and the equity tranche then takes 1.
    AddLoan("New Loan", 0.05)->SetLoanType(ltDrawDown);
    AddDefaultEquityTranche();
}

void TQuenLoanManager::AddDefaultEquityTranche() {
    // AddLoan supplies the priority and split setting; the lender and rate passed here are
    // overwritten below.
    TQuenLoan* equity = AddLoan("New Loan", 0.05);
    equity->SetLenderName("Equity");
    equity->SetEquityLoan(true);
    equity->SetInterestRate(0.06);
    // The equity starts at a ratio of 1. With tracking on, AdjustEquityRatioIfNeeded later sets it
    // against the debt loan's ratio.
    equity->SetDebtRatio(1);
    equity->SetEquityLoanShouldTrackDebt(true);
}

void TQuenLoanManager::CreateTestData() {
    // The list is cleared first, so the explicit priorities 1 and 2 below replace the 0 and 1 that
    // AddLoan handed out.
    ClearAllLoans();
    TQuenLoan* debt = AddLoan("New Loan", 0.05);
    debt->SetInterestRate(0.05);
    debt->SetDebtRatio(0.8);
    debt->SetLoanType(ltDrawDown);
    debt->SetLenderName("Barclays");
    debt->SetNotes("Example Note");
    debt->SetPriorityIndex(1);

    TQuenLoan* equity = AddLoan("New Loan", 0.05);
    equity->SetInterestRate(0.06);
    equity->SetDebtRatio(1);
    equity->SetLenderName("Equity");
    equity->SetEquityLoan(true);
    equity->SetNotes("Example Note 2");
    equity->SetPriorityIndex(2);
}

void TQuenLoanManager::AddToFile(TLines& file) const {
    file.emplace_back("[*LOAN_MANAGER]");
    WritePublishedProperties(file, *this);
    // Loans are written in list order after the manager's properties, so a reload rebuilds them in
    // the same order.
    for (const auto& loan : fLoanList) loan->AddToFile(file);
    file.emplace_back("[*LOAN_MANAGER_END]");
}

void TQuenLoanManager::PopulateFromFile(const TSectionList& sections) {
    ClearAllLoans();
    // Reset before parsing, so the flag describes only this load.
    FEquityTrancheAddedOnLoading = false;
    for (const auto& section : sections) {
        if (section.Name == "[*LOAN_MANAGER]") {
            ReadPublishedProperties(section.Lines, *this);
        } else if (section.Name == "[*LOAN]") {
            // Each loan section starts from a default loan with the next free priority. The
            // properties read from the section then overwrite whatever they name.
            TQuenLoan* loan = AddLoan("New Loan", 0.05);
            ReadPublishedProperties(section.Lines, *loan);
        }
    }
    // Older files could give the debt loan and equity the same priority; equity then comes after.
    if (fLoanList.size() == 2) {
        // If the first loan lacks the equity flag, the second is taken as equity. Example: both at
        // priority 3 leaves the debt at 3 and moves equity to 4; at MaxMonth no bump is made.
        TQuenLoan* equity = fLoanList[0]->EquityLoan() ? fLoanList[0].get() : fLoanList[1].get();
        if (fLoanList[0]->PriorityIndex() == fLoanList[1]->PriorityIndex() &&
            equity->PriorityIndex() < TQuenLoan::MaxMonth)
            equity->SetPriorityIndex(equity->PriorityIndex() + 1);
    }
    // Every calculation needs an equity tranche; a hand-made file without one gets the
    // default tranche, and the caller reports that it was added.
    if (GetEquityLoan() == nullptr) {
        // Added after the tie check, so the default tranche takes the priority above the highest
        // one loaded.
        AddDefaultEquityTranche();
        FEquityTrancheAddedOnLoading = true;
    }
}

}  // namespace quentiva
