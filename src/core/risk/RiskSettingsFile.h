#pragma once
// The risk settings as a small JSON file, kept beside the scheme (NAME.qvd.risk.json)
// and never inside it; the command line and the desktop read and write the same file.
//
//   {"version": "1", "trials": "1000", "seed": "1", "result": "site-value",
//    "variables": [{"item": "Office", "number": "4", "field": "Build cost",
//                   "change": "triangular(-10,0,20)%"}],
//    "correlations": [{"first": "1", "second": "2", "rho": "0.5"}],
//    "targets": ["profit-on-cost<15%"]}
//
// Items are found by their caption as 'quentiva items' shows it (the number decides
// between items of one caption), so the file survives items added or removed before
// them. A variable whose item or field the scheme no longer has is dropped, with a line
// saying which, and so are the correlations that name it.
#include <string>
#include <vector>

#include "risk/RiskAnalysis.h"

namespace quentiva {

class TQuenScheme;

struct TRiskSettingsRead {
    TRiskSettings Settings;   // variables named "variable N (caption - field)"
    std::vector<std::string> Dropped;  // one line per variable left out
};

inline std::string RiskSettingsFileName(const std::string& schemeFile) { return schemeFile + ".risk.json"; }

// The settings as the file's text.
std::string RiskSettingsToJson(TQuenScheme& scheme, const TRiskSettings& settings);
// Reads the text against the scheme's items; throws EQuentivaError for text that is not
// such a file or holds a value that is not one (naming the key). The settings are not
// checked further: CheckRiskSettings does that.
TRiskSettingsRead RiskSettingsFromJson(TQuenScheme& scheme, const std::string& text);

// The file's text; throws EQuentivaError when it cannot be read or is over 1 MiB.
std::string ReadRiskSettingsFile(const std::string& fileName);
// Replaces the file safely (written beside it, then renamed).
void WriteRiskSettingsFile(const std::string& fileName, TQuenScheme& scheme, const TRiskSettings& settings);

// "variable N (caption - field)": how the file's reader names a variable.
std::string RiskVariableLabel(int number, const std::string& caption, TQuenSensitivityField field);

}  // namespace quentiva
