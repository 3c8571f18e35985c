#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class QApplication;
class TForm;

// The application's title from an executable's path: the file name cut before
// its first full stop, every character after the first in lower case.
QString TitleFromFileName(const QString &path);

// Shows text in a modal box with the application's title and one "OK";
// returns when the user has closed it.
void ShowMessage(const QString &text);

// The general error box: the application's title, a stop icon, one "OK", and
// the message with a full stop added unless it ends in one or in a lesser code.
void ShowErrorBox(const QString &message);

// The text the general error box shows for an error's message.
QString ErrorBoxText(const QString &message);

// The application object: its title and icon, hints, the main window, the loop.
// It reports the errors that escape handlers in the general error box.
class TApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication();

    void Initialize() {}

    // Creates a form, stores it in ref and runs its OnCreate; the first form
    // becomes the main window, and its icon the application's.
    template <class Form>
    void CreateForm(Form *&ref)
    {
        auto *form = new Form;
        ref = form;
        adoptForm(form);
    }

    // Shows the main window and passes input to the handlers until it closes.
    int Run();

    const QString &Title() const { return FTitle; }

private:
    void adoptForm(TForm *form);

    // What Qt gets of the command line: the program's name alone.
    int FQtArgc = 1;
    char *FQtArgv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> FQtApp;
    QString FTitle;
    QPointer<TForm> FMainForm;
};

extern TApplication *Application;
