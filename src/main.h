#pragma once

// The main form and its handlers.
//
// Start: main() → TApplication (title, style, error reporter) → CreateForm:
//   TfmZorvel() builds the controls from main.ui and hands each event its
//   handler → OnCreate → FormCreate: the empty square; SquareReady = false.
//
// Run: bnRun clicked → bnRunClick → CheckDateField for day, month, year; the
//   first failure: ShowMessage, the field takes the focus, end → ComputeSquare
//   into DigitCounts; an error leaves for the guard, which shows the general
//   error box, nothing changed → lbPrihod's caption → the square redrawn with
//   the counts → SquareReady = true.
//
// Click: Image1 mouse-down → MouseDownAll → for cells 1 to 9 in turn, PtInBox
//   on the cell's hit box → CellMessage → ShowMessage, one box after another.
//
// Keys: Ctrl+1 … Ctrl+9, from the key table (keys.cpp) → CellShortCut →
//   MouseDownAll at the centre of that cell, which lies in its hit box alone.
//   A screen reader's press on one of Image1's cells does the same, once its
//   call has been answered.
//
// Every handler runs inside the platform's guard (platform/guard.h): whatever
// it throws is caught there and never crosses Qt.

#include "calc.h"
#include "platform/controls.h"
#include "ui_main.h"

// The counts of the last calculation that got past all its conversions.
extern TDigitCounts DigitCounts;
// Set by the first successful Run; opens the square to cell selection.
extern bool SquareReady;

class TfmZorvel : public TForm, private Ui::TfmZorvel
{
    Q_OBJECT

public:
    explicit TfmZorvel(QWidget *parent = nullptr);

    void bnAboutClick(QObject *Sender);
    void FormCreate(QObject *Sender);
    void bnRunClick(QObject *Sender);
    void edKeyPress(QObject *Sender, QChar &Key);
    void MouseDownAll(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                      int Y);
    // Ctrl with a digit from 1 to 9: that cell's reading, as a click on it shows.
    void CellShortCut(QObject *Sender, std::uint8_t Cell);

private:
    QRect cellRect(std::uint8_t cell) const;
    void describeSquare();
    void drawEmptySquare();
    void drawCounts();
};

extern TfmZorvel *fmZorvel;
