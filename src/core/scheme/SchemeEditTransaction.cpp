/*
 * Implements the transaction and its undo list. GuardOne takes one snapshot of an object's file
 * lines and queues a step that reads them back into that same object; OnRollback queues caller
 * steps on the same list. Rollback, or destroying a still-open transaction, runs the list newest
 * first. Commit only marks the state, after which TakeUndo hands the list over.
 */
#include "scheme/SchemeEditTransaction.h"

#include <algorithm>
#include <exception>

#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"

namespace quentiva {

void TSchemeEditUndo::Run() {
    // A moved-from vector is only valid, not surely empty; clearing it guarantees the steps are
    // forgotten even when one throws.
    std::vector<std::function<void()>> steps = std::move(fSteps);
    fSteps.clear();
    std::exception_ptr first;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        try {
            (*step)();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

TSchemeEditTransaction::TSchemeEditTransaction(TQuenScheme& scheme) : fScheme(scheme) {}

TSchemeEditTransaction::~TSchemeEditTransaction() {
    if (fState != TState::Open) return;
    try {
        Rollback();
    } catch (...) {
        // An object's own lines always read back; a destructor has nowhere to report it.
    }
}

void TSchemeEditTransaction::GuardOne(IQuenStorage& object) {
    // A second Guard keeps the earlier snapshot, so rollback restores the state from before the
    // first change.
    if (std::find(fGuarded.begin(), fGuarded.end(), &object) != fGuarded.end()) return;
    fGuarded.push_back(&object);
    TLines lines;
    object.AddToFile(lines);
    fUndo.fSteps.push_back(
        [&object, sections = SplitIntoSections(std::move(lines))] { object.PopulateFromFile(sections); });
}

void TSchemeEditTransaction::Guard(IQuenStorage& object) {
    GuardOne(object);
    if (dynamic_cast<TQuenLoan*>(&object) == nullptr) return;
    const TQuenLoanManager& loans = fScheme.LoanManager();
    for (int i = 0; i < loans.NumberOfLoans(); ++i) GuardOne(*loans.GetLoan(i));
}

void TSchemeEditTransaction::OnRollback(std::function<void()> step) { fUndo.fSteps.push_back(std::move(step)); }

void TSchemeEditTransaction::Commit() { fState = TState::Committed; }

void TSchemeEditTransaction::Rollback() {
    // The state is set before running, so a throwing Run leaves the destructor nothing to roll
    // back again.
    fState = TState::RolledBack;
    fUndo.Run();
}

TSchemeEditUndo TSchemeEditTransaction::TakeUndo() {
    TSchemeEditUndo undo;
    // An open or rolled-back transaction hands out an empty undo.
    if (fState == TState::Committed) std::swap(undo.fSteps, fUndo.fSteps);
    return undo;
}

}  // namespace quentiva
