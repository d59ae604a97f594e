#pragma once
// The program's own pictures, drawn rather than shipped: the window icon, the scheme
// tree's node images and the about box's picture.
#include <QIcon>
#include <QPixmap>

namespace quentiva::gui {

// The application icon, drawn from the same shapes as the desktop icon file.
QIcon ApplicationIcon();
// The tree's image of an image index: 0 scheme, 1 cost group manager, 2 cost group,
// 4 unit manager, 5 unit, 6 loan manager, 7 loan.
QIcon TreeImage(int imageIndex);
// The about box's picture, filling the given size.
QPixmap AboutPicture(const QSize& size);

}  // namespace quentiva::gui
