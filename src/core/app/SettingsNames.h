#pragma once
// The names of the settings files, and of the sections and keys in them, for every
// reader and writer of the settings: the desktop, the command and the reports.
#include <string_view>

namespace quentiva::ini {

// In the settings folder.
inline constexpr std::string_view MainFile = "quentiva.ini";
inline constexpr std::string_view DCFFile = "quentiva2.ini";
inline constexpr std::string_view WindowStateFile = "quentiva3.ini";

// quentiva.ini
inline constexpr std::string_view UserDirectorySection = "UserDirectory";
inline constexpr std::string_view HomeDirectoryKey = "HomeDirectory";
inline constexpr std::string_view ReportsSection = "Reports";
inline constexpr std::string_view LogoPathKey = "LogoPath";
inline constexpr std::string_view OwnerEmailKey = "OwnerEmail";
inline constexpr std::string_view ReportFontsSection = "ReportFonts";
inline constexpr std::string_view BodyFontNameKey = "BodyFontName";
inline constexpr std::string_view HeaderFontNameKey = "HeaderFontName";
inline constexpr std::string_view TitleFontNameKey = "TitleFontName";
inline constexpr std::string_view BodyFontSizeKey = "BodyFontSize";
inline constexpr std::string_view HeaderFontSizeKey = "HeaderFontSize";
inline constexpr std::string_view TitleFontSizeKey = "TitleFontSize";

// quentiva2.ini
inline constexpr std::string_view DCFSection = "DCF";
inline constexpr std::string_view UseDCFKey = "UseDCF";

}  // namespace quentiva::ini
