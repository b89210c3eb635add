// Entry point of the Kestrova host program.

#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "CommandLine.h"
#include "ICommon.h"
#include "ModuleListing.h"
#include "SecondInstanceNotice.h"
#include "TZMain.h"
#include "TZNotification.h"

namespace {

QStringList arguments_of(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int list_modules(int argc, char* argv[]) {
    // Widget plug-ins build their objects when loaded, so even a listing needs a widget app.
    QApplication app(argc, argv);
    TZNotification::instance();
    return ModuleListing::run(TZMain::instance());
}

int run(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt 6 reads every 8-bit string (message names, keys, literals) as UTF-8 already.

    // The relay must live in the GUI thread, so it is made before anything else can ask for it.
    TZNotification::instance();
    QApplication::setQuitOnLastWindowClosed(false);

    TZMain* host = TZMain::instance();
    if (!host->m_common->check_single_exe(TZMain::kAppName)) {
        SecondInstanceNotice::show();
        return 0;
    }

    host->start_plugins();
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QString::fromLatin1(TZMain::kAppName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(TZMain::kAppVersion));

    const CommandLine options(arguments_of(argc, argv));
    switch (options.action()) {
        case CommandLine::Action::Help: {
            // The usage line names the program from the application object's arguments.
            QCoreApplication app(argc, argv);
            std::fputs(options.help_text().toUtf8().constData(), stdout);
            return 0;
        }
        case CommandLine::Action::Version:
            std::printf("%s %s\n", TZMain::kAppName, TZMain::kAppVersion);
            return 0;
        case CommandLine::Action::Error: {
            QCoreApplication app(argc, argv);
            std::fprintf(stderr, "Kestrova: %s\n\n%s", options.error_text().toUtf8().constData(),
                         options.help_text().toUtf8().constData());
            return 2;
        }
        case CommandLine::Action::ListModules:
            return list_modules(argc, argv);
        case CommandLine::Action::Run:
            break;
    }
    return run(argc, argv);
}
