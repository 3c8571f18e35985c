#pragma once

// Every key of the main window, in one table: its name, where it works and
// what it does, as README.md's key table gives them, and its name in the key
// lists of the man pages (English and Russian). The window makes a shortcut
// for each of a row's Shortcuts and calls the row's Handler when it is pressed
// (Ctrl+1 … Ctrl+9, Alt+F4), so a new key of the window is a row here and its
// handler in main.cpp. The other keys are Qt's or the platform's, or the
// access letters of the buttons' captions in main.ui, and stand here so that
// the docs are held against them: tst_keys compares the table with the
// window's shortcuts and access letters, with README.md and with both man
// pages.

#include <QKeyCombination>
#include <QList>
#include <QStringView>

class QObject;
class TfmZorvel;

// What a row's shortcut does: Which is the shortcut's place in the row's
// Shortcuts, Sender the shortcut pressed.
using TKeyHandler = void (*)(TfmZorvel &Form, QObject *Sender, qsizetype Which);

struct TWindowKey
{
    QStringView Keys;  // "Tab, Shift+Tab"
    QStringView Where; // "anywhere"
    QStringView Does;
    // Its name in the man pages' key lists; empty where a page tells of it in
    // its text instead.
    QStringView ManKeys;
    QStringView ManKeysRu;
    // The shortcuts the window makes for it; none for a key Qt or the
    // platform handles.
    QList<QKeyCombination> Shortcuts;
    TKeyHandler Handler = nullptr;
};

extern const QList<TWindowKey> WindowKeys;
