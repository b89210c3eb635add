// Entry point of the Kestrova host program.

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <malloc.h>

#include <cstdio>
#include <memory>

#include "CommandLine.h"
#include "CrashHandler.h"
#include "DesktopLimits.h"
#include "DisplayPreflight.h"
#include "ExitGuard.h"
#include "HostMessageBox.h"
#include "ICommon.h"
#include "ISkinManager.h"
#include "MainWindow.h"
#include "ModuleListing.h"
#include "PrivateSettings.h"
#include "RecordWatchdog.h"
#include "RemoteControl.h"
#include "RemoteControlClient.h"
#include "Recovery.h"
#include "ScriptedRecording.h"
#include "SecondInstanceNotice.h"
#include "SignalStop.h"
#include "SplashScreen.h"
#include "TZFatal.h"
#include "TZMain.h"
#include "TZManager.h"
#include "TZNotification.h"
#include "UiTranslator.h"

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

QString read_style_sheet() {
    QFile file(QStringLiteral(":/qss/default.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QCoreApplication::translate("main", file.readAll().constData());
}

// The control bar chooses the full screen 100 ms after its init; a start comes after that.
constexpr int kStartSettleMs = 400;

// request: a scripted recording to make, or null for the interactive program.
// capture: the grabber asked for on the command line ("x11", "portal"), empty for the session's.
// startRecording: the interactive program presses start once it is ready.
int run(int argc, char* argv[], const RecordRequest* request, const QString& capture,
        bool startRecording = false) {
    std::unique_ptr<RecordWatchdog> watchdog;
    std::unique_ptr<DisplayPreflight> preflight;
    if (request) {
        // Counted from here: loading the plug-ins is part of what must not hang.
        watchdog = std::make_unique<RecordWatchdog>(request->seconds + 30,
                                                    ScriptedRecording::kStartFailed);
        const QString missing = DisplayPreflight::missing();
        if (!missing.isEmpty()) {
            std::fprintf(stderr, "Kestrova: %s\n", missing.toUtf8().constData());
            return DisplayPreflight::kExitCode;
        }
        preflight = std::make_unique<DisplayPreflight>();
    }
    QApplication app(argc, argv);
    preflight.reset();
    CrashHandler::install();
    // Before the first widget: every text is translated when its widget is built.
    UiTranslator::install(app);
    if (request) {
        // Nobody answers boxes in a scripted run; their texts still reach stderr.
        HostMessageBox::set_presenter([](const QString& text) {
            std::fprintf(stderr, "Kestrova: %s\n", text.toUtf8().constData());
            std::fflush(stderr);
        });
    }
    // Qt 6 reads every 8-bit string (message names, keys, literals) as UTF-8 already.

    auto* splash = new SplashScreen(QPixmap(QStringLiteral(":/images/start_splash.png")));
    splash->show();
    // The relay must live in the GUI thread, so it is made before anything else can ask for it.
    TZNotification* relay = TZNotification::instance();
    const QMetaObject::Connection loadingTexts =
        QObject::connect(relay, &TZNotification::sg_init_string, splash, &SplashScreen::show_msg);
    QCoreApplication::processEvents();
    QApplication::setQuitOnLastWindowClosed(false);

    TZMain* host = TZMain::instance();
    // Read by the screen item when it makes its grabber (after the plug-ins' start-up timers).
    if (!capture.isEmpty())
        host->m_common->setGlobalVar("CommandLine/capture", capture);
    if (!host->m_common->check_single_exe(TZMain::kAppName)) {
        delete splash;
        if (request) {
            std::fprintf(stderr, "Kestrova: another Kestrova is running; a scripted recording "
                                 "needs the program to itself.\n");
            return ScriptedRecording::kStartFailed;
        }
        SecondInstanceNotice::show();
        return 0;
    }

    // What the script chooses stays out of the user's stored settings, also when it is killed.
    std::unique_ptr<PrivateSettings> privateSettings;
    if (request)
        privateSettings = std::make_unique<PrivateSettings>(host);

    auto* window = new MainWindow(nullptr, host);
    ISkinManager* skins = host->manager()->get_skin_manager();
    if (!skins)
        TZFatal::fail(QStringLiteral("skin"), QStringLiteral("TZSkin is missing; the main window "
                                                             "needs it for its frame"));
    ISkin* skin = skins->skin_widget(window);
    window->read_mini_state();
    QThread::msleep(300);
    skin->setSysTray(window->trayIcon());
    // The skin wraps the window, so the skin is what appears on the screen.
    skin->show();
    splash->finish(skin->widget_item());
    QObject::disconnect(loadingTexts);
    delete splash;

    // Last, so the rules style the plug-in widgets that now exist, by object name.
    const QString styleSheet = read_style_sheet();
    if (!styleSheet.isEmpty())
        app.setStyleSheet(styleSheet);

    DesktopLimits::report(host);
    // After the window: a request may come at once and needs the control bar.
    RemoteControl remote(host);
    std::unique_ptr<ScriptedRecording> script;
    if (request) {
        script = std::make_unique<ScriptedRecording>(host, *request, watchdog.get());
        script->begin();
    } else if (startRecording) {
        QTimer::singleShot(kStartSettleMs, &app, [host] {
            host->send_msg("KSControlBar", "START_PAUSE", nullptr);
        });
    }
    // Recordings a killed or crashed run left unfinished are repaired, and the user told.
    Recovery::at_start(host, window);
    // A signal stops the recording as the stop button does and leaves through the exit sequence.
    if (SignalStop* signals_ = SignalStop::install(&app)) {
        QObject::connect(signals_, &SignalStop::received, &app, [&script, host](int number) {
            if (script)
                script->stop_on_signal(number);
            else
                host->send_msg("TZMain", "EXIT", nullptr);
        });
    }
    ExitGuard::install(host, request != nullptr);
    const int status = app.exec();
    ExitGuard::disarm();
    // The exit sequence stopped the recording; its file is finished before the process ends.
    host->send_msg("KSEncode", "WAIT_FINISHED", nullptr);
    return script ? script->exit_code() : status;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Picture-sized blocks (screen frames, pictures, encoder buffers) are mapped on their own
    // and unmapped when freed. glibc would otherwise raise this threshold after the first such
    // free and serve later ones from its heap, which keeps their pages for the whole run
    // (measured: 17 MB more resident during a 1080p recording).
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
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
        case CommandLine::Action::Record:
            return run(argc, argv, &options.record_request(), options.capture());
        case CommandLine::Action::Remote:
            return RemoteControlClient::run(options.remote_command());
        case CommandLine::Action::Recover: {
            QCoreApplication app(argc, argv);
            return Recovery::run_command_line();
        }
        case CommandLine::Action::Run:
            break;
    }
    return run(argc, argv, nullptr, options.capture(), options.start_recording());
}
