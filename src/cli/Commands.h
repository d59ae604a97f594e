#pragma once
// The commands of the quentiva tool. Each takes the arguments after its name, writes
// its whole result to `out` only once it is complete, and raises ECliError for a
// message line and exit code.
#include <ostream>
#include <string>
#include <vector>

namespace quentiva::cli {

using TArguments = std::vector<std::string>;

int RunAppraise(const TArguments& args, std::ostream& out);
int RunItems(const TArguments& args, std::ostream& out);
int RunSensitivity(const TArguments& args, std::ostream& out);
int RunCheck(const TArguments& args, std::ostream& out);
int RunConvert(const TArguments& args, std::ostream& out);
int RunReport(const TArguments& args, std::ostream& out);
int RunExplain(const TArguments& args, std::ostream& out);
int RunCompare(const TArguments& args, std::ostream& out);
int RunSolve(const TArguments& args, std::ostream& out);
int RunBreakeven(const TArguments& args, std::ostream& out);
int RunRisk(const TArguments& args, std::ostream& out);

// The help texts.
std::string ToolHelp();
std::string AppraiseHelp();
std::string ItemsHelp();
std::string SensitivityHelp();
std::string CheckHelp();
std::string ConvertHelp();
std::string ReportHelp();
std::string ExplainHelp();
std::string CompareHelp();
std::string SolveHelp();
std::string BreakevenHelp();
std::string RiskHelp();

}  // namespace quentiva::cli
