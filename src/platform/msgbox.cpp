#include "msgbox.h"

#include "controls.h"
#include "system.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString withLineSeparators(QString text)
{
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

QRect screenRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Characters laid out at a time, so that a long word is laid out a piece at a time.
constexpr qsizetype PieceLength = 2048;

TMessageText::TMessageText(const QString &text, int maxWidth, QWidget *parent)
    : QLabel(parent), FText(withLineSeparators(text)), FMaxWidth(maxWidth)
{
    setTextFormat(Qt::PlainText);
    setText(text); // the accessible name: the text exactly as given
    FOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // Piece by piece: each keeps the lines that end before its own end, since
    // the last one may have been cut short there, and the next starts after them.
    const qsizetype length = FText.size();
    qsizetype start = 0;
    qreal top = 0;
    qreal width = 0;
    for (;;) {
        const qsizetype pieceLength = std::min(PieceLength, length - start);
        const bool last = start + pieceLength == length;
        auto layout = std::make_unique<QTextLayout>();
        Piece piece{start, 0, layOut(*layout, start, pieceLength, last), top, top};
        for (int i = 0; i < piece.Lines; ++i) {
            const QTextLine line = layout->lineAt(i);
            piece.Length += line.textLength();
            piece.Bottom = top + line.position().y() + line.height();
            width = std::max(width, line.naturalTextWidth());
            if (FLineHeight == 0)
                FLineHeight = int(std::ceil(line.height()));
        }
        FPieces.push_back(piece);
        top = piece.Bottom;
        start += piece.Length;
        if (FPieces.size() == 1)
            FLaidOut = std::move(layout);
        if (last || piece.Length == 0)
            break;
    }
    FSize = QSize(int(std::ceil(width)), int(std::ceil(top)));
}

TMessageText::~TMessageText() = default;

int TMessageText::layOut(QTextLayout &layout, qsizetype start, qsizetype length, bool last) const
{
    layout.setText(FText.mid(start, length));
    layout.setFont(font());
    layout.setTextOption(FOption);
    qreal y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(FMaxWidth);
        line.setPosition({0, y});
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return last || lines < 2 ? lines : lines - 1;
}

const QTextLayout &TMessageText::pieceLayout(std::size_t index)
{
    if (!FLaidOut || FLaidOutPiece != index) {
        const Piece &piece = FPieces[index];
        const qsizetype length = std::min(PieceLength, FText.size() - piece.Start);
        FLaidOut = std::make_unique<QTextLayout>();
        layOut(*FLaidOut, piece.Start, length, piece.Start + length == FText.size());
        FLaidOutPiece = index;
    }
    return *FLaidOut;
}

void TMessageText::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = event->rect();
    auto piece = std::upper_bound(FPieces.cbegin(), FPieces.cend(), qreal(area.top()),
                                  [](qreal y, const Piece &p) { return y < p.Bottom; });
    for (; piece != FPieces.cend() && piece->Top <= area.bottom(); ++piece) {
        const QTextLayout &layout = pieceLayout(std::size_t(piece - FPieces.cbegin()));
        for (int i = 0; i < piece->Lines; ++i) {
            const QTextLine line = layout.lineAt(i);
            const qreal y = piece->Top + line.position().y();
            if (y + line.height() >= area.top() && y <= area.bottom() + 1)
                line.draw(&painter, {0, piece->Top});
        }
    }
}

TMessageForm::TMessageForm(const QString &caption, const QString &text, Kind kind, QWidget *parent)
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint) // QDialog adds title and close button
{
    setWindowTitle(caption);
    setModal(true);
    setAccessibleDescription(text);

    const QRect screen = screenRect();
    auto *message = new TMessageText(text, screen.width() / 2, this);
    message->setObjectName(u"Message"_s);
    QWidget *shown = message;
    // A text taller than the screen allows scrolls in a view of that height.
    if (const int maxHeight = screen.height() * 3 / 4; message->sizeHint().height() > maxHeight) {
        FScroll = new QScrollArea(this);
        FScroll->setObjectName(u"MessageView"_s);
        FScroll->setFrameShape(QFrame::NoFrame);
        FScroll->setFocusPolicy(Qt::NoFocus);
        FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        FScroll->setWidget(message);
        QScrollBar *bar = FScroll->verticalScrollBar();
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(message->LineHeight());
        FScroll->setFixedSize(message->sizeHint().width() + bar->sizeHint().width(), maxHeight);
        shown = FScroll;
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    if (kind == mtError) {
        auto *icon = new QLabel(this);
        icon->setObjectName(u"Icon"_s);
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(side, side));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    row->addWidget(shown, 1, Qt::AlignVCenter);

    auto *ok = FOK = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OK"_s);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    if (FScroll)
        ok->installEventFilter(this);
}

bool TMessageForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FOK && event->type() == QEvent::KeyPress &&
        scrollByKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// The keys that scroll the text, while the OK button keeps the focus: a
// QScrollArea scrolls by keys only while it has the focus itself.
bool TMessageForm::scrollByKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool home = key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
    if (mods != Qt::NoModifier && !(home && mods == Qt::ControlModifier))
        return false;
    QScrollBar *bar = FScroll->verticalScrollBar();
    switch (key->key()) {
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    default:
        return false;
    }
}

void TMessageForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
    ActivateWhenShown(this);

    // As QMessageBox::showEvent does, which QDialog does not: screen readers
    // read the box out as it comes up.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
