#include "application.h"

#include "accessibility.h"
#include "controls.h"
#include "guard.h"
#include "keyhold.h"
#include "msgbox.h"
#include "system.h"
#include "sysutils.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProxyStyle>
#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

TApplication *Application = nullptr;

namespace {

constexpr int HintPause = 500;      // ms the mouse rests before a hint shows
constexpr int HintHidePause = 2500; // ms a hint stays

// Qt takes a tooltip's delay only from the style (SH_ToolTip_WakeUpDelay; its
// styles say 700 ms): the hints show after the program's own pause. The style
// itself is the one Qt picks for the desktop: the system's own themed look on
// Windows (windowsvista, windows11 on Windows 11), Fusion or the style the
// desktop's platform theme names on Linux.
class TStyle : public QProxyStyle
{
public:
    // No base style given: the proxy takes the one Qt would have chosen.
    TStyle() = default;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintPause;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Qt does not carry exceptions through its event delivery (an exception that
// leaves an event handler or a slot Qt called is undefined behaviour): the
// last net under the handlers' own guards. Only an error thrown outside every
// handler gets here, already unwound through Qt's frames.
class TQtApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            ReportOnStderr(error);
            if (!QApplication::activeModalWidget())
                HandleException(error);
            return false;
        }
    }
};

void showBox(const QString &text, TMessageForm::Kind kind)
{
    const QString caption = Application ? Application->Title() : QString();
    const QPointer<QWidget> owner = QApplication::activeWindow();
    {
        TMessageForm box(caption, text, kind, owner);
        // A box that a key opens shows as the key is released (keyhold.cpp).
        WaitForHeldKey();
        box.exec();
    }
    // A box may have laid out a long text (a field's, quoted).
    GiveBackFreedMemory();
    // Qt leaves the window the box interrupted to the window system to
    // activate again; with no window manager (the offscreen platform, a bare X
    // server) none would be active and typing would go nowhere.
    if (owner)
        owner->activateWindow();
}

// The general error box for an error that escaped a handler. One box at a
// time: an error while it is showing goes to stderr instead.
void reportInErrorBox(const std::exception_ptr &error)
{
    static bool showing = false;
    if (showing) {
        ReportOnStderr(error);
        return;
    }
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = u"Unknown error"_s;
    }
    showing = true;
    const auto done = qScopeGuard([] { showing = false; });
    ShowErrorBox(message);
}

} // namespace

QString TitleFromFileName(const QString &path)
{
    const QString name = QFileInfo(path).baseName();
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
    const QString caption = Application ? Application->Title() : QString();
    if (!ShowSystemErrorBox(caption, ErrorBoxText(message), QApplication::activeWindow()))
        showBox(ErrorBoxText(message), TMessageForm::mtError);
}

TApplication::TApplication(int &argc, char **argv)
{
    TSystemStart start(argc > 0 ? argv[0] : nullptr);
    // No scale rounding is set: Qt 6's default, PassThrough, follows the
    // desktop's scale exactly (144 dpi gives 1.5, not 2).

    // QApplication takes its own options out of the command line (-style,
    // -platform, -display, -reverse, -qwindowgeometry...): none of them is to
    // change the window, its style or its display, so Qt sees the name alone.
    static char fallbackName[] = "Zorvel";
    FQtArgv[0] = argc > 0 && argv[0] ? argv[0] : fallbackName;
    FQtApp = std::make_unique<TQtApplication>(FQtArgc, FQtArgv);
    start.Connected();

    QApplication::setStyle(new TStyle);
    FTitle = TitleFromFileName(QCoreApplication::applicationFilePath());
    InstallAccessibility();
    WatchHeldKeys();
    SetErrorReporter(reportInErrorBox);
    Application = this;
}

TApplication::~TApplication()
{
    SetErrorReporter(nullptr);
    delete FMainForm.data();
    Application = nullptr;
}

void TApplication::adoptForm(TForm *form)
{
    if (!FMainForm) {
        FMainForm = form;
        QApplication::setWindowIcon(form->windowIcon());
        // The main form's language, as its description gives it, is the
        // application's whatever the desktop's: every box it shows is in it,
        // and screen readers are told so (Qt's AT-SPI bridge answers for the
        // application with the default locale, the desktop's unless set).
        QLocale::setDefault(form->locale());
    }
    // Qt keeps a hint up for a time it reckons from the text's length, unless
    // the widget says otherwise; no setting holds for every widget.
    for (QWidget *control : form->findChildren<QWidget *>())
        control->setToolTipDuration(HintHidePause);
    // The window manager works out the frame while the form draws itself.
    if (form->Position() == TForm::poScreenCenter)
        PrepareCentring(form);
    form->DoCreate();
}

int TApplication::Run()
{
    if (!FMainForm)
        return 0;
    FMainForm->show();
    return QApplication::exec();
}
