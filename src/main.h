#pragma once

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

public slots:
    void bnAboutClick(QObject *Sender);
    void FormCreate(QObject *Sender);
    void bnRunClick(QObject *Sender);
    void edKeyPress(QObject *Sender, QChar &Key);
    void MouseDownAll(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                      int Y);

private:
    void drawEmptySquare();
    void drawCounts();
};

extern TfmZorvel *fmZorvel;
