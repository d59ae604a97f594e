// The title page's outside input: the bytes of a logo file (only its size is read)
// and the texts of "UserDetails.txt" and "Disclaimer.txt", which must come out escaped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "reports/dmrpTitlePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto image = quentiva::ImageSizeFromBytes(bytes)) {
        if (image->Width <= 0 || image->Height <= 0) __builtin_trap();
    }
    const std::string html = quentiva::TextToHTMLLines(bytes);
    // Only the markup of line ends may appear: every '<' starts "<BR>" or "<P>".
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1))
        if (html.compare(at, 4, "<BR>") != 0 && html.compare(at, 3, "<P>") != 0) __builtin_trap();
    return 0;
}
