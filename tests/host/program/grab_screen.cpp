// Saves the X screen named by $DISPLAY, or one window of it, as a PNG:
//   grab_screen <out.png> [window id] 
// Used to look at the program on a private X server.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [window id]\n", argv[0]);
        return 2;
    }
    const WId window = argc > 2 ? QByteArray(argv[2]).toULongLong() : 0;
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
