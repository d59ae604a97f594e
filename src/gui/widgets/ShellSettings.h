#pragma once
// The desktop's own settings: the main window's placement ("quentiva3.ini", section
// "MainForm") and the outside addresses and programs of the menus and side bar
// ("quentiva.ini", section "Links"; unset or unusable: the item is disabled).
#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace quentiva::gui {

struct TWindowPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
};

// The placement stored in the window-state file; nothing when it holds none.
std::optional<TWindowPlacement> ReadWindowPlacement(const std::string& fileName);
// Writes the placement; errors raise EQuentivaError.
void WriteWindowPlacement(const std::string& fileName, const TWindowPlacement& placement);

// The geometry to use for a stored placement on these screens (their available
// areas): a size that fits a screen and a title bar that is on one. Anything off
// every screen or absurd (no size, larger than every screen) gives the default size
// centred on the first screen.
QRect PlacementGeometry(const std::optional<TWindowPlacement>& stored, const std::vector<QRect>& screens,
                        const QSize& defaultSize);

struct TShellLinks {
    std::string Installer;      // an http or https address, else empty
    std::string RemoteSupport;  // an executable program file, else empty
    std::string TestFolder;     // an existing folder, else empty
};

// Reads the "Links" section of the settings file, keeping only usable entries.
TShellLinks ReadShellLinks(const std::string& settingsFileName);
// An http or https address without spaces or control characters.
bool IsWebAddress(const std::string& address);

}  // namespace quentiva::gui
