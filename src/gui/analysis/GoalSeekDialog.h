#pragma once
// Goal Seek: set a result of the appraisal to a target by changing one field of one
// item. Solve searches on the scheme and puts it back as it was; Apply then sets the
// field to the value found and tells the owner (which recalculates and broadcasts).
#include <QDialog>
#include <optional>

#include "engine/GoalSeek.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quentiva {
class TQuenScheme;
}

namespace quentiva::gui {

class TGoalSeekDialog : public QDialog {
    Q_OBJECT
public:
    explicit TGoalSeekDialog(TQuenScheme& scheme, QWidget* parent = nullptr);

    QComboBox* ResultBox() const { return fResult; }
    QLineEdit* TargetEdit() const { return fTarget; }
    QComboBox* ItemBox() const { return fItem; }
    QComboBox* FieldBox() const { return fField; }
    QPushButton* SolveButton() const { return fSolve; }
    QPushButton* ApplyButton() const { return fApply; }
    QLabel* AnswerLabel() const { return fAnswerText; }

    // Runs the search with the choices made; false (and the reason shown) when it cannot.
    bool Solve();
    // Sets the value found; false when there is none.
    bool Apply();

Q_SIGNALS:
    void applied();

private:
    void FillFields();
    TSeekInput CurrentInput() const;

    TQuenScheme& fScheme;
    TSensitivityObjectList fObjects;
    QComboBox* fResult = nullptr;
    QLineEdit* fTarget = nullptr;
    QComboBox* fItem = nullptr;
    QComboBox* fField = nullptr;
    QPushButton* fSolve = nullptr;
    QPushButton* fApply = nullptr;
    QLabel* fAnswerText = nullptr;
    QPlainTextEdit* fTrials = nullptr;
    std::optional<TGoalSeekAnswer> fAnswer;
    std::optional<TSeekInput> fSolvedInput;
};

}  // namespace quentiva::gui
