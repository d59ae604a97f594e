#pragma once
// The title page of a report document: the scheme's name and address, the user's
// contact details, a disclaimer and a logo, laid out in rows of fixed heights.
#include <optional>
#include <string>
#include <string_view>

#include "reports/ReportOptions.h"

namespace quentiva {

class TQuenScheme;

// Line ends of a text as HTML: the text is escaped first and a lone line feed counts
// as CR LF; then, apart from the first and the last character (copied as they are), a
// carriage return after a carriage return gives "<P>", any other carriage return
// "<BR>", and every other character is copied.
std::string TextToHTMLLines(const std::string& text);

// Width and height in pixels of a PNG, GIF, JPEG or BMP file; nothing when the file
// cannot be read or is none of these.
struct TImageSize {
    int Width = 0;
    int Height = 0;
};
std::optional<TImageSize> ReadImageSize(const std::string& fileName);
// The same from the first bytes of a file (the first 512 KiB are enough).
std::optional<TImageSize> ImageSizeFromBytes(std::string_view bytes);

class TTitlePageDM {
public:
    // The logo is shown at most this large, keeping its proportions.
    static constexpr int MaxLogoWidth = 300;
    static constexpr int MaxLogoHeight = 300;

    // The title page as a whole HTML document. Texts are plain (escaped here): the
    // title becomes a level-3 heading, the address a level-4 heading with its lines;
    // Surveyor and PreparedFor show only when given; the logo only when LogoPath
    // names a picture whose size can be read.
    static std::string GetTitlePage(const std::string& Title, const std::string& Address,
                                    const std::string& Surveyor, const std::string& Disclaimer,
                                    const std::string& PreparedFor, const std::string& LogoPath,
                                    const std::string& Details);
};

// The scheme's title page: its name, its address text, the user's details, the
// disclaimer and the logo; no surveyor or "prepared for" line.
std::string BuildTitlePage(const TQuenScheme& scheme, const TTitlePageTexts& texts);

}  // namespace quentiva
