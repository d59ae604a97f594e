#pragma once
// The three interfaces that domain objects are handled through generically:
// storage in scheme files, sensitivity variation and sample data.
#include <span>
#include <string>
#include <vector>

#include "foundation/unQuenTypes.h"

namespace quentiva {

// An ordered list of text lines (a file, or a section's lines).
using TLines = std::vector<std::string>;

// A marker line with the lines that follow it up to the next marker line.
struct TSection {
    std::string Name;
    TLines Lines;
};
using TSectionList = std::vector<TSection>;

class IQuenStorage {
public:
    virtual ~IQuenStorage() = default;
    // Append the object's marker sections and property lines.
    virtual void AddToFile(TLines& file) const = 0;
    // Read the object from a list of sections.
    virtual void PopulateFromFile(const TSectionList& sections) = 0;
    virtual std::string DisplayName() const = 0;
};

class IQuenSensitivity {
public:
    virtual ~IQuenSensitivity() = default;

    // Slot 1.
    virtual void PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide,
                                       double IncrementAmount, TQuenSensitivityType IncrementType) = 0;
    virtual void RestoreOriginalValues() = 0;
    virtual void ChangeToSensitivityValue(int Index) = 0;
    virtual std::string GetSensitivityValueAsString(int Index) const = 0;
    virtual double GetSensitivityValue(int Index) const = 0;
    virtual int GetNumberOfSensitivityFields() const = 0;
    // Fills a caller-sized array with the codes of the offered fields.
    virtual void GetListOfSensitivityFields(std::span<TQuenSensitivityField> ASensitivityFieldList) const = 0;
    // Clears the list and adds the display text of each offered field.
    virtual void GetListOfSensitivityFields(std::vector<std::string>& oList) const = 0;
    virtual int GetNumberOfSensitivityValues() const = 0;
    virtual void RemoveSensitivityValuesLow(int iNewTotal) = 0;

    // Both slots; slot 2 alone when AFieldName1 is sen_NO_FIELD.
    virtual void PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1, TQuenSensitivityField AFieldName2,
                                              int NumberOfValuesEitherSide, double IncrementAmount1,
                                              double IncrementAmount2, TQuenSensitivityType IncrementType1,
                                              TQuenSensitivityType IncrementType2) = 0;

    // Slot 2.
    virtual void RestoreOriginalValuesField2() = 0;
    virtual void ChangeToSensitivityValueField2(int Index) = 0;
    virtual std::string GetSensitivityValueAsStringField2(int Index) const = 0;
    virtual double GetSensitivityValueField2(int Index) const = 0;
    virtual int GetNumberOfSensitivityValuesField2() const = 0;
    virtual void RemoveSensitivityValues2Low(int iNewTotal) = 0;

    virtual std::string GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const = 0;
    // Empty when the field's current value is not zero, else a caption naming the object.
    virtual std::string IsOriginalValueForFieldZero(TQuenSensitivityField iField) const = 0;
};

class ITestData {
public:
    virtual ~ITestData() = default;
    virtual void CreateTestData() = 0;
};

// An entry of the scheme-wide list of objects offered to sensitivity analysis:
// the caption shown to the user and the object that varies.
struct TSensitivityObjectEntry {
    std::string Caption;
    IQuenSensitivity* Object = nullptr;
};
using TSensitivityObjectList = std::vector<TSensitivityObjectEntry>;

}  // namespace quentiva
