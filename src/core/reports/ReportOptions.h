#pragma once
// What the reports take from outside the scheme: the report fonts, the discounted-
// cashflow option, the date printed on every report, the title page's texts and logo,
// and where chart images come from. The application reads them from its settings
// (app/ReportSettingsReader.h) and hands them in; the reports never read settings.
#include <string>

#include "foundation/unQuenTypes.h"

namespace quentiva {

// The report fonts: names and sizes in points.
struct TReportFonts {
    static constexpr const char* DefaultFontName = "Tahoma";
    static constexpr int DefaultBodySize = 7;
    static constexpr int DefaultHeaderSize = 9;
    static constexpr int DefaultTitleSize = 12;
    static constexpr int MinimumSize = 4;
    static constexpr int MaximumSize = 72;

    std::string BodyFontName = DefaultFontName;
    int BodyFontSize = DefaultBodySize;
    std::string HeaderFontName = DefaultFontName;
    int HeaderFontSize = DefaultHeaderSize;
    std::string TitleFontName = DefaultFontName;
    int TitleFontSize = DefaultTitleSize;
};

// Whether a font name can go into a style sheet as it is: letters, digits, spaces,
// "_" and "-" only, and not blank.
bool IsSafeFontName(const std::string& name);
// The name when it is safe, else the default font.
std::string SafeFontName(const std::string& name);
// The size when it lies within MinimumSize..MaximumSize, else the fallback.
int SafeFontSize(int size, int fallback);

// The texts of the title page besides the scheme's own name and address.
struct TTitlePageTexts {
    static constexpr const char* DefaultUserDetails =
        "Your Name\r\nYour Company\r\nAddress 1\r\nAddress 2\r\nTown\r\nPost Code\r\nTelephone:\r\n\r\n"
        "Email: you@example.com";
    static constexpr const char* DefaultDisclaimer = "DISCLAIMER: This appraisal is for \r\ndiscussion purposes only.";

    // Lines end with CR LF, as the title page's memo boxes keep them.
    std::string UserDetails = DefaultUserDetails;
    std::string Disclaimer = DefaultDisclaimer;
    // A picture file; a path naming no readable picture leaves the logo out.
    std::string LogoPath;
};

// Draws the report charts (1 to 5: spend, costs, loans, values, timeline) for a page.
class IChartImageSource {
public:
    virtual ~IChartImageSource() = default;
    // Makes the image of the chart at the size in pixels and answers the URL the
    // page refers to it by (a name relative to the page, such as "Chart1.png").
    virtual std::string ChartImageReference(int chart, int width, int height) = 0;
};

struct TReportOptions {
    TReportFonts Fonts;
    // The Summary with the NPV row and the note on the value excluding profit.
    bool UseDCF = false;
    // The date every report prints under its heading.
    TDateTime ReportDate = 0;
    // Chart images; without a source the chart tags stay empty.
    IChartImageSource* Charts = nullptr;
    // The horizontal cashflow as tables of at most this many months each (each
    // repeating the descriptions and the caption row); 0 gives one table.
    int HorizontalMonthsPerTable = 0;
};

}  // namespace quentiva
