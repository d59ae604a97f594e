/*
 * Reads and writes the main window's stored placement and the shell's outside links through
 * TSettingsFile. Reading treats an unreadable file as an empty one, so callers get defaults or
 * nothing, while writing lets errors through. PlacementGeometry turns a stored placement into a
 * rectangle a screen can show. ReadShellLinks keeps each link only when it passes its own check: a
 * web address, an absolute executable file or an existing folder.
 */
#include "gui/widgets/ShellSettings.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/SettingsFile.h"
#include "foundation/QuentivaError.h"

namespace quentiva::gui {

namespace {

constexpr std::string_view MainFormSection = "MainForm";
constexpr std::string_view LinksSection = "Links";
// A window needs this much of its top edge on a screen to be moved back.
constexpr int VisibleGrip = 60;
constexpr int MinimumSide = 200;

// An unreadable file counts as an empty one, so every read falls back to its default.
TSettingsFile ReadLeniently(const std::string& fileName) {
    try {
        return TSettingsFile(fileName);
    } catch (const EQuentivaError&) {
        return TSettingsFile();
    }
}

// Only the text's capital ASCII letters are folded, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b);
    });
}

bool IsExecutableFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    // The error code keeps filesystem failures from throwing; the path must be absolute, name a
    // regular file and be executable for this process.
    return p.is_absolute() && std::filesystem::is_regular_file(p, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<TWindowPlacement> ReadWindowPlacement(const std::string& fileName) {
    const TSettingsFile settings = ReadLeniently(fileName);
    // Width and Height must both be stored; a missing Left or Top reads as 0.
    if (!settings.ValueExists(MainFormSection, "Width") || !settings.ValueExists(MainFormSection, "Height"))
        return std::nullopt;
    TWindowPlacement p;
    p.Left = settings.ReadInteger(MainFormSection, "Left", 0);
    p.Top = settings.ReadInteger(MainFormSection, "Top", 0);
    p.Width = settings.ReadInteger(MainFormSection, "Width", 0);
    p.Height = settings.ReadInteger(MainFormSection, "Height", 0);
    p.Maximized = settings.ReadBool(MainFormSection, "Maximized", false);
    return p;
}

void WriteWindowPlacement(const std::string& fileName, const TWindowPlacement& placement) {
    TSettingsFile settings(fileName);
    settings.WriteInteger(MainFormSection, "Left", placement.Left);
    settings.WriteInteger(MainFormSection, "Top", placement.Top);
    settings.WriteInteger(MainFormSection, "Width", placement.Width);
    settings.WriteInteger(MainFormSection, "Height", placement.Height);
    settings.WriteBool(MainFormSection, "Maximized", placement.Maximized);
    settings.UpdateFile();
}

QRect PlacementGeometry(const std::optional<TWindowPlacement>& stored, const std::vector<QRect>& screens,
                        const QSize& defaultSize) {
    // With no screens, the default size is centred in a 1280 by 1024 area at the origin.
    const QRect first = screens.empty() ? QRect(0, 0, 1280, 1024) : screens.front();
    const QSize fallbackSize = defaultSize.boundedTo(first.size());
    // Example: a 1000 by 700 default on a 1920 by 1080 screen at the origin lands at (460, 190).
    const QRect fallback(QPoint(first.x() + (first.width() - fallbackSize.width()) / 2,
                                first.y() + (first.height() - fallbackSize.height()) / 2),
                         fallbackSize);
    if (!stored) return fallback;
    const TWindowPlacement& p = *stored;
    if (p.Width < MinimumSide || p.Height < MinimumSide) return fallback;
    const QRect wanted(p.Left, p.Top, p.Width, p.Height);
    // The strip along the top where the title bar sits must be reachable on a screen
    // that can hold the whole window.
    const QRect grip(p.Left, p.Top, p.Width, std::min(VisibleGrip, p.Height));
    for (const QRect& screen : screens) {
        if (p.Width > screen.width() || p.Height > screen.height()) continue;
        const QRect onScreen = grip.intersected(screen);
        // Example: Left -100, Top 50, 800 by 600 on that screen gives the grip (-100, 50, 800,
        // 60), which meets the screen in 700 by 60 and passes both checks, so the stored geometry
        // is kept.
        if (onScreen.width() >= std::min(VisibleGrip, p.Width) && onScreen.height() >= std::min(20, p.Height))
            return wanted;
    }
    return fallback;
}

bool IsWebAddress(const std::string& address) {
    if (!(StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))) return false;
    const std::size_t host = address.find("//") + 2;
    if (host >= address.size() || address[host] == '/') return false;
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

TShellLinks ReadShellLinks(const std::string& settingsFileName) {
    const TSettingsFile settings = ReadLeniently(settingsFileName);
    TShellLinks links;
    const std::string installer = settings.ReadString(LinksSection, "Installer", "");
    if (IsWebAddress(installer)) links.Installer = installer;
    const std::string remote = settings.ReadString(LinksSection, "RemoteSupport", "");
    // A link that fails its check stays empty.
    if (IsExecutableFile(remote)) links.RemoteSupport = remote;
    const std::string folder = settings.ReadString(LinksSection, "TestFolder", "");
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) links.TestFolder = folder;
    return links;
}

}  // namespace quentiva::gui
