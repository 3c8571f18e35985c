// The floor for the start-up benchmark: a bare Qt window with the same kinds and
// number of controls as the program's (three fields, three buttons, one with an
// icon, four labels, a group box, a 208 x 169 picture) in the same places, and
// nothing else: Qt's default style and font, no resources, no form description.
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

class Picture : public QWidget
{
public:
    explicit Picture(QWidget *parent) : QWidget(parent), FImage(208, 169, QImage::Format_RGB32)
    {
        FImage.fill(Qt::white);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, FImage); }

private:
    QImage FImage;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(441, 180);

    auto *picture = new Picture(&window);
    picture->setGeometry(224, 8, 208, 169);

    auto *group = new QGroupBox(QStringLiteral("Введите дату рождения:"), &window);
    group->setGeometry(8, 8, 209, 169);

    const struct
    {
        const char *Caption;
        int Y;
    } labels[] = {{"День:", 32}, {"Месяц:", 72}, {"Год:", 112}, {"", 144}};
    for (const auto &label : labels)
        (new QLabel(QString::fromUtf8(label.Caption), group))->move(8, label.Y);

    const struct
    {
        const char *Text;
        int Y, Width;
    } fields[] = {{"10", 32, 25}, {"12", 72, 25}, {"1978", 112, 41}};
    for (const auto &field : fields)
        (new QLineEdit(QString::fromUtf8(field.Text), group))
            ->setGeometry(56, field.Y, field.Width, 21);

    const struct
    {
        const char *Caption;
        int Y;
    } buttons[] = {{"&Пуск", 32}, {"&Закрыть", 72}, {"&О программе", 112}};
    for (const auto &button : buttons)
        (new QPushButton(QString::fromUtf8(button.Caption), group))
            ->setGeometry(112, button.Y, 83, 25);
    QPixmap glyph(18, 18);
    glyph.fill(Qt::darkGreen);
    group->findChildren<QPushButton *>().at(1)->setIcon(QIcon(glyph));

    window.show();
    return app.exec();
}
