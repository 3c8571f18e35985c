#include "main.h"
#include "platform/application.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(fmZorvel);
    return Application->Run();
}
