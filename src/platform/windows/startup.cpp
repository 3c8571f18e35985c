// The start on Windows, with Qt 6.8 (the Qt it is built with). Qt's DirectWrite
// font engine, its default since 6.8, draws some glyphs cut in half under Wine
// 10 (below); a program of the windowed subsystem has no console, so what
// --help and --version print would go nowhere; and Qt's error box is not the
// system's. So the start chooses GDI's engine, writes to the console the
// program was started from, and shows the system's box. The font engine can
// go once DirectWrite under Wine (or Qt's engine) draws those glyphs whole;
// the rest is Windows' own.

#include "application.h"
#include "system.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <windows.h>

#include <shellapi.h>

TSystemStart::TSystemStart(const char *)
{
    // Qt 6.8's DirectWrite font engine, under Wine 10, draws glyphs cut in
    // half in antialiased text once the same glyphs at the same size were
    // drawn without antialiasing (the square's digits are): the fields showed
    // the tops of their digits. GDI's engine, Qt's default until 6.8, draws
    // both right. A platform chosen by the user is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=gdi");
}

void TSystemStart::Connected() {}

namespace {

// The standard handle, where the program was given one (redirected to a file
// or a pipe, or started by a console program that hands its own on), or the
// console the program was started from.
HANDLE consoleHandle(TConsoleStream stream)
{
    const DWORD which = stream == TConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE handle = ::GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE)
        return handle;
    static HANDLE attached = [] {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    }();
    return attached;
}

// The title the application will have: no application object exists yet.
QString programTitle()
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return TitleFromFileName(QString::fromWCharArray(path, int(length)));
}

} // namespace

bool WriteToConsole(TConsoleStream stream, const QByteArray &text)
{
    const QString shown = QString::fromUtf8(text);
    HANDLE handle = consoleHandle(stream);
    if (handle == INVALID_HANDLE_VALUE) {
        // Started from a shortcut or Explorer: what the user asked for comes
        // up in a box. A complaint about the command line is not worth a box
        // that would stand before the window.
        if (stream == TConsoleStream::Error)
            return true;
        const QString title = programTitle();
        ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(shown.utf16()),
                      reinterpret_cast<const wchar_t *>(title.utf16()), MB_OK | MB_ICONINFORMATION);
        return true;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console takes the text as UTF-16 whatever its code page.
        const QString lines = QString(shown).replace(u'\n', QStringLiteral("\r\n"));
        DWORD written = 0;
        return ::WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(lines.utf16()),
                               DWORD(lines.size()), &written, nullptr) &&
               written == DWORD(lines.size());
    }
    // A file or a pipe gets the bytes as they are, in UTF-8.
    DWORD written = 0;
    return ::WriteFile(handle, text.constData(), DWORD(text.size()), &written, nullptr) &&
           written == DWORD(text.size());
}

QByteArray ProgramAsStarted(int, char **)
{
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const QByteArray program = arguments && count > 0
                                   ? QString::fromWCharArray(arguments[0]).toUtf8()
                                   : QByteArrayLiteral("Zorvel");
    ::LocalFree(arguments);
    return program;
}

bool ShowSystemErrorBox(const QString &caption, const QString &text, QWidget *owner)
{
    // On Qt's other platforms (offscreen, for the tests) there is no Windows
    // window to own the box, and Qt's box stands for it as on Linux.
    if (QGuiApplication::platformName() != u"windows")
        return false;
    const HWND window = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    ::MessageBoxW(window, reinterpret_cast<const wchar_t *>(text.utf16()),
                  reinterpret_cast<const wchar_t *>(caption.utf16()), MB_OK | MB_ICONERROR);
    return true;
}
