#pragma once

// Every key of the main window, in one table: its name, where it works and
// what it does, as README.md's key table gives them, and its name in the key
// lists of the man pages (English and Russian). The window makes its own
// shortcuts from the table (Ctrl+1 … Ctrl+9, Alt+F4); the other keys are Qt's or the
// platform's, or the access letters of the buttons' captions in main.ui, and
// stand here so that the docs are held against them: tst_keys compares the
// table with the window's shortcuts and access letters, with README.md and
// with both man pages. A new key goes here first.

#include <QKeyCombination>
#include <QList>
#include <QStringView>

#include <array>
#include <cstdint>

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
};

// The keys that show the readings of cells 1 to 9.
extern const std::array<QKeyCombination, 9> CellKeys;

// The key that closes the window where the window manager leaves it to the
// window (Alt+F4).
extern const QKeyCombination CloseKey;

extern const QList<TWindowKey> WindowKeys;
