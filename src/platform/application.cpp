#include "application.h"

#include "controls.h"
#include "msgbox.h"
#include "startup.h"
#include "sysutils.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QIcon>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>

TApplication *Application = nullptr;

namespace {

constexpr int HintPause = 500;      // ms the mouse rests before a hint shows
constexpr int HintHidePause = 2500; // ms a hint stays

class TStyle : public QProxyStyle
{
public:
    TStyle() : QProxyStyle(QStyleFactory::create(u"Windows"_qs)) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintPause;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Qt's application object; every event it delivers runs inside the guard, the
// last net under the handlers that guard themselves.
class TQtApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip && receiver->isWidgetType())
            return showHint(static_cast<QWidget *>(receiver), static_cast<QHelpEvent *>(event));
        bool handled = false;
        Guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }

private:
    static bool showHint(QWidget *control, QHelpEvent *event)
    {
        if (control->toolTip().isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        QToolTip::showText(event->globalPos(), control->toolTip(), control, {}, HintHidePause);
        return true;
    }
};

void showBox(const QString &text, TMessageForm::Kind kind)
{
    const QString caption = Application ? Application->Title() : QString();
    const QPointer<QWidget> owner = QApplication::activeWindow();
    TMessageForm box(caption, text, kind, owner);
    box.exec();
    // Input goes back to the window the box interrupted.
    if (owner)
        owner->activateWindow();
}

} // namespace

QString TitleFromFileName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString ErrorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ShowMessage(const QString &text)
{
    showBox(text, TMessageForm::mtNone);
}

void ShowErrorBox(const QString &message)
{
    showBox(ErrorBoxText(message), TMessageForm::mtError);
}

void HandleException(const std::exception_ptr &error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            ShowErrorBox(e.Message());
        } catch (const std::exception &e) {
            ShowErrorBox(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowErrorBox(u"Unknown error"_qs);
        }
    } catch (...) {
        std::fputs("An error occurred while reporting an error\n", stderr);
    }
}

TApplication::TApplication(int &argc, char **argv)
{
    TDisplayStart start(argc > 0 ? argv[0] : nullptr);
    // The window is laid out in pixels and is never scaled.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    // Nothing on the command line is Qt's to take: no option of its own changes
    // the window, its style or its display.
    static char fallbackName[] = "Zorvel";
    FQtArgv[0] = argc > 0 && argv[0] ? argv[0] : fallbackName;
    FQtApp = std::make_unique<TQtApplication>(FQtArgc, FQtArgv);
    start.Connected();

    QApplication::setStyle(new TStyle);
    QApplication::setWindowIcon(QIcon(u":/res/zorvel.png"_qs));
    FTitle = TitleFromFileName(QCoreApplication::applicationFilePath());
    Application = this;
}

TApplication::~TApplication()
{
    delete FMainForm.data();
    Application = nullptr;
}

void TApplication::adoptForm(TForm *form)
{
    if (!FMainForm)
        FMainForm = form;
    form->DoCreate();
}

int TApplication::Run()
{
    if (!FMainForm)
        return 0;
    FMainForm->show();
    return QApplication::exec();
}
