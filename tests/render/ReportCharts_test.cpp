// The charts drawn as pictures: sizes, formats, what each chart holds.
#include "render/ReportCharts.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "foundation/AppFolders.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FileReplacement.h"
#include "foundation/QuentivaError.h"
#include "render/ChartImageSource.h"
#include "render/RenderTestSupport.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeGenerator.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::CalculatedExample;
using testing::TTempFolder;

// Share of the picture that is not white: a blank or failed drawing has none.
double InkShare(const QImage& image) {
    // Counts every pixel that is not exactly pure white, so grey anti-aliased edges count as ink
    // too; qint64 keeps the count from overflowing on large pictures.
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) ++ink;
    // Example: 5,000 inked pixels in a 575 by 280 picture (161,000 pixels) give about 0.031, just
    // above the 0.02 the tests ask for.
    return static_cast<double>(ink) / (image.width() * image.height());
}

// Each chart kind is drawn from the calculated worked example at the width and height the report
// places it at, and must come back at exactly that size.
TEST(ReportCharts, EveryChartIsDrawnAtItsReportSizeOnWhite) {
    const auto scheme = CalculatedExample("WorkedExample.qvd");
    struct TCase {
        TChartKind Kind;
        int Width, Height;
    };
    // Costs, Values and Timeline each have a size of their own; Spend and Loans share 575 by 280.
    const TCase cases[] = {{TChartKind::Spend, 575, 280},  {TChartKind::Costs, 665, 280},
                           {TChartKind::Loans, 575, 280},  {TChartKind::Values, 680, 320},
                           {TChartKind::Timeline, 580, 320}};
    for (const TCase& c : cases) {
        // SCOPED_TRACE labels every failure in this pass with the chart's title, so a failed size
        // or ink check names the chart that broke.
        SCOPED_TRACE(ChartTitle(c.Kind));
        const QImage image = ChartImage(c.Kind, *scheme, c.Width, c.Height);
        EXPECT_EQ(image.width(), c.Width);
        EXPECT_EQ(image.height(), c.Height);
        // The corners are the white background, and something is drawn.
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(c.Width - 1, c.Height - 1), qRgb(255, 255, 255));
        // More than 2% non-white pixels rules out a blank or nearly blank picture.
        EXPECT_GT(InkShare(image), 0.02);
        // Setting QUENTIVA_KEEP_CHARTS to a folder saves each picture there as chartN.png, N being
        // the kind's number, to look at by eye; unset, nothing is written.
        if (const char* keep = std::getenv("QUENTIVA_KEEP_CHARTS"))
            image.save(QString::fromLocal8Bit(keep) + "/chart" + QString::number(static_cast<int>(c.Kind)) + ".png");
    }
}

// The reference scheme: 20 units over 84 months, every kind of cost and four loans.
TEST(ReportCharts, ChartsOfTheReferenceSchemeAreDrawn) {
    // The generated scheme is calculated and then its cashflow built, in that order, before any
    // chart is drawn from it.
    const auto scheme = GenerateScheme(ReferenceShape);
    scheme->UpdateCalculation();
    scheme->BuildCashflow();
    // Kinds are numbered 1 through ChartCount, so each number is cast to a TChartKind; this relies
    // on the enum's values running without gaps from 1.
    for (int chart = 1; chart <= ChartCount; ++chart) {
        const auto kind = static_cast<TChartKind>(chart);
        // Each chart is drawn twice, with both options on and then both off: the costs chart as
        // bars and as a pie, the values labels with and without currency.
        for (const bool bars : {true, false}) {
            const QImage image = ChartImage(kind, *scheme, 680, 320, {.CostsAsBars = bars, .ValuesWithCurrency = bars});
            EXPECT_GT(InkShare(image), 0.02) << chart;
            // Kept pictures are named R-chartN.png, with a "b" added for the run with the options
            // off.
            if (const char* keep = std::getenv("QUENTIVA_KEEP_CHARTS"))
                image.save(QString::fromLocal8Bit(keep) + "/R-chart" + QString::number(chart) + (bars ? "" : "b") +
                           ".png");
        }
    }
}

// SaveChartToFile picks the picture format from the file's extension and writes the chart at the
// given size.
TEST(ReportCharts, SaveChartToFileWritesBmpOrPngByExtension) {
    const auto scheme = CalculatedExample("WorkedExample.qvd");
    TTempFolder temp;
    // SaveChartToFile takes the height before the width: 280, 575 gives a picture 575 wide and 280
    // high, as the size checks below show.
    SaveChartToFile(TChartKind::Spend, *scheme, 280, 575, temp.File("Chart1.bmp"));
    // A name with a space and a '#' must be used as it stands, and its ".png" extension alone
    // chooses PNG.
    SaveChartToFile(TChartKind::Costs, *scheme, 280, 665, temp.File("Chart 2 #1.png"));
    QImage bmp;
    ASSERT_TRUE(bmp.load(QString::fromStdString(temp.File("Chart1.bmp")), "BMP"));
    EXPECT_EQ(bmp.size(), QSize(575, 280));
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString(temp.File("Chart 2 #1.png")), "PNG"));
    EXPECT_EQ(png.size(), QSize(665, 280));
    // The file's own first bytes are checked as well: a BMP starts with "BM" and a PNG has "PNG"
    // at bytes 1 to 3, so the format truly follows the extension and not merely what Qt's loader
    // accepts.
    EXPECT_EQ(testing::ReadWholeFile(temp.File("Chart1.bmp")).substr(0, 2), "BM");
    EXPECT_EQ(testing::ReadWholeFile(temp.File("Chart 2 #1.png")).substr(1, 3), "PNG");
}

TEST(ReportCharts, SaveChartToFileRefusesAMissingFolderAndLeavesNothing) {
    const auto scheme = CalculatedExample("WorkedExample.qvd");
    TTempFolder temp;
    // The folder "gone" does not exist; the save must throw rather than create it.
    EXPECT_THROW(SaveChartToFile(TChartKind::Spend, *scheme, 280, 575, temp.File("gone/Chart1.png")), EQuentivaError);
    // A zero height is refused too, with an error instead of an empty picture.
    EXPECT_THROW(SaveChartToFile(TChartKind::Spend, *scheme, 0, 575, temp.File("Chart1.png")), EQuentivaError);
    // Neither refused call leaves a file behind, not even a partial one.
    EXPECT_FALSE(FileExists(temp.File("Chart1.png")));
}

// A picture replaces its file as every writer does: through a link to its target with
// the target's mode, never into something that is not a plain file or is read-only,
// and a refused picture leaves what was there as it was.
TEST(ReportCharts, SavedPictureReplacesItsFileAsEveryWriterDoes) {
    TTempFolder temp;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const std::string old = "the chart of last week";

    testing::WriteWholeFile(temp.File("target.png"), old);
    // The target gets mode 0640 so the test can tell afterwards whether the replacement kept it or
    // fell back to some default mode.
    ASSERT_EQ(::chmod(temp.File("target.png").c_str(), 0640), 0);
    // A relative symlink link.png pointing at target.png; a save through the link must land in the
    // target.
    ASSERT_EQ(::symlink("target.png", temp.File("link.png").c_str()), 0);
    SaveImageFile(image, temp.File("link.png"));
    struct stat link {};
    ASSERT_EQ(::lstat(temp.File("link.png").c_str(), &link), 0);
    // lstat does not follow the link, so this shows the link itself was not replaced by a plain
    // file.
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays a link";
    struct stat target {};
    ASSERT_EQ(::stat(temp.File("target.png").c_str(), &target), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits before
    // comparing with 0640.
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    QImage read;
    // The target now loads as a 40 by 30 PNG, so the picture went through the link into it.
    ASSERT_TRUE(read.load(QString::fromStdString(temp.File("target.png")), "PNG"));
    EXPECT_EQ(read.size(), QSize(40, 30));

    // Each refused case names a file and a step that makes something at that name which
    // SaveImageFile must not write into.
    struct TRefused {
        const char* Name;
        std::function<void(const std::string&)> Make;
    };
    const TRefused refused[] = {
        {"read-only.png",
         [&](const std::string& f) {
             // A read-only plain file already holding the old text; after the refused save it must
             // still hold it.
             testing::WriteWholeFile(f, old);
             ::chmod(f.c_str(), 0444);
         }},
        {"fifo.png", [](const std::string& f) { ::mkfifo(f.c_str(), 0644); }},
        {"folder.png", [](const std::string& f) { std::filesystem::create_directory(f); }},
        {"dangling.png", [](const std::string& f) { ::symlink("nowhere.png", f.c_str()); }},
    };
    // In every case the save must throw EQuentivaError; a save that returns normally is itself a
    // failure.
    for (const TRefused& r : refused) {
        const std::string file = temp.File(r.Name);
        r.Make(file);
        try {
            SaveImageFile(image, file);
            ADD_FAILURE() << r.Name << " was written";
        } catch (const EQuentivaError& e) {
            // The message must name the full path in quotes after "Cannot write the picture",
            // followed by ": " and a reason.
            EXPECT_NE(std::string(e.what()).find("Cannot write the picture \"" + file + "\": "), std::string::npos)
                << e.what();
        }
    }
    // After all refusals the read-only file keeps its old text and the folder is still a folder.
    EXPECT_EQ(testing::ReadWholeFile(temp.File("read-only.png")), old);
    EXPECT_TRUE(std::filesystem::is_directory(temp.File("folder.png")));
    // Nothing but what the test made is left in the folder.
    std::set<std::string> names;
    // Every entry name in the folder is collected; a temporary file left by a refused save would
    // show up here as an extra name.
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) names.insert(entry.path().filename());
    // Only the target, the link and the four things the cases made may be present.
    EXPECT_EQ(names, (std::set<std::string>{"target.png", "link.png", "read-only.png", "fifo.png", "folder.png",
                                            "dangling.png"}));
}

TEST(ReportCharts, PictureIntoAReplacementAppearsOnlyOnCommit) {
    TTempFolder temp;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    testing::WriteWholeFile(temp.File("Chart1.bmp"), "old");
    {
        // TFileReplacement stands for the named file until Commit; a picture written into it must
        // not touch the existing file yet.
        TFileReplacement out(temp.File("Chart1.bmp"));
        // The format comes from the replacement's file name, ".bmp".
        SaveImageFile(image, out);
        EXPECT_EQ(testing::ReadWholeFile(temp.File("Chart1.bmp")), "old");
        // Only Commit puts the new picture in place under the name.
        out.Commit();
    }
    EXPECT_EQ(testing::ReadWholeFile(temp.File("Chart1.bmp")).substr(0, 2), "BM") << "a BMP, by the file's name";
    {
        // This replacement is never committed; when it goes out of scope the file must keep the
        // picture committed above.
        TFileReplacement out(temp.File("Chart1.bmp"));
        SaveImageFile(image, out);
        // Given up: the file stays the committed picture.
    }
    QImage read;
    // The file still loads as the 20 by 10 BMP of the first, committed write.
    ASSERT_TRUE(read.load(QString::fromStdString(temp.File("Chart1.bmp")), "BMP"));
    EXPECT_EQ(read.size(), QSize(20, 10));
}

TEST(ReportCharts, ChartsHoldTheirSeries) {
    const auto scheme = CalculatedExample("WorkedExample.qvd");
    // One point per payment collection in the cashflow: each per-month series below is expected to
    // hold this many.
    const int months = scheme->Cashflow().NumberOfPaymentCollections();

    const auto spend = MakeChart(TChartKind::Spend, *scheme);
    EXPECT_EQ(spend->title(), "Build Costs");
    // The spend chart's first series is a stacked bar series of three sets, "Build" first and
    // "Interest" last, with exact RGB colours for the first two.
    const auto* bars = qobject_cast<QStackedBarSeries*>(spend->series().at(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 3);
    EXPECT_EQ(bars->barSets().at(0)->label(), "Build");
    EXPECT_EQ(bars->barSets().at(0)->color(), QColor(0, 64, 128));
    EXPECT_EQ(bars->barSets().at(1)->color(), QColor(0, 128, 192));
    EXPECT_EQ(bars->barSets().at(2)->label(), "Interest");
    // One bar per month in each set, drawn at 0.8 of the space a bar has.
    EXPECT_EQ(bars->barSets().at(0)->count(), months);
    EXPECT_DOUBLE_EQ(bars->barWidth(), 0.8);

    const auto loans = MakeChart(TChartKind::Loans, *scheme);
    EXPECT_EQ(loans->title(), "Loan Accumulation");
    // The loans chart holds three series; the second is named "Equity" and the third is a line
    // with one point per month.
    ASSERT_EQ(loans->series().size(), 3);
    EXPECT_EQ(loans->series().at(1)->name(), "Equity");
    EXPECT_EQ(qobject_cast<QLineSeries*>(loans->series().at(2))->count(), months);

    // CostsAsBars chooses the form of the costs chart: on, a horizontal stacked bar series; off, a
    // pie.
    const auto costsBar = MakeChart(TChartKind::Costs, *scheme, {.CostsAsBars = true});
    EXPECT_NE(qobject_cast<QHorizontalStackedBarSeries*>(costsBar->series().at(0)), nullptr);
    const auto costsPie = MakeChart(TChartKind::Costs, *scheme, {.CostsAsBars = false});
    const auto* pie = qobject_cast<QPieSeries*>(costsPie->series().at(0));
    ASSERT_NE(pie, nullptr);
    // The worked example's costs make five slices, each labelled with its name, a space and a
    // share ending in "%".
    EXPECT_EQ(pie->count(), 5);
    EXPECT_TRUE(pie->slices().at(0)->label().startsWith("Purchase+Site "));
    EXPECT_TRUE(pie->slices().at(0)->label().endsWith("%"));
}

TEST(ReportCharts, ValuesMarksShowAmountOrPercentage) {
    // TFormatSettingsScope gives UK number formatting for the test, which the thousands separators
    // and currency in the expected labels depend on.
    testing::TFormatSettingsScope uk;
    const TChartPoint profit{"Profit", 12345};
    // With currency on, the label is the name and the amount; with it off, the share of the total:
    // 12345 / 49380 = 0.25, shown as 25.0%.
    EXPECT_EQ(ValuesSliceLabel(profit, 49380, true), QString::fromUtf8("Profit \xC2\xA3" "12,345"));
    EXPECT_EQ(ValuesSliceLabel(profit, 49380, false), "Profit 25.0%");
    // A total of zero gives "0.0%" rather than a division error or a non-number.
    EXPECT_EQ(ValuesSliceLabel(profit, 0, false), "Profit 0.0%");
}

// The reference scheme's values: two thin slices whose marks beside the pie ran into
// each other. Every slice is named with its amount in the legend; only slices wide
// enough show their share, inside the pie.
TEST(ReportCharts, ValuesPieNamesEverySliceInItsLegendAndMarksOnlyWideSlices) {
    testing::TFormatSettingsScope uk;
    TValuesChartData data;
    data.Slices = {{"Profit", 7764581},      {"Purchase+Site", 13509926},          {"Finance", 13040536},
                   {"Build Costs", 22476651}, {"Additional Build Costs", 3285348}, {"Sale Costs", 1947692}};
    data.Colours = {{0, 0, 255}};
    // True asks for amounts in the legend; the call below with false asks for percentages.
    const auto chart = MakeValuesChart(data, true);
    EXPECT_TRUE(chart->legend()->isVisible());
    const auto* pie = qobject_cast<QPieSeries*>(chart->series().at(0));
    ASSERT_NE(pie, nullptr);
    // The legend holds one marker per slice, in slice order, each with the name and the amount
    // written with thousands separators.
    const QList<QLegendMarker*> markers = chart->legend()->markers(chart->series().at(0));
    ASSERT_EQ(markers.size(), 6);
    EXPECT_EQ(markers.at(0)->label(), QString::fromUtf8("Profit \xC2\xA3" "7,764,581"));
    EXPECT_EQ(markers.at(5)->label(), QString::fromUtf8("Sale Costs \xC2\xA3" "1,947,692"));
    QStringList marked;
    for (const QPieSlice* slice : pie->slices())
        if (slice->isLabelVisible()) marked << slice->label();
    // The six slices total 62,024,734; Profit is 7,764,581 / 62,024,734 = 12.5%, and the four
    // widest show their share inside the pie while the 5.3% and 3.1% slices do not.
    EXPECT_EQ(marked, QStringList({"12.5%", "21.8%", "21.0%", "36.2%"}));
    // A slice whose mark is hidden still has its share as its label.
    EXPECT_EQ(pie->slices().at(4)->label(), "5.3%");

    // Percentages in the legend instead of amounts.
    const auto shares = MakeValuesChart(data, false);
    // With false, the fourth marker reads "Build Costs 36.2%": 22,476,651 of the 62,024,734 total.
    EXPECT_EQ(shares->legend()->markers(shares->series().at(0)).at(3)->label(), "Build Costs 36.2%");
}

// Each timeline bar spans its dates on the time axis, row 0 at the top.
TEST(ReportCharts, TimelineBarsSpanTheirDates) {
    TTimelineChartData data;
    // Each bar gives a label, a row and its start and end dates; "A Build" is on row 0, "A Sales"
    // on row 1.
    data.Bars = {{"A Build", 0, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)},
                 {"A Sales", 1, EncodeDate(2025, 1, 1), EncodeDate(2025, 4, 1)}};
    const auto chart = MakeTimelineChart(data);
    ASSERT_EQ(chart->series().size(), 2);
    const auto* build = qobject_cast<QAreaSeries*>(chart->series().at(0));
    ASSERT_NE(build, nullptr);
    // Each bar is an area series whose upper line has two points, at its start and its end; x is
    // milliseconds since the epoch, as a date-time axis reads them.
    const auto points = build->upperSeries()->points();
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points[0].x())).date(), QDate(2024, 1, 1));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points[1].x())).date(), QDate(2025, 1, 1));
    const auto* sales = qobject_cast<QAreaSeries*>(chart->series().at(1));
    // Row 0 lies higher on the chart than row 1, so its y is larger.
    EXPECT_GT(build->upperSeries()->points()[0].y(), sales->upperSeries()->points()[0].y());
    const auto axes = chart->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    // The only horizontal axis is a date-time axis labelled with the month's short name and a
    // two-digit year.
    EXPECT_EQ(qobject_cast<QDateTimeAxis*>(axes.at(0))->format(), "MMM yy");
}

TEST(ChartImageSource, DrawsEachChartOnceAndNamesItForThePage) {
    const auto scheme = CalculatedExample("WorkedExample.qvd");
    // The source draws charts for the scheme, named with the prefix "my report #2-", which holds a
    // space and a '#'.
    TChartImageSource source(*scheme, {}, "my report #2-");
    // The reference written into the page percent-encodes the space and the '#' as %20 and %23,
    // while the stored file name keeps them as they are.
    EXPECT_EQ(source.ChartImageReference(3, 575, 280), "my%20report%20%232-Chart3.png");
    const QImage& first = source.Images().at(3).Image;
    // The address of the first drawing's pixels, compared after a second request for the same
    // chart.
    const auto* drawn = first.constBits();
    // A second request for chart 3 must reuse the stored picture: the same pixel buffer, not a new
    // drawing.
    source.ChartImageReference(3, 575, 280);
    EXPECT_EQ(source.Images().at(3).Image.constBits(), drawn);
    EXPECT_EQ(source.Images().at(3).FileName, "my report #2-Chart3.png");
    // Chart 6 is past the five charts and is refused with EQuentivaError.
    EXPECT_THROW(source.ChartImageReference(6, 10, 10), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
