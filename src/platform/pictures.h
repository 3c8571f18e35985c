#pragma once

#include <QIcon>
#include <QString>

// Adds a picture of the resources to icon together with its copies drawn for
// denser screens (name@1.5x.png, name@2x.png, name@3x.png, where they exist),
// so that each screen shows the copy drawn for it instead of an enlarged one.
void AddPicture(QIcon &icon, const QString &path, QIcon::Mode mode = QIcon::Normal);
