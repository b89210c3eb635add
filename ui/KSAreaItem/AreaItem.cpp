#include "AreaItem.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstring>

#include "ICommon.h"
#include "IConfig.h"
#include "RecordSize.h"
#include "Selector.h"

namespace {

const char kSelectRectKey[] = "AreaItem/SelectRect";

}  // namespace

AreaItem::AreaItem() = default;

AreaItem::~AreaItem() {
    delete m_selector;
}

int AreaItem::recv_msg(const char* msg, void*) {
    if (msg && !strcmp(msg, "SHOT_SCREEN")) {
        send_msg("TZMain", "HIDE_MAINWINDOW", nullptr);
        // Give the window manager time to take the main window off the desktop before the
        // snapshot.
        QTimer::singleShot(150, this, &AreaItem::slot_delay_shot);
    }
    return true;
}

void AreaItem::slot_delay_shot() {
    if (m_selector) {
        disconnect(m_selector, nullptr, this, nullptr);
        delete m_selector;
        m_selector = nullptr;
    }
    m_selector = new Selector();
    connect(m_selector, &Selector::sg_ok, this, &AreaItem::finishshot);
    connect(m_selector, &Selector::sg_cancel, this, &AreaItem::quitshot);

    QRect start(0, 0, 0, 0);
    if (m_config) {
        const QVariant saved = m_config->read(kSelectRectKey);
        if (!saved.isNull())
            start = saved.toRect();
    }
    // Where windows cannot read the screen (Wayland), the screen item's cast stream has it.
    QImage desktop;
    if (QGuiApplication::platformName() == QLatin1String("wayland") &&
        send_msg("KSScreenItem", "DESKTOP_PICTURE", &desktop) && !desktop.isNull())
        m_selector->init(start, QPixmap::fromImage(desktop));
    else
        m_selector->init(start);
    m_selector->showOnDesktop();
}

QRect AreaItem::screenRect() const {
    if (m_common)
        return m_common->screenRect();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void AreaItem::finishshot(QRect rect) {
    const QSize size = recordSize(rect.size(), screenRect().size());
    const int w = size.width(), h = size.height();
    qDebug() << "@1:  w:" << w << "  h:" << h;
    if (!recordSizeAllowed(size)) {
        qDebug() << rect << "w:" << w << "  h:" << h;
        showTooSmall(w, h);
        quitshot();
        return;
    }
    // May reach past the selection or the screen through the rounding; the grabber fills what
    // lies outside the screen with black.
    const QRect movie(rect.left(), rect.top(), w, h);
    if (m_common)
        m_common->setGlobalVar("MovieRect", movie);
    if (m_config)
        m_config->write(kSelectRectKey, movie);
    send_msg("KSScreenItem", "START", nullptr);
    send_msg("KSControlBar", "SELECT_OK", nullptr);
    send_msg("TZMain", "SHOW_MAINWINDOW", nullptr);
}

void AreaItem::showTooSmall(int w, int h) {
    // Modal, but not through a nested event loop: a loop run from inside the selector's signal
    // could see the selector deleted by a new "SHOT_SCREEN" before it returns.
    if (m_notice)
        m_notice->close();
    auto* box = new QMessageBox(QMessageBox::Information, tr("提示"),
                                tr("录制区域宽或高不能小于 %1 个像素\n当前选区为: "
                                   "[%2x%3]\n请重新选择录制区域!")
                                    .arg(kMinRecordSide)
                                    .arg(w)
                                    .arg(h),
                                QMessageBox::NoButton);
    box->addButton(tr("确定"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    m_notice = box;
}

void AreaItem::quitshot() {
    send_msg("TZMain", "SHOW_MAINWINDOW", nullptr);
    send_msg("KSControlBar", "SELECT_CANCEL", nullptr);
}
