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

// Qt 6.4 to 6.7 have no announcements (QAccessibleAnnouncementEvent came with
// 6.8; Say uses it there): the notification a window's announcements go out
// as; the latest text is its accessible name. It has no place on the screen
// and is no child of the window in the accessible tree, so flat review and a
// walk through the window's children never meet it.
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
