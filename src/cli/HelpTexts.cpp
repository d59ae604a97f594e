// What --help prints for the tool and for each command.
#include "CliCommon.h"
#include "Commands.h"

// QUENTIVA_GUIDE and QUENTIVA_EXAMPLES: where the install puts the guide and the
// samples (cmake/Install.cmake passes them).

namespace quentiva::cli {

// The adjacent string literals, including the QUENTIVA_GUIDE and QUENTIVA_EXAMPLES macros, are
// joined into one literal at compile time, so both macros must expand to string literals or this
// file will not compile. The exit codes listed here should agree with what the commands do:
// RunCheck, for example, prints its lists and then throws CalculationError when the calculation
// failed.
std::string ToolHelp() {
    return "Usage: quentiva COMMAND [ARGUMENTS]\n"
           "\n"
           "Appraises a property development scheme (.qvd data file or .qvt template).\n"
           "\n"
           "Commands:\n"
           "  appraise [FILE]      print the residual appraisal (the built-in sample without FILE)\n"
           "  items [FILE]         list the objects and fields a sensitivity table can vary\n"
           "  sensitivity [FILE]   run a sensitivity table of one field, or of two against each other\n"
           "  check FILE           load a file and list its warnings and what loading changed\n"
           "  convert IN OUT       load a file and save it again in the current format\n"
           "  report [FILE] ...    write the reports as HTML and the cashflow as spreadsheets\n"
           "  explain [FILE] FIGURE  show what makes one figure of the appraisal\n"
           "  compare A B          two schemes side by side, what differs, and a bridge\n"
           "  solve [FILE]         goal seek: the value of one input that gives a result\n"
           "  breakeven [FILE]     how far the main inputs can move before the profit is nil\n"
           "  risk [FILE] ...      thousands of appraisals with inputs drawn from distributions\n"
           "\n"
           "Options:\n"
           "  --help               this text; 'quentiva COMMAND --help' explains a command\n"
           "  --version            the version number\n"
           "\n"
           "Exit codes: 0 done, 1 a calculation failed, 2 bad usage or unreadable input.\n"
           "\n"
           "User guide: " QUENTIVA_GUIDE "\n"
           "Sample schemes: " QUENTIVA_EXAMPLES "\n";
}

// Two usage forms share one text: one file appraised in full, and the batch form with one row per
// file. The second usage line is indented to line up under the first.
std::string AppraiseHelp() {
    return "Usage: quentiva appraise [FILE] [--cashflow] [--json]\n"
           "\n"
           "Loads the scheme and calculates it as the desktop application does after opening\n"
           "it, then prints the residual appraisal: values, costs, site value, profit, IRR,\n"
           "NPV and DCF value, the key dates and the warnings. Without FILE it appraises the\n"
           "built-in sample scheme (start 1 January 2024, site value solved for a 15% profit).\n"
           "\n"
           "  --cashflow   add the monthly cashflow table\n"
           "  --json       print every figure as plain numbers in JSON (see README.md)\n"
           "\n"
           "       quentiva appraise FILE|FOLDER... [--csv|--json] [--jobs K]\n"
           "\n"
           "With several files, a folder (its .qvd and .qvt files), --csv or --jobs: one row\n"
           "per file with its headline figures, appraised in parallel and listed in the order\n"
           "given. A file that fails gets an error in its row; the exit code is then 1.\n"
           "\n"
           "  --csv, --json   the rows as CSV or JSON with plain numbers (see README.md)\n"
           "  --jobs K        calculate on K threads (default: every core)\n";
}

// The numbers from 1 and the captions listed by items are what the --item options of sensitivity,
// solve and breakeven, and the ITEM of risk --vary, are described as accepting.
std::string ItemsHelp() {
    return "Usage: quentiva items [FILE]\n"
           "\n"
           "Lists the objects of the scheme that a sensitivity table can vary, numbered from 1,\n"
           "with the fields each offers and the current value of each field. The numbers and\n"
           "captions are what 'quentiva sensitivity --item' accepts.\n";
}

// The --item, --field and --target rules described here are those of ReadSeekInput and
// ReadTargetNumber. A unit also accepts "Duration of sales", which this text does not name, and a
// money result refuses a per cent sign, so "site-value=20%" is a usage error.
std::string SolveHelp() {
    return "Usage: quentiva solve [FILE] --item ITEM --field FIELD --target RESULT=VALUE [--json]\n"
           "\n"
           "Goal seek: finds the value of one field of one item at which a result of the\n"
           "appraisal equals the target, by whole recalculations, and prints the value, its\n"
           "change from the current value, the figures now and at that value, and every\n"
           "trial. The scheme file is not changed. A target out of reach within the field's\n"
           "range is reported with the nearest result.\n"
           "\n"
           "  --item ITEM      the number 'quentiva items' shows, or the item's caption\n"
           "  --field FIELD    a field the item offers, or \"Sales duration\" for a unit\n"
           "  --target R=V     R is site-value, profit, profit-on-cost, profit-on-gdv, irr or\n"
           "                   npv; money as a plain number, rates as a fraction (0.2) or with\n"
           "                   a per cent sign (20%)\n"
           "  --json           the answer and its trials as JSON (rates as fractions)\n";
}

// Unlike solve, --target here is a bare VALUE with no RESULT= prefix, and it is described as a
// profit on cost given as a fraction or with a per cent sign.
std::string BreakevenHelp() {
    return "Usage: quentiva breakeven [FILE] [--target VALUE] [--item ITEM --field FIELD] [--json|--csv]\n"
           "\n"
           "With the site value held (a scheme that solves it keeps the value solved), finds\n"
           "how far each input can move before the profit is nil and before the profit on\n"
           "cost falls to the target: all units' sale values and build costs, each debt\n"
           "loan's rate, each unit's build duration and sales duration, and the field added.\n"
           "\n"
           "  --target VALUE   the profit on cost (0.2 or 20%; default: the required profit\n"
           "                   of a scheme that solves its site value, else 15%)\n"
           "  --item, --field  one more input, as for 'quentiva solve'\n"
           "  --json, --csv    the changes as plain numbers (rates as fractions)\n";
}

// This is the longest usage line, so the option lines are padded to keep the continuation lines
// aligned under the command. The step rules give an amount step in the field's own units, so a
// loan-rate step of 1 is one percentage point, while a percentage step of 10% or 0.1 is the same
// step.
std::string SensitivityHelp() {
    return "Usage: quentiva sensitivity [FILE] --item ITEM --field TEXT --step X [--type amount|percentage]\n"
           "                            [--item2 ITEM --field2 TEXT --step2 Y [--type2 amount|percentage]]\n"
           "                            [-n N] [--result site-value|profit-amount|profit-percentage|irr]\n"
           "                            [--csv|--json] [--jobs K]\n"
           "\n"
           "Varies one field of one item N steps either side of its value (or two fields\n"
           "against each other) and prints the chosen result for every combination: the\n"
           "first field's values across, the second field's down.\n"
           "\n"
           "  --item ITEM      the number 'quentiva items' shows, or the item's caption\n"
           "  --field TEXT     the field's text, such as \"Build cost\" or \"Loan rate\"\n"
           "  --step X         a percentage step as a fraction (0.1) or with a per cent sign (10%);\n"
           "                   an amount step as the field takes it (a loan rate step of 1 is\n"
           "                   one percentage point)\n"
           "  --type T         amount or percentage; \"Build duration\", \"Number of units\" and\n"
           "                   \"Build start month\" always step by amount, \"Build costs\" and\n"
           "                   \"Sale values\" by percentage, other fields by percentage unless\n"
           "                   told otherwise\n"
           "  -n N             values either side (0 to 100, default 3)\n"
           "  --result R       default: profit-percentage when the scheme solves the profit from\n"
           "                   its site value, site-value otherwise\n"
           "  --csv, --json    the table as CSV or JSON, with plain numbers (rates as fractions)\n"
           "  --jobs K         calculate on K threads (default: every core)\n";
}

// A distribution's parameters are changes from the current value, not absolute values. With a
// trailing per cent sign they are per cent of the value, and without one they are amounts in the
// field's units, as in the sensitivity command.
std::string RiskHelp() {
    return "Usage: quentiva risk [FILE] --vary ITEM FIELD DIST [--vary ...] [--correlate I J RHO ...]\n"
           "                     [--trials N] [--seed S] [--result R] [--target RESULT<VALUE ...]\n"
           "                     [--json|--csv] [--trials-out FILE.csv] [--jobs K]\n"
           "       quentiva risk [FILE] --settings FILE.risk.json [--trials N] [--seed S] [--result R] ...\n"
           "\n"
           "Appraises the scheme once per trial with each varied field changed by an amount\n"
           "drawn from its distribution, and prints the mean, standard deviation, P5 to P95,\n"
           "minimum and maximum of the site value, profit, profit on cost, profit on GDV, IRR,\n"
           "NPV and peak debt, the chance of a loss and of each target, and a tornado: each\n"
           "variable alone at its P10 and P90. The same seed gives the same figures on any\n"
           "number of threads. Ctrl+C stops the run and prints the trials done (exit code 1).\n"
           "\n"
           "  --vary ITEM FIELD DIST  ITEM and FIELD as for 'quentiva sensitivity' (see\n"
           "                   'quentiva items'); DIST is the change from the current value:\n"
           "                   triangular(MIN,MOSTLIKELY,MAX), pert(MIN,MOSTLIKELY,MAX),\n"
           "                   uniform(MIN,MAX), normal(MEAN,SD[,LOWER,UPPER]) or\n"
           "                   discrete(VALUE:P,VALUE:P,...); with a per cent sign after it,\n"
           "                   per cent of the value (\"triangular(-10,0,15)%\"), without, an amount\n"
           "                   in the field's units (a loan rate change of 1 is one point)\n"
           "  --correlate I J RHO  rank correlation of the I-th and J-th --vary (from 1)\n"
           "  --trials N       1 to 10000000 (default 1000)\n"
           "  --seed S         a whole number (default 1)\n"
           "  --result R       the tornado's result: site-value, profit-amount, profit-on-cost,\n"
           "                   profit-on-gdv, irr, npv or peak-debt (default: profit-on-cost when\n"
           "                   the site value is given, site-value when it is solved)\n"
           "  --target T       such as profit-on-cost<15% or site-value<2000000\n"
           "  --json, --csv    the summary as JSON or CSV with plain numbers (rates as fractions)\n"
           "  --trials-out F   every trial's changes and results as CSV\n"
           "  --jobs K         calculate on K threads (default: every core)\n"
           "  --settings F     the variables, correlations, targets, trials, seed and result\n"
           "                   from the JSON file the desktop keeps beside the scheme\n"
           "                   (NAME.qvd.risk.json); --trials, --seed and --result override it\n";
}

// The three outcomes follow RunCheck: a load that throws stops before anything is printed,
// warnings alone still return ExitOk, and a failed calculation is reported only after the warnings
// and the changed costs have been printed.
std::string CheckHelp() {
    return "Usage: quentiva check FILE\n"
           "\n"
           "Loads the file and lists the calculation's warnings, the costs whose basis was\n"
           "changed on loading and any equity tranche that was added. Exit code 0 when the\n"
           "file loaded (even with warnings), 2 when it could not be read or loaded, 1 when\n"
           "its calculation failed.\n";
}

// RunConvert saves OUT even when IN's calculation failed, after writing a warning to stderr, and
// any exception from the save becomes an InputError naming OUT.
std::string ConvertHelp() {
    return "Usage: quentiva convert IN OUT\n"
           "\n"
           "Loads IN (a data file or a template) and saves it as OUT in the current file\n"
           "format, replacing OUT safely when it exists.\n";
}

// A REPORT may be given by name or by index, and the text fixes both the document's order and the
// default set, which leaves out cashflow and horizontal-cashflow. A first argument that names a
// report is taken as a report rather than a FILE.
std::string ReportHelp() {
    return "Usage: quentiva report [FILE] [REPORT...] [--all] [--html OUT] [--xlsx OUT]\n"
           "                       [--xlsx-horizontal OUT] [--pdf OUT] [--rtf OUT] [--odt OUT]\n"
           "                       [--png DIR] [--landscape] [--date YYYY-MM-DD] [--dcf|--no-dcf]\n"
           "                       [--no-settings] [--list]\n"
           "\n"
           "Calculates the scheme (the built-in sample without FILE) and writes its reports\n"
           "as one HTML document, ready to print, and its monthly cashflow as spreadsheets.\n"
           "Each report after the first starts on a new page.\n"
           "\n"
           "REPORT is a name or an index, case ignored: title (5), residual (40), summary (10),\n"
           "cashflow (20), horizontal-cashflow (25), charts (30), charts-2 (35). The document\n"
           "keeps that order. Without REPORT: title, residual, summary, charts and charts-2;\n"
           "--all: all seven. FILE is the first argument unless it names a report (write\n"
           "./summary for a file of that name).\n"
           "\n"
           "  --html OUT             the reports as one HTML document (its charts beside it as\n"
           "                         OUT-Chart1.png ...)\n"
           "  --pdf OUT              the reports as one printable PDF (A4)\n"
           "  --rtf OUT, --odt OUT   the same document for word processors\n"
           "  --png DIR              the five charts as DIR/Chart1.png ... Chart5.png\n"
           "  --landscape            landscape pages in the PDF, RTF and ODT\n"
           "  --xlsx OUT             the monthly cashflow, a row per month, as a spreadsheet\n"
           "  --xlsx-horizontal OUT  the cashflow with a column per month, as a spreadsheet\n"
           "  --date YYYY-MM-DD      the date printed on the reports (default: today)\n"
           "  --dcf, --no-dcf        the Summary with or without the NPV and DCF figures\n"
           "                         (default: the desktop's setting)\n"
           "  --no-settings          ignore the settings (fonts, DCF option, title-page texts\n"
           "                         and logo) and use the defaults\n"
           "  --list                 list the reports and whether this build can make them\n"
           "\n"
           "Outputs are replaced only when every one of them has been written. Charts and\n"
           "documents are drawn without a display. A build without Qt has neither: it\n"
           "refuses --pdf, --rtf, --odt and --png, leaves the Charts reports out of the\n"
           "default set and --all (saying so on stderr) and refuses them when named.\n";
}

// FIGURE matching is described as ignoring case, spaces and punctuation, so "Finance costs" and
// FinanceCosts name the same figure. An unknown name lists the nearest names rather than failing
// with no help.
std::string ExplainHelp() {
    return "Usage: quentiva explain [FILE] FIGURE [--month N] [--json]\n"
           "       quentiva explain [FILE] --list\n"
           "\n"
           "Calculates the scheme as 'appraise' does and shows one of its figures with what\n"
           "makes it: a ledger total (a payment type, build, site, sale or finance costs,\n"
           "fees, total development costs, a loan's interest) as its entries grouped by unit,\n"
           "cost and loan with their months; a unit's gross or net value as its valuation\n"
           "(rent, years' purchase at the yield, rent-free deduction, purchaser's costs); the\n"
           "solved site value as the search's trials; the IRR as the monthly series and the\n"
           "rate; NPV and DCF value as the discounted months; profit and its ratios as the\n"
           "figures they come from. Parts that add up do so to the figure shown, to the cent.\n"
           "\n"
           "FIGURE is a caption 'appraise' prints (\"Finance costs\") or a key of its JSON\n"
           "(FinanceCosts, cptBuild, units.NAME.NetValue, loans.NAME.TotalInterest); case,\n"
           "spaces and punctuation are ignored. An unknown name lists the nearest names.\n"
           "\n"
           "  --month N   only month N of a ledger total\n"
           "  --json      the explanation as JSON (see README.md)\n"
           "  --list      list every figure that can be explained\n";
}

// The differences are B minus A, and rate differences are in percentage points rather than
// relative changes. The bridge's steps are described as adding up to the total difference.
std::string CompareHelp() {
    return "Usage: quentiva compare A B [--json|--csv]\n"
           "\n"
           "Calculates both schemes as 'appraise' does and prints every figure of the\n"
           "appraisal for A and B with the difference (B - A; rates in percentage points)\n"
           "and the relative difference, the inputs that differ (objects matched by name,\n"
           "properties by the names a scheme file uses), and a bridge from A's profit to B's\n"
           "by unit net value and by the ledger's payment types, whose steps add up to the\n"
           "difference. When both schemes solve the site value for a required profit the\n"
           "bridge is of the site value, with the change of the required profit as a step.\n"
           "Two files of different currencies are compared with a warning on stderr.\n"
           "\n"
           "  --json, --csv   the comparison as JSON or CSV with plain numbers (see README.md)\n";
}

}  // namespace quentiva::cli
