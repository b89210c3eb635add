// A Wayland client with moving content: full screen, 30 repaints a second, each showing its
// number as a row of 16 black or white 48-pixel squares (most significant first) at the place
// given on the command line, and a white bar that moves across the bottom half. Recordings of
// it are read back by FramePattern.
//
//   ks_moving_counter X Y     (QT_QPA_PLATFORM=wayland)

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "FramePattern.h"

namespace {

class Counter : public QWidget {
public:
    Counter(int x, int y) : m_x(x), m_y(y) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            ++m_count;
            update();
        });
        m_tick.start(33);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x30, 0x50, 0xa0));
        FramePattern::paint(&painter, m_x, m_y, m_count);
        const int barX = (m_count * 16) % qMax(1, width() - 64);
        painter.fillRect(barX, height() / 2 + 100, 64, 200, Qt::white);
    }

private:
    QTimer m_tick;
    int m_x, m_y;
    int m_count = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    Counter counter(args.value(1).toInt(), args.value(2).toInt());
    counter.showFullScreen();
    return app.exec();
}
