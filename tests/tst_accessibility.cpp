// What the platform tells screen readers: the form's role, labels named by
// their own text, the message box's text as its label, and announcements; and
// the announcement that a Run makes.

#include "guitest.h"

#include "main.h"
#include "oracle.h"
#include "platform/accessibility.h"
#include "platform/system.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

bool hasRelation(QAccessibleInterface *iface, QAccessible::Relation relation,
                 QAccessibleInterface *other)
{
    for (const auto &[related, kind] : iface->relations(relation))
        if (related == other && kind == relation)
            return true;
    return false;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formIsAFrame();
    void labelIsNamedByItsOwnText();
    void messageTextLabelsItsBox();
    void announcementIsANotificationOutsideTheTree();
    void runAnnouncesTheSentenceAndTheRows();
    void failedRunAnnouncesNothing();
    void hintsAreHelpWhereScreenReadersReadIt();
    void buttonsAreToldAsQtTellsPushButtons();
    void cellsHaveIdsOfTheirOwn();

private:
    template <class T>
    T *control(const char *name) const
    {
        return FindControl<T>(form, name);
    }
    QList<SeenBox> run()
    {
        return AnswerBoxes([&] { control<TButton>("bnRun")->click(); });
    }
    void setDefaultDate()
    {
        control<TEdit>("edDay")->setText(u"10"_s);
        control<TEdit>("edMonth")->setText(u"12"_s);
        control<TEdit>("edYear")->setText(u"1978"_s);
    }

    TfmZorvel *form = nullptr;
    // What the window's notification says last; empty while it has said nothing.
    QString announced() const
    {
        const auto *announcement = form->findChild<TAnnouncement *>();
        return announcement ? announcement->Text() : QString();
    }
};

void TestAccessibility::init()
{
    Application->CreateForm(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
}

void TestAccessibility::cleanup()
{
    delete form;
    form = nullptr;
}

void TestAccessibility::formIsAFrame()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), u"Zorvel - Характеристика человека"_s);
}

void TestAccessibility::labelIsNamedByItsOwnText()
{
    QGroupBox group(u"Введите дату рождения:"_s);
    auto *label = new TLabel(&group);
    auto *edit = new QLineEdit(&group);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    // Empty, it is not named after its group box.
    QCOMPARE(iface->text(QAccessible::Name), QString());
    label->SetCaption(u"Ты пришёл на землю в 14-й раз"_s);
    QCOMPARE(iface->text(QAccessible::Name), u"Ты пришёл на землю в 14-й раз"_s);
    // A label still tells which field it labels.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(!hasRelation(iface, QAccessible::Labelled, field));
    label->setBuddy(edit);
    QVERIFY(hasRelation(iface, QAccessible::Labelled, field));

    // The form's arrival label before the first Run.
    QAccessibleInterface *prihod =
        QAccessible::queryAccessibleInterface(control<TLabel>("lbPrihod"));
    QCOMPARE(prihod->text(QAccessible::Name), QString());
    QCOMPARE(
        QAccessible::queryAccessibleInterface(control<TLabel>("Label1"))->text(QAccessible::Name),
        u"День:"_s);
}

void TestAccessibility::messageTextLabelsItsBox()
{
    const QString text = u"Диапазон дня выходит за 1>X>31 .Попробуй ещё."_s;
    AnswerBoxes([&] { ShowMessage(text); },
                [&](TMessageForm *box) {
                    QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(box);
                    auto *message = box->findChild<QLabel *>(u"Message"_s);
                    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(message);
                    QCOMPARE(label->role(), QAccessible::StaticText);
                    QCOMPARE(label->text(QAccessible::Name), text);
                    QVERIFY(hasRelation(label, QAccessible::Labelled, alert));
                    // The OK button is no label's field: its name stays its own.
                    auto *ok = box->findChild<QPushButton *>(u"OK"_s);
                    QVERIFY(!hasRelation(label, QAccessible::Labelled,
                                         QAccessible::queryAccessibleInterface(ok)));
                    box->accept();
                });
}

// Offscreen no screen reader listens, so the events themselves are seen only
// by the end-to-end test with Orca; here the notification they come from.
void TestAccessibility::announcementIsANotificationOutsideTheTree()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form);
    const int children = window->childCount();
    auto *day = control<TEdit>("edDay");

    Announce(day, u"Первое"_s);
    auto *announcement = form->findChild<TAnnouncement *>();
    QVERIFY(announcement && !announcement->isWidgetType());
    QAccessibleInterface *notification = QAccessible::queryAccessibleInterface(announcement);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->text(QAccessible::Name), u"Первое"_s);

    // One notification per window, whichever control speaks; named by the latest text.
    Announce(control<TButton>("bnRun"), u"Второе"_s);
    Announce(nullptr, u"Никому"_s);
    QCOMPARE(form->findChildren<TAnnouncement *>().size(), 1);
    QCOMPARE(notification->text(QAccessible::Name), u"Второе"_s);
    QCOMPARE(notification->text(QAccessible::Description), QString());
    QVERIFY(notification->isValid());
    QVERIFY(!notification->state().invisible);

    // Its parent is the window, but it is no child there and has no place on
    // the screen; the focus stays where it was.
    QCOMPARE(notification->parent(), window);
    QCOMPARE(notification->childCount(), 0);
    QCOMPARE(notification->rect(), QRect());
    QCOMPARE(window->childCount(), children);
    QCOMPARE(window->indexOfChild(notification), -1);
    for (int i = 0; i < window->childCount(); ++i)
        QVERIFY(window->child(i)->role() != QAccessible::Notification);
    QCOMPARE(QApplication::focusWidget(), day);
}

void TestAccessibility::runAnnouncesTheSentenceAndTheRows()
{
    // The first square comes with the keys that read its cells, once.
    QCOMPARE(run(), QList<SeenBox>());
    QCOMPARE(announced(), oracle::Announcement(14, oracle::InitialCounts, true));
    QCOMPARE(run(), QList<SeenBox>());
    QCOMPARE(announced(), oracle::Announcement(14, oracle::InitialCounts, false));

    control<TEdit>("edDay")->setText(u"011"_s);
    control<TEdit>("edMonth")->setText(u"11"_s);
    control<TEdit>("edYear")->setText(u"1914"_s);
    QCOMPARE(run(), QList<SeenBox>());
    QCOMPARE(announced(), oracle::Announcement(14, {10, 0, 0, 1, 0, 0, 0, 0, 3}, false));
}

void TestAccessibility::failedRunAnnouncesNothing()
{
    // A failing check and a failing calculation each speak their box only.
    control<TEdit>("edDay")->setText(u"32"_s);
    QCOMPARE(run().size(), 1);
    control<TEdit>("edDay")->setText(u"9"_s);
    control<TEdit>("edMonth")->setText(u"1"_s);
    control<TEdit>("edYear")->setText(u"2000"_s);
    const QList<SeenBox> boxes = run();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].StopIcon);
    QCOMPARE(announced(), QString());

    // After a successful Run, a failing one leaves the last result as it was;
    // the first square, after failures, still brings the keys.
    setDefaultDate();
    QCOMPARE(run(), QList<SeenBox>());
    const QString first = announced();
    QVERIFY2(first.endsWith(u". "_s + oracle::CellKeys), qPrintable(first));
    control<TEdit>("edDay")->setText(u"0"_s);
    QCOMPARE(run().size(), 1);
    QCOMPARE(announced(), first);
}

ZORVEL_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

void TestAccessibility::hintsAreHelpWhereScreenReadersReadIt()
{
    // Narrator reads a control's help text, Orca its description.
    for (const char *name :
         {"edDay", "edMonth", "edYear", "bnRun", "bnAbout", "bbClose", "Image1"}) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control<QWidget>(name));
        const QString hint = iface->text(QAccessible::Description);
        QVERIFY2(!hint.isEmpty(), name);
        QCOMPARE(iface->text(QAccessible::Help), SystemReadsHelpText ? hint : QString());
    }
}

void TestAccessibility::buttonsAreToldAsQtTellsPushButtons()
{
    // Against Qt's own interface for a push button with the same caption and hint.
    for (const char *name : {"bnRun", "bnAbout", "bbClose"}) {
        auto *button = control<TButton>(name);
        QPushButton plain(button->text());
        plain.setToolTip(button->toolTip());
        plain.setAccessibleDescription(button->accessibleDescription());
        plain.setShortcut(button->shortcut());
        QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(button);
        QAccessibleInterface *qts = QAccessible::queryAccessibleInterface(&plain);
        QCOMPARE(ours->role(), qts->role());
        for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description,
                                          QAccessible::Value, QAccessible::Accelerator})
            QCOMPARE(ours->text(t), qts->text(t));
        for (const bool down : {true, false}) {
            button->setDown(down);
            plain.setDown(down);
            QCOMPARE(ours->state().pressed, qts->state().pressed);
        }
        QCOMPARE(ours->state().defaultButton, qts->state().defaultButton);
        QCOMPARE(ours->state().focusable, qts->state().focusable);
        QAccessibleActionInterface *actions = ours->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), qts->actionInterface()->actionNames());
        const QString press = QAccessibleActionInterface::pressAction();
        QCOMPARE(actions->keyBindingsForAction(press),
                 qts->actionInterface()->keyBindingsForAction(press));
    }
    // The press action presses the button.
    auto *run = control<TButton>("bnRun");
    QSignalSpy clicked(run, &QAbstractButton::clicked);
    QAccessible::queryAccessibleInterface(run)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(clicked.count(), 1);
}

void TestAccessibility::cellsHaveIdsOfTheirOwn()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QSKIP("Qt tells automation tools no ids before 6.8");
#else
    QAccessibleInterface *image = QAccessible::queryAccessibleInterface(control<QWidget>("Image1"));
    QSet<QString> ids;
    for (int i = 0; i < image->childCount(); ++i) {
        const QString id = image->child(i)->text(QAccessible::Identifier);
        QCOMPARE(id, u"QApplication.fmZorvel.Image1."_s + QString::number(i + 1));
        ids.insert(id);
    }
    QCOMPARE(ids.size(), 9);
#endif
}
