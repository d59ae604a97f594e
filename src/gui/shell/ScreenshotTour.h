#pragma once
// `quentiva-gui --screenshots DIR [EXAMPLES]`: opens the real windows on the sample
// schemes and writes a PNG of each screen to DIR (the main window on every example,
// the scheme details, the template chooser, the saved files, the about box). Any
// question is answered "No" and nothing modal waits. Fails when a screen comes out
// blank.
#include <QString>

class QImage;

namespace quentiva::gui {

// Returns the program's exit status: 0 when every picture was written and shows more
// than one colour.
int RunScreenshotTour(const QString& folder, const QString& examplesFolder = {});

// Whether an image holds more than one colour.
bool ImageHasContent(const QImage& image);

}  // namespace quentiva::gui
