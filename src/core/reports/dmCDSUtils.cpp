#include "reports/dmCDSUtils.h"

#include <vector>

namespace quentiva {

namespace {

// Writes one source value into the destination field by the copying rules.
void CopyValue(const TQuenField& source, const TFieldValue& value, TQuenField& dest) {
    const bool isNull = std::holds_alternative<std::monostate>(value);
    switch (source.DataType()) {
        case TQuenFieldType::ftInteger:
        case TQuenFieldType::ftFloat:
        case TQuenFieldType::ftCurrency: {
            const std::string text = source.ValueAsString(value);
            if (isNull || text.empty())
                dest.Clear();
            else
                dest.SetAsFloat(std::holds_alternative<std::int32_t>(value) ? std::get<std::int32_t>(value)
                                                                            : std::get<double>(value));
            break;
        }
        case TQuenFieldType::ftDate:
        case TQuenFieldType::ftDateTime: {
            const double date = isNull ? 0.0 : std::get<double>(value);
            if (date <= 0)
                dest.Clear();
            else
                dest.SetAsDateTime(date);
            break;
        }
        case TQuenFieldType::ftString:
            dest.SetAsString(source.ValueAsString(value));
            break;
        case TQuenFieldType::ftBoolean:
            // A revenue line copied must stay a revenue line.
            if (isNull)
                dest.Clear();
            else
                dest.SetAsBoolean(std::get<bool>(value));
            break;
    }
}

}  // namespace

void TdmdCDSUtils::CopyDataFromCDS(TQuenDataTable& SourceCDS, TQuenDataTable& DestCDS, const TProgress& AProgress,
                                   bool UpdateCurrent, bool JustCurrentRecord) {
    if (!SourceCDS.Active() || SourceCDS.IsEmpty()) return;
    // Pairs of source field and destination field of the same name; calculated
    // destination fields take nothing.
    struct TPair {
        const TQuenField* Source;
        int Dest;
    };
    std::vector<TPair> pairs;
    for (int i = 0; i < SourceCDS.FieldCount(); ++i) {
        const TQuenField& field = SourceCDS.Fields(i);
        const int dest = DestCDS.FieldIndex(field.FieldName());
        if (dest >= 0 && !DestCDS.Fields(dest).Calculated()) pairs.push_back({&field, dest});
    }

    // The records to copy, by position, fixed before anything is appended: with one
    // table as source and destination the new records are not copied again.
    const int first = JustCurrentRecord ? SourceCDS.RecNo() : 0;
    const int last = JustCurrentRecord ? first : SourceCDS.RecordCount() - 1;
    for (int position = first; position <= last; ++position) {
        std::vector<TFieldValue> values;
        values.reserve(pairs.size());
        for (const TPair& pair : pairs)
            values.push_back(JustCurrentRecord ? pair.Source->Value()
                                               : SourceCDS.CellValue(position, pair.Source->Index()));
        if (UpdateCurrent)
            DestCDS.Edit();
        else
            DestCDS.Append();
        for (std::size_t k = 0; k < pairs.size(); ++k)
            CopyValue(*pairs[k].Source, values[k], DestCDS.Fields(pairs[k].Dest));
        DestCDS.Post();
        if (AProgress) AProgress(DestCDS.RecordCount());
    }
    if (!JustCurrentRecord && &SourceCDS != &DestCDS) SourceCDS.Last();
}

void TdmdCDSUtils::cp_CopyDataFromCDS(TQuenDataTable& SourceCDS, TQuenDataTable& DestCDS, bool UpdateCurrent,
                                      bool JustCurrentRecord) {
    TdmdCDSUtils utils;
    utils.CopyDataFromCDS(SourceCDS, DestCDS, {}, UpdateCurrent, JustCurrentRecord);
}

}  // namespace quentiva
