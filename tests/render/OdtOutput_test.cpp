// The OpenDocument output: the zip archive read and written in memory, Qt's content
// mended (rules as paragraph borders, relative column widths), and a written document
// read back member by member.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTextDocument>
#include <map>
#include <string>

#include "foundation/QuentivaError.h"
#include "render/DocumentWriters.h"
#include "render/ReportDocument.h"
#include "render/ZipArchive.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::TTempFolder;

QByteArray Repeated(const char* text, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ZipArchive, MembersComeBackAsWrittenWithTheSignatureFirstAndUncompressed) {
    const std::vector<TZipMember> members = {{"content.xml", Repeated("<text:p>Residual Site Value</text:p>", 500)},
                                             {"mimetype", "application/vnd.oasis.opendocument.text"},
                                             {"Pictures/Picture1", QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10)},
                                             {"empty", {}}};
    const QByteArray archive = WriteZipArchive(members);
    // Readers find the format at a fixed place: the first member's name and bytes.
    EXPECT_EQ(archive.mid(30, 8), "mimetype");
    EXPECT_EQ(archive.mid(38, 39), "application/vnd.oasis.opendocument.text");
    // The text is compressed.
    EXPECT_LT(archive.size(), members[0].Data.size() / 4);

    const std::vector<TZipMember> read = ReadZipArchive(archive);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].Name, "mimetype");
    EXPECT_EQ(read[1].Name, "content.xml");
    EXPECT_EQ(read[1].Data, members[0].Data);
    EXPECT_EQ(read[2].Data, members[2].Data);
    EXPECT_EQ(read[3].Data, QByteArray());
}

TEST(ZipArchive, DamagedArchivesAreRefused) {
    const QByteArray archive =
        WriteZipArchive({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", Repeated("abc", 300)}});
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    QByteArray flipped = archive;
    flipped[124] = static_cast<char>(flipped[124] ^ 0x55);  // inside the compressed text
    QByteArray storedFlipped = archive;
    storedFlipped[40] = 'X';  // inside the stored signature: the checksum no longer fits
    const TCase cases[] = {{.Name = "empty", .Bytes = {}},
                           {.Name = "not a zip", .Bytes = "plain text, no archive at all"},
                           {.Name = "cut short", .Bytes = archive.left(archive.size() - 30)},
                           {.Name = "directory pointing past the end", .Bytes = archive.left(archive.size() - 6) + QByteArray("\xff\xff\xff\x7f\0\0", 6)},
                           {.Name = "compressed bytes changed", .Bytes = flipped},
                           {.Name = "stored bytes changed", .Bytes = storedFlipped}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(ReadZipArchive(c.Bytes), EQuentivaError);
    }
}

TEST(OdtContent, MarkedRulesBecomeBorderedParagraphsAndColumnsRelative) {
    const QString open = QChar(0xE000), close = QChar(0xE001);
    const QString content =
        "<office:document-content><office:automatic-styles><style:style style:name=\"T.0\">"
        "<style:table-column-properties style:column-width=\"40%\"/></style:style></office:automatic-styles>"
        "<office:body><text:p text:style-name=\"p2\"><text:span text:style-name=\"c1\">" + open + "100" + close +
        "</text:span></text:p><text:p text:style-name=\"p3\">" + open + "60" + close + "</text:p>"
        "<text:p text:style-name=\"p4\">Cost " + open + "100" + close + " split</text:p></office:body>"
        "</office:document-content>";
    const QString mended = QString::fromUtf8(FinishOdtContent(content.toUtf8()));
    EXPECT_EQ(mended.count("<text:p text:style-name=\"QuentivaRule100\"/>"), 1) << mended.toStdString();
    EXPECT_EQ(mended.count("<text:p text:style-name=\"QuentivaRule60\"/>"), 1) << mended.toStdString();
    // A mark inside other text leaves the text and no mark.
    EXPECT_TRUE(mended.contains("<text:p text:style-name=\"p4\">Cost  split</text:p>")) << mended.toStdString();
    EXPECT_FALSE(mended.contains(open));
    // One style per width, its border the rule, a shorter rule centred in its column.
    EXPECT_EQ(mended.count("style:name=\"QuentivaRule100\""), 1);
    EXPECT_TRUE(mended.contains("fo:margin-left=\"20%\" fo:margin-right=\"20%\""));
    EXPECT_TRUE(mended.contains("fo:border-bottom=\"0.75pt solid #808080\""));
    EXPECT_LT(mended.indexOf("QuentivaRule60\" style:family"), mended.indexOf("</office:automatic-styles>"));
    EXPECT_TRUE(mended.contains("style:rel-column-width=\"40*\""));
    EXPECT_FALSE(mended.contains("column-width=\"40%\""));
}

// A report's rules (a full-width one and one in the right-hand 60% cell of a table, as
// the residual's last line has it) reach the package as bordered paragraphs, the
// table row keeps its two cells, and the page is A4 with half-inch margins.
TEST(OdtContent, WrittenDocumentCarriesRulesInTheirCellsAndItsPage) {
    const std::string report =
        "<HTML><BODY><P>Residual Report</P><HR>\n<TABLE WIDTH=\"100%\"><TR><TD>Site</TD><TD>1,000</TD></TR></TABLE>\n"
        "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\"><TR><TD WIDTH=\"40%\"></TD>"
        "<TD WIDTH=\"60%\"><HR></TD></TR></TABLE>\n</BODY></HTML>";
    const auto doc = AssembleDocument({report}, {}, TPageSetup{});
    TTempFolder folder;
    WriteOdt(*doc, folder.File("r.odt"));
    QFile file(QString::fromStdString(folder.File("r.odt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<std::string, QString> members;
    for (const TZipMember& m : ReadZipArchive(file.readAll())) members[m.Name] = QString::fromUtf8(m.Data);
    const QString content = members["content.xml"];
    EXPECT_EQ(content.count("<text:p text:style-name=\"QuentivaRule100\"/>"), 2) << content.toStdString();
    const qsizetype last = content.lastIndexOf("<table:table-row>");
    const QString row = content.mid(last, content.indexOf("</table:table-row>", last) - last);
    EXPECT_EQ(row.count("<table:table-cell"), 2) << row.toStdString();
    EXPECT_TRUE(row.contains("QuentivaRule100"));
    EXPECT_TRUE(members["styles.xml"].contains("fo:page-width=\"210mm\" fo:page-height=\"297mm\""));
    EXPECT_TRUE(members["styles.xml"].contains("fo:margin-left=\"0.5in\""));
    EXPECT_TRUE(members["META-INF/manifest.xml"].contains("manifest:full-path=\"styles.xml\""));
    EXPECT_EQ(members["mimetype"], "application/vnd.oasis.opendocument.text");
}

}  // namespace
}  // namespace quentiva
