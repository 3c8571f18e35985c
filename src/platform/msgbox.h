#pragma once

#include <QDialog>
#include <QLabel>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPushButton;
class QScrollArea;

// QLabel in Qt 6.4 and 6.8 wraps at word boundaries only, so that a word
// longer than the line runs out of the box, and lays out a text in one go,
// with Qt's line breaking taking time in proportion to the rest of a word for
// each line it breaks out of it. Here a long word wraps anywhere and a long
// text costs no more than its length.
// Plain text laid out the way the message boxes show it: "\r\n", "\r" and "\n"
// each start a line; lines wrap within a width limit. The whole text is laid
// out piece by piece; only the lines in view are painted.
class TMessageText : public QLabel
{
    Q_OBJECT

public:
    TMessageText(const QString &text, int maxWidth, QWidget *parent = nullptr);
    ~TMessageText() override;

    QSize sizeHint() const override { return FSize; }
    QSize minimumSizeHint() const override { return FSize; }

    // Height of one line of the text, a scroll step.
    int LineHeight() const { return FLineHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A piece of the text laid out on its own: its first lines are exactly
    // those the whole text would have there.
    struct Piece
    {
        qsizetype Start = 0;
        qsizetype Length = 0;
        int Lines = 0;
        qreal Top = 0;
        qreal Bottom = 0;
    };

    // Lays out the piece of text from start on; gives the lines it keeps.
    int layOut(QTextLayout &layout, qsizetype start, qsizetype length, bool last) const;
    const QTextLayout &pieceLayout(std::size_t index);

    QString FText;
    int FMaxWidth;
    QTextOption FOption;
    std::vector<Piece> FPieces;
    // The layout of the piece painted last, kept for the next paint.
    std::size_t FLaidOutPiece = 0;
    std::unique_ptr<QTextLayout> FLaidOut;
    QSize FSize;
    int FLineHeight = 0;
};

// Qt 6.4 and 6.8's QMessageBox wraps its text at 500 pixels (or half the
// screen, if less), never scrolls it however tall it is, and its layout and
// keys are its own (QMessageBoxPrivate::updateSize). So the modal box of
// ShowMessage and of the general error box is the program's: the text up to
// half the screen wide, scrolled inside the box when it is taller than the
// screen allows, by keys that work while «OK» keeps the focus. This can go
// once QMessageBox scrolls a tall text and QLabel lays out a long one as
// TMessageText does.
class TMessageForm : public QDialog
{
    Q_OBJECT

public:
    enum Kind
    {
        mtNone,
        mtError
    };

    TMessageForm(const QString &caption, const QString &text, Kind kind, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool scrollByKey(const QKeyEvent *key);

    QScrollArea *FScroll = nullptr;
    QPushButton *FOK = nullptr;
};
