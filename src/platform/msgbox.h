#pragma once

#include <QDialog>
#include <QLabel>
#include <QTextLayout>

// Plain text laid out the way the message boxes show it: "\r\n", "\r" and "\n"
// each start a line; lines wrap at word boundaries (or anywhere, for a word
// longer than the line) within a width limit; lines below a height limit are
// not laid out, so that even a huge text costs no more than a screenful.
class TMessageText : public QLabel
{
    Q_OBJECT

public:
    TMessageText(const QString &text, int maxWidth, int maxHeight, QWidget *parent = nullptr);

    QSize sizeHint() const override { return FSize; }
    QSize minimumSizeHint() const override { return FSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTextLayout FLayout;
    QSize FSize;
};

// The modal box of ShowMessage and of the general error box.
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
    void showEvent(QShowEvent *event) override;
};
