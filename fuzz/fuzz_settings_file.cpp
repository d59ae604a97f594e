// Any bytes as a settings file: parsing never fails, and whatever was read writes
// out and reads back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quentiva::TSettingsFile;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TSettingsFile first;
    first.LoadFromText(text);
    for (const auto& section : first.ReadSections()) {
        for (const auto& key : first.ReadSection(section)) {
            (void)first.ReadInteger(section, key, 0);
            (void)first.ReadBool(section, key, false);
        }
    }
    const std::string written = first.ToText();
    TSettingsFile second;
    second.LoadFromText(written);
    if (second.ToText() != written) std::abort();
    return 0;
}
