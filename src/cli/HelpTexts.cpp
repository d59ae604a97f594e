// What --help prints for the tool and for each command.
#include "CliCommon.h"
#include "Commands.h"

namespace quentiva::cli {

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
           "\n"
           "Options:\n"
           "  --help               this text; 'quentiva COMMAND --help' explains a command\n"
           "  --version            the version number\n"
           "\n"
           "Exit codes: 0 done, 1 a calculation failed, 2 bad usage or unreadable input.\n";
}

std::string AppraiseHelp() {
    return "Usage: quentiva appraise [FILE] [--cashflow] [--json]\n"
           "\n"
           "Loads the scheme and calculates it as the desktop application does after opening\n"
           "it, then prints the residual appraisal: values, costs, site value, profit, IRR,\n"
           "NPV and DCF value, the key dates and the warnings. Without FILE it appraises the\n"
           "built-in sample scheme (start 1 January 2024, site value solved for a 15% profit).\n"
           "\n"
           "  --cashflow   add the monthly cashflow table\n"
           "  --json       print every figure as plain numbers in JSON (see README.md)\n";
}

std::string ItemsHelp() {
    return "Usage: quentiva items [FILE]\n"
           "\n"
           "Lists the objects of the scheme that a sensitivity table can vary, numbered from 1,\n"
           "with the fields each offers and the current value of each field. The numbers and\n"
           "captions are what 'quentiva sensitivity --item' accepts.\n";
}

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

std::string CheckHelp() {
    return "Usage: quentiva check FILE\n"
           "\n"
           "Loads the file and lists the calculation's warnings, the costs whose basis was\n"
           "changed on loading and any equity tranche that was added. Exit code 0 when the\n"
           "file loaded (even with warnings), 2 when it could not be read or loaded, 1 when\n"
           "its calculation failed.\n";
}

std::string ConvertHelp() {
    return "Usage: quentiva convert IN OUT\n"
           "\n"
           "Loads IN (a data file or a template) and saves it as OUT in the current file\n"
           "format, replacing OUT safely when it exists.\n";
}

}  // namespace quentiva::cli
