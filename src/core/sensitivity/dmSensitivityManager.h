#pragma once
// The sensitivity runner: varies one input of the scheme, or two against each other,
// recalculates the scheme for every candidate (or pair of candidates), records the
// site value, profit and IRR of each in cdSensitivity, restores the inputs and lays
// one chosen result out as a table (first field across, second field down).
//
// The combinations are independent calculations, so by default they run on every
// core, each worker on its own copy of the scheme made through the scheme's text
// form; the records and figures are those of the one-at-a-time loop, which stays
// available (SetParallel(false)).
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"
#include "reports/QuenDataTable.h"

namespace quentiva {

class TQuenScheme;

// What replaces the progress bar: OnProgress(maximum, position) is called on the
// calling thread with position 0 when a run starts and after every calculated
// combination; a stop request on StopToken cancels the run.
struct TSensitivityProgress {
    std::function<void(int maximum, int position)> OnProgress;
    std::stop_token StopToken;
};

// How the last run ended.
struct TSensitivityRunResult {
    int Combinations = 0;  // planned: P x Q
    int Recorded = 0;      // records written (fewer than planned only when cancelled)
    int Failed = 0;        // combinations whose calculation raised an error (null results)
    std::string FirstError;  // the message of the first failed combination, in record order
    bool Cancelled = false;
    bool RanInParallel = false;

    // Each failed combination's own message, held once per distinct text: a wide table
    // often fails for one reason in many cells.
    struct TFailure {
        int Record = 0;  // record number in cdSensitivity
        int Error = 0;   // position in Errors
    };
    std::vector<std::string> Errors;  // distinct messages, in order of first appearance
    std::vector<TFailure> Failures;   // ascending by Record
    // The message of the combination behind one record; empty when it was calculated.
    const std::string& ErrorOf(int record) const;
};

class TSensitivityDM {
public:
    // Values either side of the current value: 0 to this many.
    static constexpr int MaxResultsEitherSide = 1000;

    TSensitivityDM();
    TSensitivityDM(const TSensitivityDM&) = delete;
    TSensitivityDM& operator=(const TSensitivityDM&) = delete;

    // One record per calculation: ID, ParamOneName, ParamOneValue, ParamTwoName,
    // ParamTwoValue, ProfitAmount, IRR, SiteValue, ProfitPercentage.
    TQuenDataTable cdSensitivity;
    // The result table of BuildDisplayCDS: ID, Value, Field0 .. Field(P-1).
    TQuenDataTable cdSensitivityDisplay;

    // Closes the result table (it belongs to the previous scheme) and keeps the scheme (not owned).
    void SetScheme(TQuenScheme* Value);
    TQuenScheme* Scheme() const { return FScheme; }

    // One field of one object.
    TSensitivityRunResult DoSensitivityCalc(IQuenSensitivity* iObject1, TQuenSensitivityField iField1,
                                            TQuenSensitivityType iIncrementType1, double iIncrementAmount1,
                                            int iNumberOfResultsEitherSide, const TSensitivityProgress& iProgBar = {});
    // A field of each of two objects; the same object twice runs the one-object form.
    TSensitivityRunResult DoSensitivityCalc(IQuenSensitivity* iObject1, IQuenSensitivity* iObject2,
                                            TQuenSensitivityField iField1, TQuenSensitivityField iField2,
                                            TQuenSensitivityType iIncrementType1,
                                            TQuenSensitivityType iIncrementType2, double iIncrementAmount1,
                                            double iIncrementAmount2, int iNumberOfResultsEitherSide,
                                            const TSensitivityProgress& iProgBar = {});
    // Two fields of one object, through its two slots.
    TSensitivityRunResult DoSensitivityCalc(IQuenSensitivity* iObject1, TQuenSensitivityField iField1,
                                            TQuenSensitivityField iField2, TQuenSensitivityType iIncrementType1,
                                            TQuenSensitivityType iIncrementType2, double iIncrementAmount1,
                                            double iIncrementAmount2, int iNumberOfResultsEitherSide,
                                            const TSensitivityProgress& iProgBar = {});

    // Lays the records of the last run out for one result; no recalculation.
    void BuildDisplayCDS(TQuenSensitivityResultType iResultType);
    // Why the combination in result column `column` of row `row` of that table could not be
    // calculated; empty when it was (or there is no such cell).
    const std::string& CombinationError(int row, int column) const;

    // The developer's timing test: the first seven build-duration candidates of the first unit.
    void DoTestSensitivity();
    std::string SensitivityTimeInSeconds() const { return fTimeTaken; }

    // Combinations on every core (the default) or one after another on the scheme itself.
    bool Parallel() const { return FParallel; }
    void SetParallel(bool value) { FParallel = value; }
    // Workers of a parallel run; 0 means one per core.
    int ThreadCount() const { return FThreadCount; }
    void SetThreadCount(int value);

    const TSensitivityRunResult& LastRun() const { return FLastRun; }
    IQuenSensitivity* Interface1() const { return fInterface1; }
    IQuenSensitivity* Interface2() const { return fInterface2; }
    TQuenSensitivityField Field1() const { return FField1; }
    TQuenSensitivityField Field2() const { return FField2; }
    bool AnalysisOn2Objects() const { return FtfAnalysisOn2Objects; }
    int NumResultsObj1() const { return FNumResultsObj1; }
    int NumResultsObj2() const { return FNumResultsObj2; }

    // The figures recorded for one combination.
    struct TCombinationResult {
        bool Ok = false;
        double SiteValue = 0;
        double ProfitAmount = 0;
        double ProfitPercentage = 0;
        double IRR = 0;
        std::string Error;
    };

private:
    enum class TRunKind { OneField, TwoObjects, OneObjectTwoFields };

    // Everything a run needs to know, kept apart from the scheme so workers can repeat it on copies.
    struct TRunPlan {
        TRunKind Kind = TRunKind::OneField;
        IQuenSensitivity* Object1 = nullptr;
        IQuenSensitivity* Object2 = nullptr;
        TQuenSensitivityField Field1 = sen_NO_FIELD;
        TQuenSensitivityField Field2 = sen_NO_FIELD;
        TQuenSensitivityType Type1 = stype_Amount;
        TQuenSensitivityType Type2 = stype_Amount;
        double Amount1 = 0;
        double Amount2 = 0;
        int EitherSide = 0;
        int P = 0;
        int Q = 1;
    };

    TSensitivityRunResult Run(TRunPlan plan, const TSensitivityProgress& progress);
    void CheckRunArguments(const IQuenSensitivity* object, int eitherSide) const;
    // Prepares the plan's objects; on failure restores whatever was already prepared.
    static void Prepare(const TRunPlan& plan, IQuenSensitivity* object1, IQuenSensitivity* object2,
                        int& preparedSlots);
    static void Restore(const TRunPlan& plan, IQuenSensitivity* object1, IQuenSensitivity* object2,
                        int preparedSlots);
    // Sets combination (i, j) on the objects and calculates the scheme; appliedRow is the
    // second-field candidate already in place (-1 for none).
    static TCombinationResult CalculateCombination(TQuenScheme& scheme, const TRunPlan& plan,
                                                   IQuenSensitivity* object1, IQuenSensitivity* object2, int i,
                                                   int j, int& appliedRow);
    void RunSequential(const TRunPlan& plan, const TSensitivityProgress& progress,
                       std::vector<TCombinationResult>& results, TSensitivityRunResult& outcome);
    // False when the run could not be spread over copies (then nothing was recorded).
    bool RunParallel(const TRunPlan& plan, const TSensitivityProgress& progress,
                     std::vector<TCombinationResult>& results, TSensitivityRunResult& outcome);
    void AppendRecord(const TRunPlan& plan, int i, int j, const TCombinationResult& result);
    void DefineRecordFields();
    int WorkerCount(int combinations) const;

    TQuenScheme* FScheme = nullptr;
    std::string fTimeTaken;
    IQuenSensitivity* fInterface1 = nullptr;
    IQuenSensitivity* fInterface2 = nullptr;
    TQuenSensitivityField FField1 = sen_NO_FIELD;
    TQuenSensitivityField FField2 = sen_NO_FIELD;
    bool FtfAnalysisOn2Objects = false;
    int FNumResultsObj1 = 0;
    int FNumResultsObj2 = 0;
    // The candidate texts of the last run, read from the objects when it was prepared.
    std::vector<std::string> FTexts1;
    std::vector<std::string> FTexts2;

    bool FParallel = true;
    int FThreadCount = 0;
    TSensitivityRunResult FLastRun;
};

}  // namespace quentiva
