#include "msgbox.h"

#include "controls.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <cmath>

namespace {

QString withLineSeparators(QString text)
{
    text.replace(u"\r\n"_qs, QString(QChar::LineSeparator));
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

TMessageText::TMessageText(const QString &text, int maxWidth, int maxHeight, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text); // the accessible name: the text exactly as given

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FLayout.setText(withLineSeparators(text));
    FLayout.setFont(font());
    FLayout.setTextOption(option);

    qreal y = 0;
    qreal width = 0;
    FLayout.beginLayout();
    for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine()) {
        line.setLineWidth(maxWidth);
        if (y + line.height() > maxHeight && y > 0)
            break;
        line.setPosition({0, y});
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    FLayout.endLayout();
    FSize = QSize(int(std::ceil(width)), int(std::ceil(y)));
}

void TMessageText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < FLayout.lineCount(); ++i) {
        const QTextLine line = FLayout.lineAt(i);
        if (line.position().y() + line.height() > FSize.height())
            break;
        line.draw(&painter, {0, 0});
    }
}

TMessageForm::TMessageForm(const QString &caption, const QString &text, Kind kind, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    setModal(true);
    setAccessibleDescription(text);

    const QRect screen = screenRect();
    auto *message = new TMessageText(text, screen.width() / 2, screen.height() * 3 / 4, this);
    message->setObjectName(u"Message"_qs);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    if (kind == mtError) {
        auto *icon = new QLabel(this);
        icon->setObjectName(u"Icon"_qs);
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(side, side));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    row->addWidget(message, 1, Qt::AlignVCenter);

    auto *ok = new QPushButton(u"OK"_qs, this);
    ok->setObjectName(u"OK"_qs);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TMessageForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);

    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
