#pragma once

// Helpers for tests that drive real windows on Qt's offscreen platform.

#include "compare.h"
#include "oracle.h"
#include "platform/application.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

// A connection to a signal or slot that does not exist is only a warning at
// run time; in a test it is a failure. Called from each GUI test's init().
inline void FailOnConnectionWarnings()
{
    QTest::failOnWarning(QRegularExpression(
        u"^(QObject::(dis)?connect|QMetaObject::connectSlotsByName|QMetaObject::invokeMethod)"_s));
}

// A control of a form by its object name; the test stops where there is none.
template <class T>
T *FindControl(const QWidget *form, const char *name)
{
    T *found = form->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// A pixel of an image as one of the picture's colours, its alpha ignored.
inline oracle::Colour ColourAt(const QImage &image, int x, int y)
{
    return {image.pixel(x, y) | 0xFF000000u};
}

// The colours of the pixels inside area (the whole image by default), opaque.
inline oracle::Colours coloursIn(const QImage &image, const QRect &area = {})
{
    const QRect within = area.isNull() ? image.rect() : area;
    oracle::Colours colours;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            colours.insert(ColourAt(image, x, y));
    return colours;
}

// Whether needle appears somewhere in haystack, pixel for pixel; the needle's
// transparent pixels match anything.
inline bool containsImage(const QImage &haystack, const QImage &needle)
{
    const QImage h = haystack.convertToFormat(QImage::Format_ARGB32);
    const QImage n = needle.convertToFormat(QImage::Format_ARGB32);
    for (int top = 0; top + n.height() <= h.height(); ++top)
        for (int left = 0; left + n.width() <= h.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < n.height(); ++y)
                for (int x = 0; same && x < n.width(); ++x) {
                    const QRgb want = n.pixel(x, y);
                    same = qAlpha(want) == 0 || (h.pixel(left + x, top + y) | 0xFF000000u) == want;
                }
            if (same)
                return true;
        }
    return false;
}

// A message box as the user saw it.
struct SeenBox
{
    QString Caption;
    QString Text;
    bool StopIcon = false;

    bool operator==(const SeenBox &) const = default;
};

inline char *toString(const SeenBox &box)
{
    const QString shown =
        box.Caption + u" | "_s + box.Text + (box.StopIcon ? u" | stop"_s : QString());
    return qstrdup(shown.toUtf8().constData());
}

// Runs action and answers every box that opens meanwhile with answer (a key
// sent to the box, or a callback that closes it); returns the boxes in order.
inline QList<SeenBox> AnswerBoxes(const std::function<void()> &action,
                                  const std::function<void(TMessageForm *)> &answer = {})
{
    QList<SeenBox> seen;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const auto *text = box->findChild<QLabel *>(u"Message"_s);
        seen.append({box->windowTitle(), text ? text->text() : QString(),
                     box->findChild<QLabel *>(u"Icon"_s) != nullptr});
        if (answer)
            answer(box);
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    watcher.start();
    action();
    watcher.stop();
    return seen;
}

// A key press and release, letters of any script included (with their text, in
// upper case when Shift is held).
inline void PressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = {})
{
    if (key < 0x80 || key > 0xFFFF) {
        QTest::keyClick(widget, Qt::Key(key), modifiers);
        return;
    }
    const QChar letter{char16_t(key)};
    const QString text((modifiers & Qt::ShiftModifier) ? letter.toUpper() : letter.toLower());
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key(key), text, modifiers);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key(key), text, modifiers);
}

// A mouse press and release at an exact point of a widget (QTest takes (0, 0)
// for "the centre").
inline void ClickAt(QWidget *widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = {})
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, button, button, modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, button, {}, modifiers);
    QApplication::sendEvent(widget, &release);
}

inline QStringList TextsOf(const QList<SeenBox> &boxes)
{
    QStringList texts;
    for (const SeenBox &box : boxes)
        texts.append(box.Text);
    return texts;
}

// main() for a GUI test: the real application object on the offscreen platform.
#define ZORVEL_GUI_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        TApplication application(argc, argv);                                                      \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
