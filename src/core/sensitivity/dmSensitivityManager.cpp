/*
 * Runs sensitivity analyses on a scheme: one field, two fields of one object, or one field on each
 * of two objects are stepped through their candidate values, and for each combination the scheme
 * is recalculated and its site value, profit, profit percentage and IRR are recorded. The
 * DoSensitivityCalc forms validate their arguments and pass a TRunPlan to Run. Run prepares the
 * objects, counts P first-field and Q second-field candidates, and computes the P×Q combinations
 * either on this thread or on workers that each load their own copy of the scheme. It then appends
 * the records in order, keeps failures in FLastRun, and restores the objects and the site value.
 * BuildDisplayCDS pivots the records into a grid of second-field rows by first-field columns, and
 * CombinationError looks up the failure behind any cell.
 */
#include "sensitivity/dmSensitivityManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "foundation/DateTimeUtils.h"
#include "foundation/ErrorMessage.h"
#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/SchemeHold.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// Maps a result type to the cdSensitivity column that holds it; a value outside the four cases
// throws instead of falling off the end of the switch.
const char* ResultFieldName(TQuenSensitivityResultType type) {
    switch (type) {
        case srt_SiteValue: return "SiteValue";
        case srt_ProfitAmount: return "ProfitAmount";
        case srt_ProfitPercentage: return "ProfitPercentage";
        case srt_IRR: return "IRR";
    }
    throw EQuentivaError("Unknown sensitivity result type " + std::to_string(static_cast<int>(type)));
}

// Clears the scheme's sensitivity flag when the loop ends, however it ends.
class TSensitivityFlag {
public:
    explicit TSensitivityFlag(TQuenScheme& scheme) : fScheme(scheme) { fScheme.SetIsSensitivityCalc(true); }
    ~TSensitivityFlag() { fScheme.SetIsSensitivityCalc(false); }
    TSensitivityFlag(const TSensitivityFlag&) = delete;
    TSensitivityFlag& operator=(const TSensitivityFlag&) = delete;

private:
    TQuenScheme& fScheme;
};

// An empty message also becomes the fallback text, so every failed combination carries a non-empty
// error, which Run uses as a map key.
std::string MessageOf(const std::exception_ptr& error) {
    const std::string message = ErrorMessage(error, "Unknown error");
    return message.empty() ? "Unknown error" : message;
}

// Progress callbacks are optional; when OnProgress is empty, every report does nothing.
void ReportProgress(const TSensitivityProgress& progress, int maximum, int position) {
    if (progress.OnProgress) progress.OnProgress(maximum, position);
}

}  // namespace

TSensitivityDM::TSensitivityDM() : cdSensitivity("cdSensitivity"), cdSensitivityDisplay("cdSensitivityDisplay") {
    DefineRecordFields();
}

// Defines the fixed columns of the raw table, one record per combination; the money format has
// sections for positive, negative (bracketed) and zero values.
void TSensitivityDM::DefineRecordFields() {
    const char* const moneyFormat = "###,###;(###,###);-";
    cdSensitivity.AddField("ID", TQuenFieldType::ftString);
    cdSensitivity.AddField("ParamOneName", TQuenFieldType::ftString);
    cdSensitivity.AddField("ParamOneValue", TQuenFieldType::ftString);
    cdSensitivity.AddField("ParamTwoName", TQuenFieldType::ftString);
    cdSensitivity.AddField("ParamTwoValue", TQuenFieldType::ftString);
    cdSensitivity.AddField("ProfitAmount", TQuenFieldType::ftCurrency).SetDisplayFormat(moneyFormat);
    cdSensitivity.AddField("IRR", TQuenFieldType::ftFloat).SetDisplayFormat("#.00%");
    cdSensitivity.AddField("SiteValue", TQuenFieldType::ftCurrency).SetDisplayFormat(moneyFormat);
    cdSensitivity.AddField("ProfitPercentage", TQuenFieldType::ftFloat).SetDisplayFormat("#.00%");
    cdSensitivity.CreateDataSet();
}

// The display table was built from the previous scheme's run, so it is closed; cdSensitivity and
// FLastRun stay as they are until the next run clears them.
void TSensitivityDM::SetScheme(TQuenScheme* Value) {
    cdSensitivityDisplay.Close();
    FScheme = Value;
}

// Zero means one worker per hardware thread (see WorkerCount).
void TSensitivityDM::SetThreadCount(int value) {
    if (value < 0) throw EQuentivaError("The number of sensitivity workers cannot be negative");
    FThreadCount = value;
}

// The result is at least 1 and at most the number of combinations: with FThreadCount 0 and 8
// hardware threads, 3 combinations give 3 workers, and a hardware_concurrency of 0 still gives 1.
int TSensitivityDM::WorkerCount(int combinations) const {
    int n = FThreadCount;
    if (n == 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, std::min(n, combinations));
}

// Shared by every run form; it throws before the scheme or any object is touched.
void TSensitivityDM::CheckRunArguments(const IQuenSensitivity* object, int eitherSide) const {
    if (FScheme == nullptr) throw EQuentivaError("No scheme has been given to the sensitivity analysis");
    if (object == nullptr) throw EQuentivaError("No item has been chosen for the sensitivity analysis");
    if (eitherSide < 0 || eitherSide > MaxResultsEitherSide)
        throw EQuentivaError("The number of results either side must be between 0 and " +
                             std::to_string(MaxResultsEitherSide));
}

// ---------------------------------------------------------------- the three run forms

TSensitivityRunResult TSensitivityDM::DoSensitivityCalc(IQuenSensitivity* iObject1, TQuenSensitivityField iField1,
                                                        TQuenSensitivityType iIncrementType1,
                                                        double iIncrementAmount1, int iNumberOfResultsEitherSide,
                                                        const TSensitivityProgress& iProgBar) {
    CheckRunArguments(iObject1, iNumberOfResultsEitherSide);
    return Run({.Kind = TRunKind::OneField,
                .Object1 = iObject1,
                .Field1 = iField1,
                .Type1 = iIncrementType1,
                .Amount1 = iIncrementAmount1,
                .EitherSide = iNumberOfResultsEitherSide},
               iProgBar);
}

TSensitivityRunResult TSensitivityDM::DoSensitivityCalc(
    IQuenSensitivity* iObject1, IQuenSensitivity* iObject2, TQuenSensitivityField iField1,
    TQuenSensitivityField iField2, TQuenSensitivityType iIncrementType1, TQuenSensitivityType iIncrementType2,
    double iIncrementAmount1, double iIncrementAmount2, int iNumberOfResultsEitherSide,
    const TSensitivityProgress& iProgBar) {
    CheckRunArguments(iObject1, iNumberOfResultsEitherSide);
    CheckRunArguments(iObject2, iNumberOfResultsEitherSide);
    // One object for both fields varies its two slots.
    if (iObject1 == iObject2)
        return DoSensitivityCalc(iObject1, iField1, iField2, iIncrementType1, iIncrementType2, iIncrementAmount1,
                                 iIncrementAmount2, iNumberOfResultsEitherSide, iProgBar);
    // Two distinct objects: object2 carries the second field and its own candidate list.
    return Run({.Kind = TRunKind::TwoObjects,
                .Object1 = iObject1,
                .Object2 = iObject2,
                .Field1 = iField1,
                .Field2 = iField2,
                .Type1 = iIncrementType1,
                .Type2 = iIncrementType2,
                .Amount1 = iIncrementAmount1,
                .Amount2 = iIncrementAmount2,
                .EitherSide = iNumberOfResultsEitherSide},
               iProgBar);
}

TSensitivityRunResult TSensitivityDM::DoSensitivityCalc(IQuenSensitivity* iObject1, TQuenSensitivityField iField1,
                                                        TQuenSensitivityField iField2,
                                                        TQuenSensitivityType iIncrementType1,
                                                        TQuenSensitivityType iIncrementType2,
                                                        double iIncrementAmount1, double iIncrementAmount2,
                                                        int iNumberOfResultsEitherSide,
                                                        const TSensitivityProgress& iProgBar) {
    CheckRunArguments(iObject1, iNumberOfResultsEitherSide);
    // Both fields live in one object, which keeps the second field's candidates in its Field2
    // slot.
    return Run({.Kind = TRunKind::OneObjectTwoFields,
                .Object1 = iObject1,
                .Field1 = iField1,
                .Field2 = iField2,
                .Type1 = iIncrementType1,
                .Type2 = iIncrementType2,
                .Amount1 = iIncrementAmount1,
                .Amount2 = iIncrementAmount2,
                .EitherSide = iNumberOfResultsEitherSide},
               iProgBar);
}

// ---------------------------------------------------------------- preparing and restoring

void TSensitivityDM::Prepare(const TRunPlan& plan, IQuenSensitivity* object1, IQuenSensitivity* object2,
                             int& preparedSlots) {
    // preparedSlots is raised after each call that succeeds, so if object2's preparation throws,
    // Restore undoes object1 alone.
    preparedSlots = 0;
    switch (plan.Kind) {
        case TRunKind::OneField:
            object1->PrepareForSensitivity(plan.Field1, plan.EitherSide, plan.Amount1, plan.Type1);
            preparedSlots = 1;
            break;
        case TRunKind::TwoObjects:
            object1->PrepareForSensitivity(plan.Field1, plan.EitherSide, plan.Amount1, plan.Type1);
            preparedSlots = 1;
            object2->PrepareForSensitivity(plan.Field2, plan.EitherSide, plan.Amount2, plan.Type2);
            preparedSlots = 2;
            break;
        case TRunKind::OneObjectTwoFields:
            object1->PrepareForSensitivity2Fields(plan.Field1, plan.Field2, plan.EitherSide, plan.Amount1,
                                                  plan.Amount2, plan.Type1, plan.Type2);
            preparedSlots = 2;
            break;
    }
}

void TSensitivityDM::Restore(const TRunPlan& plan, IQuenSensitivity* object1, IQuenSensitivity* object2,
                             int preparedSlots) {
    // Undoes only what Prepare recorded; in the one-object form both slots are restored together
    // because a single call prepared both.
    switch (plan.Kind) {
        case TRunKind::OneField:
            if (preparedSlots >= 1) object1->RestoreOriginalValues();
            break;
        case TRunKind::TwoObjects:
            if (preparedSlots >= 1) object1->RestoreOriginalValues();
            if (preparedSlots >= 2) object2->RestoreOriginalValues();
            break;
        case TRunKind::OneObjectTwoFields:
            if (preparedSlots >= 2) {
                object1->RestoreOriginalValues();
                object1->RestoreOriginalValuesField2();
            }
            break;
    }
}

// ---------------------------------------------------------------- one combination

TSensitivityDM::TCombinationResult TSensitivityDM::CalculateCombination(TQuenScheme& scheme, const TRunPlan& plan,
                                                                        IQuenSensitivity* object1,
                                                                        IQuenSensitivity* object2, int i, int j,
                                                                        int& appliedRow) {
    // Computes cell (i, j) on the given scheme and objects, which are either the run's own or a
    // worker's copy. appliedRow remembers which second-field value is currently applied, so
    // consecutive combinations in one row change only the first field.
    TCombinationResult r;
    try {
        // The second field changes once per row, as in the loop with the second field outside.
        if (plan.Kind != TRunKind::OneField && appliedRow != j) {
            // appliedRow is cleared before the change, so if the change throws, the next
            // combination reapplies its row instead of trusting a half-applied one.
            appliedRow = -1;
            if (plan.Kind == TRunKind::TwoObjects) object2->ChangeToSensitivityValue(j);
            else object1->ChangeToSensitivityValueField2(j);
            appliedRow = j;
        }
        object1->ChangeToSensitivityValue(i);
        scheme.UpdateCalculation();
        // A site value the search did not find is no result, whatever figure it left.
        const auto& warnings = scheme.CashflowWarnings();
        if (std::find(warnings.begin(), warnings.end(), TQuenScheme::SiteValueNotSolvedWarning) != warnings.end()) {
            r.Error = TQuenScheme::SiteValueNotSolvedWarning;
            return r;
        }
        r.SiteValue = scheme.SiteValue();
        r.ProfitAmount = scheme.ProfitAmount();
        r.ProfitPercentage = scheme.ProfitPercentage();
        // A solved site value is not yet in the ledger, which still holds the value the
        // build started with; the IRR belongs to the cashflow of the solved site value.
        if (scheme.ResidualType() == rtFromProfit) scheme.BuildCashflow();
        r.IRR = scheme.CalculateIRR();
        // A NaN or infinite figure marks the combination failed, so that figure never reaches the
        // table.
        if (!std::isfinite(r.SiteValue) || !std::isfinite(r.ProfitAmount) || !std::isfinite(r.ProfitPercentage) ||
            !std::isfinite(r.IRR)) {
            r.Error = "The calculation gave a figure that is not a number";
            return r;
        }
        r.Ok = true;
    } catch (...) {
        // A failing combination records empty results; the run goes on.
        r = TCombinationResult{};
        // The exception text becomes the error under which Run groups failures.
        r.Error = MessageOf(std::current_exception());
    }
    return r;
}

// ---------------------------------------------------------------- the run

TSensitivityRunResult TSensitivityDM::Run(TRunPlan plan, const TSensitivityProgress& progress) {
    // From here until the scheme is restored, only this thread may read it.
    const TSchemeHeldByRun held(FScheme);
    // Earlier results are cleared first, so if this run throws, CombinationError finds no stale
    // failures.
    FLastRun = TSensitivityRunResult{};
    // In the one-object-two-fields form, object1 is also the second interface; a one-field run has
    // no second field.
    FtfAnalysisOn2Objects = plan.Kind != TRunKind::OneField;
    fInterface1 = plan.Object1;
    fInterface2 = plan.Kind == TRunKind::TwoObjects ? plan.Object2
                  : plan.Kind == TRunKind::OneObjectTwoFields ? plan.Object1
                                                              : nullptr;
    FField1 = plan.Field1;
    FField2 = plan.Kind == TRunKind::OneField ? sen_NO_FIELD : plan.Field2;
    FNumResultsObj1 = 0;
    FNumResultsObj2 = 0;
    FTexts1.clear();
    FTexts2.clear();
    // The new records are appended only after every combination has been computed.
    cdSensitivity.EmptyDataSet();

    // The solver of the final recalculation starts from the site value it is given, so
    // it is handed the one held before the run: starting from the last candidate's would
    // change the saved site value's last digits.
    const double siteValueBefore = FScheme->SiteValue();
    const bool useSiteValueBefore = FScheme->UseSiteValue();
    // Used on both the normal path and the failing path, after Restore, so the scheme ends with
    // its original inputs and the site-value setting it had before the run.
    const auto recalculateAsBefore = [&] {
        FScheme->SetSiteValue(siteValueBefore);
        FScheme->SetUseSiteValue(useSiteValueBefore);
        FScheme->UpdateCalculation();
    };

    // Preparing only records values and fills candidate lists: nothing to undo when it fails.
    int preparedSlots = 0;
    Prepare(plan, plan.Object1, plan.Object2, preparedSlots);

    TSensitivityRunResult outcome;
    try {
        // P counts the first field's candidates and Q the second's; a one-field run uses Q = 1, so
        // the P×Q loop covers exactly one row.
        plan.P = plan.Object1->GetNumberOfSensitivityValues();
        switch (plan.Kind) {
            case TRunKind::OneField: plan.Q = 1; break;
            case TRunKind::TwoObjects: plan.Q = plan.Object2->GetNumberOfSensitivityValues(); break;
            case TRunKind::OneObjectTwoFields: plan.Q = plan.Object1->GetNumberOfSensitivityValuesField2(); break;
        }
        FNumResultsObj1 = plan.P;
        FNumResultsObj2 = plan.Kind == TRunKind::OneField ? 0 : plan.Q;
        // These checks throw inside the try, so the prepared objects are still restored.
        if (plan.P <= 0)
            throw EQuentivaError("The item offers no values for \"" + SensitivityFieldToText(plan.Field1) + "\"");
        if (plan.Q <= 0)
            throw EQuentivaError("The item offers no values for \"" + SensitivityFieldToText(plan.Field2) + "\"");
        for (int i = 0; i < plan.P; ++i) FTexts1.push_back(plan.Object1->GetSensitivityValueAsString(i));
        // Second-field labels are collected only for two-field runs, in j order.
        for (int j = 0; j < plan.Q && plan.Kind != TRunKind::OneField; ++j)
            FTexts2.push_back(plan.Kind == TRunKind::TwoObjects ? plan.Object2->GetSensitivityValueAsString(j)
                                                                : plan.Object1->GetSensitivityValueAsStringField2(j));

        outcome.Combinations = plan.P * plan.Q;
        std::vector<TCombinationResult> results;
        bool done = false;
        // RunParallel returns false when an object cannot be found in the scheme's list or a
        // worker's copy fails to set up; RunSequential then reassigns results and computes every
        // combination again.
        if (FParallel && WorkerCount(outcome.Combinations) > 1) done = RunParallel(plan, progress, results, outcome);
        if (!done) RunSequential(plan, progress, results, outcome);

        std::unordered_map<std::string, int> errorPositions;
        // Only the first Recorded results become records, so a cancelled run keeps the
        // combinations it finished in order. Record k is cell i = k % P, j = k / P: with P = 5,
        // record 7 is i = 2, j = 1.
        for (int k = 0; k < outcome.Recorded; ++k) {
            const TCombinationResult& r = results[static_cast<std::size_t>(k)];
            AppendRecord(plan, k % plan.P, k / plan.P, r);
            if (!r.Ok) {
                if (outcome.Failed == 0) outcome.FirstError = r.Error;
                ++outcome.Failed;
                // Each distinct error text is stored once in Errors, and Failures refers to it by
                // index. Because k rises, Failures stays sorted by Record, which the binary search
                // in ErrorOf needs.
                const auto [at, added] = errorPositions.emplace(r.Error, static_cast<int>(outcome.Errors.size()));
                if (added) outcome.Errors.push_back(r.Error);
                outcome.Failures.push_back({.Record = k, .Error = at->second});
            }
        }
    } catch (...) {
        // A failed run never leaves candidate values in the scheme.
        if (cdSensitivity.State() != TQuenTableState::dsBrowse) cdSensitivity.Cancel();
        FScheme->SetIsSensitivityCalc(false);
        try {
            Restore(plan, plan.Object1, plan.Object2, preparedSlots);
            recalculateAsBefore();
        } catch (...) {
            // The run's own error is the one the caller reports.
        }
        // The original exception is rethrown after cleanup, and FLastRun stays empty.
        throw;
    }
    // FLastRun is stored before restoring, so if Restore or the recalculation throws, the caller
    // still has the run's records and failures.
    FLastRun = outcome;
    Restore(plan, plan.Object1, plan.Object2, preparedSlots);
    recalculateAsBefore();
    return outcome;
}

void TSensitivityDM::RunSequential(const TRunPlan& plan, const TSensitivityProgress& progress,
                                   std::vector<TCombinationResult>& results, TSensitivityRunResult& outcome) {
    // Runs every combination in record order on the run's own scheme, checking the stop token
    // before each one.
    const int total = plan.P * plan.Q;
    results.assign(static_cast<std::size_t>(total), TCombinationResult{});
    outcome.Recorded = 0;
    outcome.Cancelled = false;
    outcome.RanInParallel = false;
    ReportProgress(progress, total, 0);
    // The scheme is marked as being in a sensitivity calculation for the loop only; any exit,
    // including a cancel, unmarks it.
    TSensitivityFlag flag(*FScheme);
    // -1 means no second-field value has been applied yet, so the first combination applies row 0.
    int appliedRow = -1;
    for (int k = 0; k < total; ++k) {
        // On a cancel, the results from Recorded onward keep their default values and are never
        // appended.
        if (progress.StopToken.stop_requested()) {
            outcome.Cancelled = true;
            return;
        }
        results[static_cast<std::size_t>(k)] =
            CalculateCombination(*FScheme, plan, plan.Object1, plan.Object2, k % plan.P, k / plan.P, appliedRow);
        outcome.Recorded = k + 1;
        ReportProgress(progress, total, k + 1);
    }
}

bool TSensitivityDM::RunParallel(const TRunPlan& plan, const TSensitivityProgress& progress,
                                 std::vector<TCombinationResult>& results, TSensitivityRunResult& outcome) {
    // Workers find their objects by position in the scheme's list of varying objects.
    TSensitivityObjectList objects;
    // Copies the scheme once per worker, and workers claim combination indices from a shared
    // counter; the calling thread waits, reports progress and handles a cancel.
    FScheme->GetListOfAllObjectsSensitivityEnabled(objects);
    auto positionOf = [&objects](const IQuenSensitivity* object) -> int {
        for (std::size_t p = 0; p < objects.size(); ++p)
            if (objects[p].Object == object) return static_cast<int>(p);
        return -1;
    };
    const int position1 = positionOf(plan.Object1);
    // The one-object-two-fields form needs only position1, because both of its fields live in
    // object1.
    const int position2 = plan.Kind == TRunKind::TwoObjects ? positionOf(plan.Object2) : -1;
    // An object that is not in the list could not be found in a copy, so the run is left to the
    // sequential path.
    if (position1 < 0 || (plan.Kind == TRunKind::TwoObjects && position2 < 0)) return false;

    // The text is made once on this thread; workers only read it, and each loads its own scheme
    // from it.
    const TLines schemeText = FScheme->SaveToLines();
    const int total = plan.P * plan.Q;
    results.assign(static_cast<std::size_t>(total), TCombinationResult{});
    // One char per combination, set under the mutex, marks which results have arrived; after the
    // workers are joined it gives the unbroken front of the table.
    std::vector<char> finished(static_cast<std::size_t>(total), 0);

    std::mutex mutex;
    std::condition_variable_any changed;
    int completed = 0;
    bool setupFailed = false;
    // abort stops every worker: it is set on a setup failure, on a cancel and when the waiting
    // block is left.
    std::atomic<bool> abort{false};
    // Each worker calls fetch_add to claim the next index, so every combination is calculated
    // exactly once.
    std::atomic<int> next{0};
    const std::stop_token cancel = progress.StopToken;

    auto worker = [&](std::stop_token stop) {
        // Each worker calculates on its own copy of the scheme, made through its text form.
        std::unique_ptr<TQuenScheme> copy;
        IQuenSensitivity* object1 = nullptr;
        IQuenSensitivity* object2 = nullptr;
        try {
            copy = std::make_unique<TQuenScheme>();
            copy->LoadFromLines(schemeText);
            copy->SetIsSensitivityCalc(true);
            TSensitivityObjectList copyObjects;
            copy->GetListOfAllObjectsSensitivityEnabled(copyObjects);
            // The copy must list the same varying objects in the same order, because workers pick
            // their objects by position.
            if (copyObjects.size() != objects.size()) throw EQuentivaError("The scheme copy differs");
            object1 = copyObjects[static_cast<std::size_t>(position1)].Object;
            if (position2 >= 0) object2 = copyObjects[static_cast<std::size_t>(position2)].Object;
            int preparedSlots = 0;
            Prepare(plan, object1, object2, preparedSlots);
            const int q = plan.Kind == TRunKind::OneField             ? 1
                          : plan.Kind == TRunKind::TwoObjects         ? object2->GetNumberOfSensitivityValues()
                                                                      : object1->GetNumberOfSensitivityValuesField2();
            // The copy's candidate counts must equal the run's P and Q, or index k would stand for
            // different values.
            if (object1->GetNumberOfSensitivityValues() != plan.P || q != plan.Q)
                throw EQuentivaError("The scheme copy offers other candidates");
        } catch (...) {
            // A setup failure in any worker fails the whole parallel attempt: the waiting thread
            // breaks out and Run falls back to the sequential path.
            std::lock_guard lock(mutex);
            setupFailed = true;
            abort = true;
            changed.notify_all();
            return;
        }
        // Each worker keeps its own appliedRow because it changes only its own copy; when a
        // claimed k has a different j, the row is applied again.
        int appliedRow = -1;
        // Three conditions stop a worker: abort, the jthread's own stop request and the caller's
        // token.
        while (!abort && !stop.stop_requested() && !cancel.stop_requested()) {
            const int k = next.fetch_add(1);
            if (k >= total) break;
            TCombinationResult r =
                CalculateCombination(*copy, plan, object1, object2, k % plan.P, k / plan.P, appliedRow);
            {
                // The result, its finished flag and the count are all written under the mutex that
                // the waiting thread's predicate reads.
                std::lock_guard lock(mutex);
                results[static_cast<std::size_t>(k)] = std::move(r);
                finished[static_cast<std::size_t>(k)] = 1;
                ++completed;
            }
            changed.notify_all();
        }
    };

    bool cancelled = false;
    {
        ReportProgress(progress, total, 0);
        std::vector<std::jthread> threads;
        // Leaving this block, however it is left, stops and joins every worker.
        struct TStopWorkers {
            std::atomic<bool>& abortFlag;
            ~TStopWorkers() { abortFlag = true; }
        };
        const int workers = WorkerCount(total);
        threads.reserve(static_cast<std::size_t>(workers));
        // stopper is declared after threads, so it is destroyed first: abort is raised before the
        // jthread destructors request a stop and join.
        TStopWorkers stopper{abort};
        // Each jthread passes its own stop_token to the worker as its argument.
        for (int w = 0; w < workers; ++w) threads.emplace_back(worker);

        std::unique_lock lock(mutex);
        int reported = 0;
        while (true) {
            // The wait also wakes when the caller's token is stopped; in that case the stop_token
            // overload returns the predicate's value.
            changed.wait(lock, cancel, [&] { return completed != reported || setupFailed || completed == total; });
            if (setupFailed) break;
            // A cancel that arrives after the last combination has finished is not treated as a
            // cancel.
            if (cancel.stop_requested() && completed != total) {
                cancelled = true;
                abort = true;
                break;
            }
            if (completed != reported) {
                reported = completed;
                // The lock is released around the callback, so workers are not held up while
                // progress is reported.
                lock.unlock();
                ReportProgress(progress, total, reported);
                lock.lock();
            }
            if (completed == total) break;
        }
    }
    // Any results the other workers produced are dropped here, and RunSequential reassigns them
    // all.
    if (setupFailed) return false;

    // Records come out in the sequential order; a cancelled run keeps the unbroken front.
    int front = 0;
    while (front < total && finished[static_cast<std::size_t>(front)]) ++front;
    outcome.Recorded = front;
    // The workers finish the combinations in hand after a cancel: when those were the
    // last ones, the table is whole and the run is complete.
    outcome.Cancelled = cancelled && front < total;
    outcome.RanInParallel = true;
    return true;
}

// Writes the labels of both parameters, and writes the four figures only when the combination
// succeeded; a failed combination leaves them empty, and BuildDisplayCDS shows those as empty
// cells.
void TSensitivityDM::AppendRecord(const TRunPlan& plan, int i, int j, const TCombinationResult& result) {
    cdSensitivity.Append();
    cdSensitivity.FieldByName("ParamOneName").SetAsString(SensitivityFieldToText(plan.Field1));
    cdSensitivity.FieldByName("ParamOneValue").SetAsString(FTexts1[static_cast<std::size_t>(i)]);
    if (plan.Kind != TRunKind::OneField) {
        cdSensitivity.FieldByName("ParamTwoName").SetAsString(SensitivityFieldToText(plan.Field2));
        cdSensitivity.FieldByName("ParamTwoValue").SetAsString(FTexts2[static_cast<std::size_t>(j)]);
    }
    if (result.Ok) {
        cdSensitivity.FieldByName("ProfitAmount").SetAsFloat(result.ProfitAmount);
        cdSensitivity.FieldByName("IRR").SetAsFloat(result.IRR);
        cdSensitivity.FieldByName("SiteValue").SetAsFloat(result.SiteValue);
        cdSensitivity.FieldByName("ProfitPercentage").SetAsFloat(result.ProfitPercentage);
    }
    cdSensitivity.Post();
}

// ---------------------------------------------------------------- the result table

const std::string& TSensitivityRunResult::ErrorOf(int record) const {
    // Binary search over Failures, which Run fills in ascending record order; a record with no
    // failure returns the shared empty string.
    static const std::string none;
    const auto it = std::lower_bound(Failures.begin(), Failures.end(), record,
                                     [](const TFailure& f, int r) { return f.Record < r; });
    if (it == Failures.end() || it->Record != record) return none;
    return Errors[static_cast<std::size_t>(it->Error)];
}

const std::string& TSensitivityDM::CombinationError(int row, int column) const {
    static const std::string none;
    // Records run across each row of the table, rows one after another.
    const int rows = FtfAnalysisOn2Objects ? FNumResultsObj2 : 1;
    // Any cell outside the last run's grid has no error. With 5 columns, row 2 column 3 is record
    // 13; a one-field run has row 0 only.
    if (row < 0 || row >= rows || column < 0 || column >= FNumResultsObj1) return none;
    return FLastRun.ErrorOf(row * FNumResultsObj1 + column);
}

// Rebuilds the display table from scratch for one result type: a hidden ID, the second-field
// value, and one float column per first-field value, labelled with its text.
void TSensitivityDM::BuildDisplayCDS(TQuenSensitivityResultType iResultType) {
    const std::string source = ResultFieldName(iResultType);
    const bool money = iResultType == srt_SiteValue || iResultType == srt_ProfitAmount;
    // Percentages are held times 100: the display format's "%" does not scale.
    const double scale = money ? 1.0 : 100.0;
    const char* const format = money ? "###,###;(###,###);0" : "0.000%;(0.000%);0.000%";

    cdSensitivityDisplay.Close();
    cdSensitivityDisplay.ClearFields();
    TQuenField& id = cdSensitivityDisplay.AddField("ID", TQuenFieldType::ftString, 15);
    id.SetRequired(true);
    id.SetVisible(false);
    cdSensitivityDisplay.AddField("Value", TQuenFieldType::ftString);
    const int columns = FNumResultsObj1;
    for (int c = 0; c < columns; ++c) {
        TQuenField& f = cdSensitivityDisplay.AddField("Field" + std::to_string(c), TQuenFieldType::ftFloat);
        if (static_cast<std::size_t>(c) < FTexts1.size()) f.SetDisplayLabel(FTexts1[static_cast<std::size_t>(c)]);
        f.SetDisplayFormat(format);
    }
    cdSensitivityDisplay.CreateDataSet();
    // With no first-field values there is nothing to pivot, and the empty table is left open.
    if (columns <= 0) return;

    // Cells are read by position and column index, which relies on the records being in Run's k
    // order, so each FNumResultsObj1 consecutive records form one display row.
    const int records = cdSensitivity.RecordCount();
    const int sourceIndex = cdSensitivity.FieldByName(source).Index();
    const int valueIndex = cdSensitivity.FieldByName("ParamTwoValue").Index();
    int position = 0;
    auto fillRow = [&](int row) {
        cdSensitivityDisplay.Append();
        cdSensitivityDisplay.FieldByName("ID").SetAsString(std::to_string(row));
        // The row's label is the second-field value of the row's first record; in a one-field run
        // that is the cell AppendRecord left empty.
        cdSensitivityDisplay.FieldByName("Value").SetValue(cdSensitivity.CellValue(position, valueIndex));
        // position carries over from call to call, so each call uses the next FNumResultsObj1
        // records; a short last row stops at records.
        for (int c = 0; c < columns && position < records; ++c, ++position) {
            const TFieldValue v = cdSensitivity.CellValue(position, sourceIndex);
            // A combination that failed stays an empty cell.
            if (const double* d = std::get_if<double>(&v)) cdSensitivityDisplay.Fields(c + 2).SetAsFloat(*d * scale);
        }
        cdSensitivityDisplay.Post();
    };
    // A two-field run gives one display row per second-field value, with IDs numbered from 1; a
    // one-field run gives a single row.
    if (FtfAnalysisOn2Objects) {
        int row = 0;
        while (position < records) fillRow(++row);
    } else if (records > 0) {
        fillRow(1);
    }
    cdSensitivityDisplay.First();
}

// ---------------------------------------------------------------- the timing test

void TSensitivityDM::DoTestSensitivity() {
    // Times a one-field run over the first unit's build duration, writing the records itself
    // rather than through Run. start is taken before any check, so the timing covers the whole
    // test.
    const TDateTime start = Now();
    if (FScheme == nullptr) throw EQuentivaError("No scheme has been given to the sensitivity analysis");
    const TSchemeHeldByRun held(FScheme);
    cdSensitivity.EmptyDataSet();
    FLastRun = TSensitivityRunResult{};
    // This is checked before the unit is prepared, so an empty unit list throws with nothing to
    // restore.
    if (FScheme->UnitManager().NumberOfUnits() == 0) throw EQuentivaError("The scheme has no unit to test");
    TQuenUnit& unit = FScheme->UnitManager().GetUnit(0);
    unit.PrepareForSensitivity(sen_BuildDuration, 7, 1, stype_Amount);

    FtfAnalysisOn2Objects = false;
    fInterface1 = &unit;
    fInterface2 = nullptr;
    FField1 = sen_BuildDuration;
    FField2 = sen_NO_FIELD;
    FNumResultsObj1 = std::min(7, unit.GetNumberOfSensitivityValues());
    FNumResultsObj2 = 0;
    FTexts1.clear();
    FTexts2.clear();
    try {
        for (int index = 0; index < FNumResultsObj1; ++index) {
            unit.ChangeToSensitivityValue(index);
            FScheme->UpdateCalculation();
            const double siteValue = FScheme->SiteValue();
            const double profitAmount = FScheme->ProfitAmount();
            const double profitPercentage = FScheme->ProfitPercentage();
            // As in CalculateCombination, the cashflow is rebuilt for a solved site value before
            // the IRR is taken.
            if (FScheme->ResidualType() == rtFromProfit) FScheme->BuildCashflow();
            const double irr = FScheme->CalculateIRR();
            FTexts1.push_back(unit.GetSensitivityValueAsString(index));
            cdSensitivity.Append();
            cdSensitivity.FieldByName("ID").SetAsString(FormatFloat("000", index));
            cdSensitivity.FieldByName("ParamOneName").SetAsString("Build Duration " + unit.UnitNameDev());
            cdSensitivity.FieldByName("ParamOneValue").SetAsString(FTexts1.back());
            // Here IRR and profit percentage are stored multiplied by 100, while Run's records
            // hold them unscaled.
            cdSensitivity.FieldByName("IRR").SetAsFloat(irr * 100);
            cdSensitivity.FieldByName("ProfitAmount").SetAsFloat(profitAmount);
            cdSensitivity.FieldByName("ProfitPercentage").SetAsFloat(profitPercentage * 100);
            cdSensitivity.FieldByName("SiteValue").SetAsFloat(siteValue);
            cdSensitivity.Post();
        }
    } catch (...) {
        // There is no recovery per value here: any failure cancels the open record, restores the
        // unit, recalculates and then rethrows.
        if (cdSensitivity.State() != TQuenTableState::dsBrowse) cdSensitivity.Cancel();
        try {
            unit.RestoreOriginalValues();
            FScheme->UpdateCalculation();
        } catch (...) {
            // The test's own error is the one the caller reports.
        }
        throw;
    }
    // Only the unit's inputs are put back; the site value is not reset as it is in Run.
    unit.RestoreOriginalValues();
    // The scheme shows the figures of its restored inputs again.
    FScheme->UpdateCalculation();
    // fTimeTaken is updated only when the test completes; a failing test leaves the previous text
    // in place.
    fTimeTaken = ElapsedSecondsText(Now(), start, 3);
}

}  // namespace quentiva
