#pragma once
// The fixed templates of the HTML reports, with their "<#Name>" tags: the page head,
// the report bodies and the fragments they nest. Tables that come from datasets are
// made by table producers (dmQuenHTMLReporter.cpp); everything else is here.
#include <string>
#include <string_view>
#include <vector>

namespace quentiva::htmltemplates {

const std::string& Header();
const std::string& SummaryDetail();
const std::string& ProjectSummary();
const std::string& UnitDetail();
const std::string& LoansDetail();
const std::string& LoanHeader();
const std::string& CostGroup();
const std::string& SummaryReportWithDCF();
const std::string& SummaryReportNoDCF();
const std::string& ResidualReport();
const std::string& VCashflowReport();
const std::string& HCashflowReport();
// A report of charts: its caption as the heading, then each chart's tag in turn.
std::string ChartsReport(std::string_view caption, const std::vector<int>& charts);
const std::string& ResidualSchemeDetail();
const std::string& ResidualUnitDetail();
const std::string& ResidualSalesDetail();

// What starts every report after the first in a document: a page break for anything
// that prints the HTML as it is.
const std::string& PageBreak();

}  // namespace quentiva::htmltemplates
