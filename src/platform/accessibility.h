#pragma once

#include <QObject>
#include <QString>

class QWidget;

// What Qt's accessible interfaces do not tell screen readers about the
// program's windows and controls (each piece says what Qt does instead): the
// form is a frame, a message box an alert whose text is heard once, a label
// is named by its own text alone, the date fields answer every text question,
// and a picture shows its named regions. Installed once, by the application.
void InstallAccessibility();

// Has a screen reader speak text now, wherever the focus is, as a notification
// of the window that source sits on. Nothing changes on the screen, and the
// focus stays where it is.
void Announce(QWidget *source, const QString &text);

// A window's announcements. Qt 6.8 has QAccessibleAnnouncementEvent, which
// Say uses; Qt 6.4 to 6.7 have none, so there the announcement is a
// notification whose latest text is its name, with no place on the screen and
// no place among the window's accessible children (flat review never meets
// it). The notification goes once Qt 6.8 is the oldest Qt the program builds
// with (Debian 12 has 6.4).
class TAnnouncement : public QObject
{
    Q_OBJECT

public:
    explicit TAnnouncement(QWidget *window);

    const QString &Text() const { return FText; }
    void Say(const QString &text);

private:
    QString FText;
};
