#include "application.h"

#include "accessibility.h"
#include "accessibleimage.h"
#include "controls.h"
#include "guard.h"
#include "msgbox.h"
#include "sysutils.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleFactory>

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

// Qt's application object, with the last net under the handlers' own guards:
// only an error thrown outside every handler gets here, already unwound
// through Qt's frames.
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

const char *const NoDisplayHint =
    "%s: no display to show the window on. Start it inside a desktop session, or "
    "without a screen under a virtual one: xvfb-run -a %s (Debian package xvfb)\n";

QByteArray programName(const char *argv0)
{
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName().toLocal8Bit();
}

QByteArray ProgramName;
// The program as it was started, for a command line the user can copy.
QByteArray ProgramCommand;

// What Qt says while it connects to the display, held back until it is known
// whether it connected.
QStringList StartupNotes;
bool DisplayUnreachable = false;

// Qt ends the process with a long platform-plugin message when it cannot reach
// a display; say it in one line instead. Any other start-up failure is shown as
// Qt reports it.
void startupMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.contains(u"could not connect to display"_qs))
        DisplayUnreachable = true;
    if (type != QtFatalMsg) {
        StartupNotes.append(message);
        return;
    }
    if (DisplayUnreachable) {
        std::fprintf(stderr, NoDisplayHint, ProgramName.constData(), ProgramCommand.constData());
    } else {
        for (const QString &note : std::as_const(StartupNotes))
            std::fprintf(stderr, "%s\n", qPrintable(note));
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    std::_Exit(1);
}

bool displayMissing()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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
        message = u"Unknown error"_qs;
    }
    showing = true;
    const auto done = qScopeGuard([] { showing = false; });
    ShowErrorBox(message);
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

TApplication::TApplication(int &argc, char **argv)
{
    ProgramCommand = argc > 0 ? argv[0] : "Zorvel";
    ProgramName = programName(ProgramCommand.constData());
    if (displayMissing()) {
        std::fprintf(stderr, NoDisplayHint, ProgramName.constData(), ProgramCommand.constData());
        std::exit(1);
    }
    // The window is laid out in pixels at 96 dpi and follows the desktop's scale
    // exactly, 144 dpi giving 1.5 rather than a rounded 2, so that window,
    // boxes and tooltips all come out at the size the desktop asks for.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    FQtApp = std::make_unique<TQtApplication>(argc, argv);
    qInstallMessageHandler(previous);
    // Connected after all: what Qt said on the way goes out as usual.
    for (const QString &note : std::as_const(StartupNotes))
        qInfo("%s", qPrintable(note));
    StartupNotes.clear();

    QAccessible::installFactory(ImageAccessibleFactory);
    QApplication::setStyle(new TStyle);
    FTitle = TitleFromFileName(QCoreApplication::applicationFilePath());
    InstallAccessibility();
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
    }
    for (QWidget *control : form->findChildren<QWidget *>())
        control->setToolTipDuration(HintHidePause);
    form->DoCreate();
}

int TApplication::Run()
{
    if (!FMainForm)
        return 0;
    FMainForm->show();
    return QApplication::exec();
}
