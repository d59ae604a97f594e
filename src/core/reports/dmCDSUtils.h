#pragma once
// Operations on in-memory tables: copying records from one table into another field by
// field, matched by name.
#include <functional>

#include "reports/QuenDataTable.h"

namespace quentiva {

class TdmdCDSUtils {
public:
    // Told the destination's record count after every copied record.
    using TProgress = std::function<void(int destinationRecords)>;

    // Copies the source's records (from its first, or only its current one) into the
    // destination: appended, or written over the destination's current record with
    // UpdateCurrent. Fields are matched by name; numbers copy as numbers (an empty
    // source clears the field), dates above 0 as dates (others clear it), texts and
    // booleans as they are. Each source record is read before the destination changes,
    // so the two may be one table. The source ends past its last record unless only
    // the current record was copied.
    void CopyDataFromCDS(TQuenDataTable& SourceCDS, TQuenDataTable& DestCDS, const TProgress& AProgress,
                         bool UpdateCurrent, bool JustCurrentRecord);

    // The same with a temporary module and no progress.
    static void cp_CopyDataFromCDS(TQuenDataTable& SourceCDS, TQuenDataTable& DestCDS, bool UpdateCurrent,
                                   bool JustCurrentRecord);
};

}  // namespace quentiva
