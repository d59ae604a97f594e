#pragma once
// The costs chart's format choice (bar or pie), kept in "Quentiva.ini" in the home
// folder's default place ($QUENTIVA_HOME, else the documents folder + "Quentiva/"),
// section "CostsChart", key "Format": true for the bar format (the default).
#include <string>

namespace quentiva {

// The file the choice is kept in.
std::string CostsChartSettingsFileName();

// The choice; a missing or unreadable file gives the bar format. Reading never
// creates the folder or the file.
bool ReadCostsChartBarFormat();

// Keeps the choice, creating the folder when missing; raises EQuentivaError when the
// file cannot be written.
void WriteCostsChartBarFormat(bool barFormat);

}  // namespace quentiva
