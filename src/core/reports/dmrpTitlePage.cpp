/*
 * Builds a report's title page as one HTML document. A template of fixed-height rows with <#Name>
 * markers goes through ProduceContent, whose callback fills each marker from the given texts, and
 * FillEmptyCells finishes the page. Texts go through HTMLEscape or TextToHTMLLines. The logo
 * appears only when ReadImageSize can read the picture's pixel size from the file's header bytes;
 * that size, scaled down to the maximum logo box, becomes the IMG's width and height.
 * BuildTitlePage supplies a scheme's name and address.
 */
#include "reports/dmrpTitlePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <span>

#include "foundation/AppFolders.h"
#include "foundation/TextHelpers.h"
#include "reports/HTMLProducers.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// A transparent 1 x 1 GIF: stretched to a row's height in a cell of its own, it keeps
// the row at that height in renderers that ignore row heights.
constexpr const char* SpacerSource =
    "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// A row's height comes from this image's HEIGHT attribute; Spacer(350), for example, gives an
// image 350 pixels tall in the row's first cell.
std::string Spacer(int height) {
    return std::string("<IMG SRC=\"") + SpacerSource + "\" WIDTH=\"1\" HEIGHT=\"" + std::to_string(height) +
           "\" ALT=\"\">";
}

// One row of the page: the spacer cell, then the content, centred across the page.
std::string Row(int height, const char* verticalAlign, const std::string& content) {
    // The content cell spans the two columns that the last row uses for the details and the logo,
    // so content rows stay centred across the full width.
    return "<TR><TD WIDTH=\"1\">" + Spacer(height) + "</TD><TD COLSPAN=\"2\" ALIGN=\"center\" VALIGN=\"" +
           verticalAlign + "\">" + content + "</TD></TR>\n";
}

// The rows of the page. The details and the logo share the last row, a half each;
// as cells of the page's own table rather than of a nested one, which some renderers
// squeeze to the width of its longest word.
std::string TitlePageTemplate() {
    // The row heights add up to 1000 pixels: 350 for the title, 200 for the address, three rows of
    // 50, and 300 for the details and logo.
    return "<HTML>\n<HEAD><TITLE></TITLE></HEAD>\n<BODY>\n"
           "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">\n" +
           Row(350, "bottom", "<P><H3><#Title></H3>") +
           Row(200, "top", "&nbsp;<BR><P><H4><#Address></H4>") +
           Row(50, "middle", "&nbsp;<BR><#PreparedFor>") +
           Row(50, "middle", "&nbsp;<BR><#Surveyor>") +
           // Smaller type as a style: a SMALL element breaks the table's widths in some renderers.
           Row(50, "middle", "&nbsp;<BR><SPAN STYLE=\"font-size: smaller\"><#Disclaimer></SPAN>") +
           "<TR><TD WIDTH=\"1\">" + Spacer(300) +
           "</TD><TD WIDTH=\"50%\" ALIGN=\"center\" VALIGN=\"bottom\"><P><#Details></TD>"
           "<TD WIDTH=\"50%\" ALIGN=\"center\" VALIGN=\"bottom\"><#Logo></TD></TR>\n"
           "</TABLE>\n</BODY>\n</HTML>\n";
}

// These read 32- and 16-bit integers at p in either byte order; every caller first checks that the
// buffer holds the bytes read.
std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t LittleEndian32(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}
int BigEndian16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
int LittleEndian16(const unsigned char* p) { return (p[1] << 8) | p[0]; }

// Rejects sizes that are zero, negative or above 100000 on either side, so the int casts and the
// logo's scale divisions never see such a value.
std::optional<TImageSize> Checked(long long width, long long height) {
    if (width <= 0 || height <= 0 || width > 100000 || height > 100000) return std::nullopt;
    return TImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// Walks the JPEG segments from just after the start-of-image marker in bytes 0 and 1. Each segment
// is 0xFF, a marker byte and a big-endian length that counts itself but not the marker, so the
// next segment starts 2 + length bytes on; a segment at 2 with length 16 moves i to 20. The loop
// needs ten bytes from i so that a frame's height (i+5) and width (i+7) are in range.
std::optional<TImageSize> JpegSize(std::span<const unsigned char> b) {
    std::size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        const unsigned char marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const int length = BigEndian16(&b[i + 2]);
        // Start-of-frame markers are C0 to CF except C4, C8 and CC, which share that range but
        // carry no frame header.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The frame header holds the length, one precision byte, then height and width, so width
        // is read from i+7 and height from i+5.
        if (startOfFrame) return Checked(BigEndian16(&b[i + 7]), BigEndian16(&b[i + 5]));
        // A length under 2 cannot count its own two bytes, so the data is taken as no valid JPEG.
        if (length < 2) return std::nullopt;
        i += 2 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

}  // namespace

std::string TextToHTMLLines(const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone LF gets a CR in front: "a\nb" becomes "a\r\nb", while an existing CR LF pair is
        // copied unchanged, so mixed line ends come out alike.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
        lines += text[i];
    }
    const std::string t = HTMLEscape(lines);
    // Zero or one character is returned as it is; otherwise the first and last characters are
    // added outside the loop, so a CR at either end is never replaced.
    if (t.size() <= 1) return t;
    std::string out;
    out.reserve(t.size() + 64);
    out += t.front();
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        // Only a CR directly after a CR gives <P>; in "\r\n\r\n" the second CR follows an LF and
        // so gives a second <BR>, each LF being copied after it.
        if (t[i] == '\r')
            out += t[i - 1] == '\r' ? "<P>" : "<BR>";
        else
            out += t[i];
    }
    out += t.back();
    return out;
}

// Recognises the format by its first bytes and reads the size where each format keeps it: PNG at
// 16 and 20 big-endian, GIF at 6 and 8 little-endian, BMP at 18 and 22 little-endian, while JPEG
// needs a walk of its segments. Each branch first checks that the buffer holds the bytes it reads.
std::optional<TImageSize> ImageSizeFromBytes(std::string_view bytes) {
    const std::span<const unsigned char> b(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr std::array<unsigned char, 8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 24 && std::equal(png.begin(), png.end(), b.begin()))
        return Checked(BigEndian32(&b[16]), BigEndian32(&b[20]));
    if (b.size() >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8')
        return Checked(LittleEndian16(&b[6]), LittleEndian16(&b[8]));
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        // A negative height marks a top-down bitmap.
        const auto height = static_cast<std::int32_t>(LittleEndian32(&b[22]));
        // The height is read as a signed 32-bit value and negated through long long, so even its
        // most negative value does not overflow before Checked judges it.
        return Checked(static_cast<std::int32_t>(LittleEndian32(&b[18])),
                       height < 0 ? -static_cast<long long>(height) : height);
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) return JpegSize(b);
    return std::nullopt;
}

// At most 512 KiB are read; for a shorter file gcount trims the buffer to what was read, and
// ImageSizeFromBytes gives nothing when the headers it needs lie beyond it.
std::optional<TImageSize> ReadImageSize(const std::string& fileName) {
    if (!FileExists(fileName)) return std::nullopt;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    // A JPEG's frame header follows its metadata, which may take a few segments of 64 KiB.
    std::string bytes(512 * 1024, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ImageSizeFromBytes(bytes);
}

std::string TTitlePageDM::GetTitlePage(const std::string& Title, const std::string& Address,
                                       const std::string& Surveyor, const std::string& Disclaimer,
                                       const std::string& PreparedFor, const std::string& LogoPath,
                                       const std::string& Details) {
    // ProduceContent calls the lambda once per tag with r to fill; Surveyor, PreparedFor and Logo
    // leave r untouched when there is nothing to show.
    const std::string page = ProduceContent(TitlePageTemplate(), nullptr, [&](const std::string& tag, std::string& r) {
        if (IsTag(tag, "Title")) {
            r = HTMLEscape(Title);
        } else if (IsTag(tag, "Address")) {
            r = TextToHTMLLines(Address);
        } else if (IsTag(tag, "Disclaimer")) {
            r = TextToHTMLLines(Disclaimer);
        } else if (IsTag(tag, "Surveyor")) {
            if (!Surveyor.empty()) r = "Surveyor: " + HTMLEscape(Surveyor);
        } else if (IsTag(tag, "PreparedFor")) {
            if (!PreparedFor.empty()) r = "Prepared for " + HTMLEscape(PreparedFor);
        } else if (IsTag(tag, "Details")) {
            r = TextToHTMLLines(Details);
        } else if (IsTag(tag, "Logo")) {
            if (const auto size = ReadImageSize(LogoPath)) {
                // Shrunk to fit, never enlarged.
                const double scale = std::min({1.0, static_cast<double>(MaxLogoWidth) / size->Width,
                                               static_cast<double>(MaxLogoHeight) / size->Height});
                // Rounded to the nearest pixel and at least 1: a 1200 x 400 logo gives scale
                // min(1, 0.25, 0.75) = 0.25 and shows at 300 x 100.
                const int width = std::max(1, static_cast<int>(size->Width * scale + 0.5));
                const int height = std::max(1, static_cast<int>(size->Height * scale + 0.5));
                // The logo is referenced by a file URL, escaped for use inside the attribute.
                r = "<IMG SRC=\"" + HTMLEscape(FileURL(LogoPath)) + "\" BORDER=\"0\" WIDTH=\"" + std::to_string(width) +
                    "\" HEIGHT=\"" + std::to_string(height) + "\" ALT=\"\">";
            }
        }
    });
    return FillEmptyCells(page);
}

std::string BuildTitlePage(const TQuenScheme& scheme, const TTitlePageTexts& texts) {
    // Surveyor and PreparedFor are passed empty, so the callback fills neither of their tags.
    return TTitlePageDM::GetTitlePage(scheme.SchemeName(), scheme.GetAddressString(), "", texts.Disclaimer, "",
                                      texts.LogoPath, texts.UserDetails);
}

}  // namespace quentiva
