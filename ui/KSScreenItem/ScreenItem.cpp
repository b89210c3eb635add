#include "ScreenItem.h"

#include <QAction>
#include <QPainter>
#include <QTimer>
#include <QVariant>

#include "CaptureChoice.h"
#include "CaptureScreen.h"
#include "PortalGrab.h"
#include "ICommon.h"
#include "IConfig.h"
#include "ILog.h"
#include "ISkinManager.h"
#include "MemBlock/GXMemPool.h"

namespace {
constexpr int kVideoKind = 2;
// The grabber the user chose in the settings ("x11", "portal"; anything else: by the session),
// and the desktop's permission to cast without asking again.
constexpr const char* kCaptureSetting = "ScreenItem/capture";
constexpr const char* kRestoreTokenSetting = "ScreenItem/restoreToken";
// Published by the program for --capture; published by this item while a capture cannot grab.
constexpr const char* kCaptureOverride = "CommandLine/capture";
constexpr const char* kCaptureError = "CaptureError";
constexpr const char* kCaptureOpening = "CaptureOpening";
// "STOP_PREVIEW" goes to the control bar after the first capture of the process only.
bool s_firstShowInProcess = true;
}  // namespace

IItem* ScreenItem::m_inst = nullptr;

ScreenItem::ScreenItem()
    : m_hideAction(new QAction(tr("隐藏"), this)), m_removeAction(new QAction(tr("移除"), this)) {
    if (!m_inst)
        m_inst = this;
    // The actions are wired for a menu, but nothing shows one: right-clicking the screen picture
    // does nothing (contextMenuEvent), so no menu widget is made.
    m_hideAction->setCheckable(true);
    connect(m_hideAction, &QAction::toggled, this, &ScreenItem::slot_hide);
    connect(m_removeAction, &QAction::triggered, this, &ScreenItem::slot_remove);
    // A window nobody sees holds no full frame for its preview (8 MB at 1080p).
    m_mainWindow.setOnLeave([this] { m_previewImage.release(); });
}

ScreenItem::~ScreenItem() {
    // The grabber's hook uses the gate and the preview: release it, then join it.
    force_stop();
    m_capture.reset();
    if (m_inst == this)
        m_inst = nullptr;
}

void ScreenItem::init() {
    m_preview.store(m_config && m_config->read("ControlBar/isPre").toBool());
}

QImage* ScreenItem::image() {
    // A copy taken under the preview's lock: the grabber may write the preview meanwhile.
    m_imageForCaller = m_previewImage.snapshot();
    return &m_imageForCaller;
}

void ScreenItem::grab_image() {
    m_gate.open();
}

QGraphicsItem* ScreenItem::item() {
    return this;
}

IItem* ScreenItem::iitem() {
    return this;
}

QRectF ScreenItem::rectFromScene() {
    return sceneBoundingRect();
}

bool ScreenItem::isBackItem() {
    return true;
}

void ScreenItem::setSelectAble(bool on) {
    setFlag(QGraphicsItem::ItemIsMovable, on);
    setFlag(QGraphicsItem::ItemIsSelectable, on);
    setAcceptHoverEvents(on);
}

void ScreenItem::setRect(const QRect& rect) {
    m_captureRect = rect;
    const int width = rect.right() - rect.left() + 1;
    const int height = rect.bottom() - rect.top() + 1;
    setItemRect(QRectF(0, 0, width, height));
    m_previewImage.reset(QSize(width, height));
}

void ScreenItem::start() {
    if (m_capture)
        m_capture->start(nullptr);
}

void ScreenItem::stop() {
    force_stop();
    // Join the grabber, so that when "STOP" returns no frame is still on its way to the mixer.
    if (m_capture)
        m_capture->stop();
}

void ScreenItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*) {}

void ScreenItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                       QWidget* widget) {
    // The picture is opaque and the view paints an opaque background under it, where source-over
    // gives the same pixels as source-atop; only source-over has Qt's fast path for scaling an
    // image (half the time of a preview repaint).
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_previewImage.paint(painter, boundingRect());
    if (isSelected())
        GripItemBase::paint(painter, option, widget);
}

int ScreenItem::recv_msg(const char* msg, void* payload) {
    if (!msg)
        return 0;
    if (qstrcmp(msg, "SKIN_MANAGER") == 0) {
        m_skinManager = static_cast<ISkinManager*>(payload);
    } else if (qstrcmp(msg, "START") == 0) {
        startSequence();
    } else if (qstrcmp(msg, "STOP") == 0) {
        stop();
    } else if (qstrcmp(msg, "DELETE_ITEM") == 0) {
        slot_remove();
    } else if (qstrcmp(msg, "SWITCH_PREVIEW") == 0) {
        if (payload)
            m_preview.store(*static_cast<bool*>(payload));
    } else if (qstrcmp(msg, "DESKTOP_PICTURE") == 0) {
        // The area selection's background where windows cannot read the screen: the newest
        // picture of the cast monitor, whatever part of it is recorded.
        const auto* portal =
            m_capture ? dynamic_cast<const PortalGrab*>(m_capture->grabber()) : nullptr;
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0;
        if (!payload || !portal || !portal->copyMonitor(&pixels, &width, &height))
            return false;
        *static_cast<QImage*>(payload) =
            QImage(pixels.data(), width, height, width * 4, QImage::Format_RGB32).copy();
    } else if (qstrcmp(msg, "GRAB_MOUSE") == 0) {
        bool on = true;
        if (!grabMouseSetting(&on, true))
            return false;
        if (m_capture)
            m_capture->setGrabMouse(on);
    } else {
        return 0;
    }
    return true;
}

void ScreenItem::startSequence() {
    send_msg("KSControlBar", "START_PREVIEW", nullptr);
    send_msg("TZMain", "HIDE_MAINWINDOW", nullptr);
    init_capture(nullptr);
    start();
    send_msg("TZGraphicsView", "REMOVE_ALLITEMS", nullptr);
    send_msg("KSMixVideo", "ADD_ITEM", iitem());
    QRectF sceneRect = boundingRect();
    send_msg("TZGraphicsView", "SET_SCENE_RECT", &sceneRect);
    setSelectAble(false);
    // The main window comes back after the first frame. A capture that cannot grab has no first
    // frame, and without a tray the hidden window would be out of the user's reach for good.
    ScreenGrabber* grabber = m_capture ? m_capture->grabber() : nullptr;
    if (!grabber || !grabber->isReady())
        send_msg("TZMain", "SHOW_MAINWINDOW", nullptr);
}

void ScreenItem::init_capture(void*) {
    if (m_capture) {
        slot_remove();
        m_capture.reset();
    }
    // A stop request the old grabber left unconsumed must not end the new one at its first frame.
    m_stopRequest.store(false);

    m_capture = std::make_unique<CaptureScreen>();
    m_capture->setNodeSource([this](int len) { return create_node(len); },
                             [this](GXMemNode* node) { giveBackNode(node); });
    m_capture->m_dataCallback = &ScreenItem::Hook_ScreenData;
    // The screen is read only when the mixer asks for a frame (grab_image opens the gate): one
    // grab per frame recorded. Each capture's first picture comes at once, unasked: it brings
    // the main window back, fills the preview and tells a scripted start the desktop answered.
    m_gate.open();
    m_capture->m_beforeGrab = [this] {
        m_gate.pass();
        return !m_stopRequest.exchange(false);
    };
    m_capture->m_callbackContext = this;
    chooseGrabber();

    const QVariant movieRect = m_common ? m_common->globalVar("MovieRect") : QVariant();
    if (movieRect.isNull()) {
        KS_LOG(m_log, "ERROR", "MovieRect is not set ...");
        return;
    }
    const QRect rect = movieRect.toRect();
    const int width = rect.right() - rect.left() + 1;
    const int height = rect.bottom() - rect.top() + 1;
    // The cursor setting as published; the encode plug-in's "GRAB_MOUSE" may follow, and a new
    // capture made after it must not fall back to drawing the cursor.
    bool grabMouse = true;
    grabMouseSetting(&grabMouse, false);
    m_capture->capture_init(rect.left(), rect.top(), width, height, kCaptureRate, grabMouse);
    setRect(rect);
    int size[2] = {width, height};
    send_msg("KSMixVideo", "INIT_MIX", size);

    m_firstFramePending.store(true);
    ISkin* skin = m_skinManager ? m_skinManager->get_skin(QStringLiteral("MainWindow")) : nullptr;
    m_mainWindow.watch(skin ? skin->widget_item() : nullptr);
}

void ScreenItem::chooseGrabber() {
    const QString commandLine =
        m_common ? m_common->globalVar(kCaptureOverride).toString() : QString();
    const QString setting = m_config ? m_config->read(kCaptureSetting).toString() : QString();
    const CaptureChoice choice = CaptureChoice::choose(commandLine, setting);
    if (choice.logLine() != m_loggedChoice) {
        m_loggedChoice = choice.logLine();
        if (m_log)
            m_log->log(m_loggedChoice.toUtf8().constData());
    }
    if (m_common) {
        m_common->setGlobalVar(kCaptureError, QString());
        // A scripted recording waits while the desktop is asked (cleared by the first frame).
        m_common->setGlobalVar(kCaptureOpening, choice.kind == CaptureChoice::Kind::Portal);
    }
    // On the grabber thread, which ends before the capture and its grabber go.
    CaptureScreen* capture = m_capture.get();
    capture->m_onGrabberEnd = [this, capture](const std::string& why) {
        const auto* portal = dynamic_cast<const PortalGrab*>(capture->grabber());
        const bool refused = portal && portal->failure() == PortalGrab::Failure::Refused;
        const bool ended = capture->grabber()->ended();
        // An X11 grabber that never worked is handled where the capture starts (startSequence);
        // one that fails later, or any portal failure, must end what it was feeding.
        if (!portal && m_firstFramePending.load())
            return;
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(why), refused,
                   ended] { on_capture_failed(text, refused, ended); },
            Qt::QueuedConnection);
    };
    if (choice.kind == CaptureChoice::Kind::X11) {
        m_capture->setGrabberFactory({});
        return;
    }
    PortalGrab::Options options;
    options.restoreToken = m_config ? m_config->read(kRestoreTokenSetting).toString() : QString();
    // Kept as soon as the desktop gives it, so that the next session starts without asking.
    options.onRestoreToken = [this](const QString& token) {
        QMetaObject::invokeMethod(
            this,
            [this, token] {
                if (m_config)
                    m_config->write(kRestoreTokenSetting, token);
            },
            Qt::QueuedConnection);
    };
    m_capture->setGrabberFactory(
        [options](int x, int y, int width, int height, bool grabMouse) {
            return std::make_unique<PortalGrab>(x, y, width, height, grabMouse, options);
        });
}

void ScreenItem::on_capture_failed(const QString& why, bool refused, bool ended) {
    QString text;
    if (refused)
        text = tr("屏幕共享被拒绝或取消，无法录制屏幕");
    else if (ended)
        text = tr("桌面已停止共享屏幕，录制已停止");
    else
        text = tr("无法捕获屏幕：%1").arg(why);
    KS_LOG(m_log, "ERROR", "screen capture %s: %s", ended ? "ended" : "failed",
           why.toUtf8().constData());
    if (m_common) {
        m_common->setGlobalVar(kCaptureError, text);
        m_common->setGlobalVar(kCaptureOpening, false);
    }
    // What the stop button does: a running recording ends and its file is completed; the main
    // window comes back.
    send_msg("KSControlBar", "STOP", nullptr);
    QByteArray utf8 = text.toUtf8();
    send_msg("KSStateBar", "UPDATE_STATE", utf8.data());
    // A picture that stopped coming is worth a box; a refusal is the user's own answer.
    if (ended)
        send_msg("TZMain", "ENCODE_ERROR", &text);
}

bool ScreenItem::grabMouseSetting(bool* on, bool required) {
    const QVariant isMouse =
        m_common ? m_common->globalVar("SettingWidget/isMouse") : QVariant();
    if (isMouse.isNull()) {
        if (required)
            KS_LOG(m_log, "ERROR", "SettingWidget/isMouse is not set ...");
        return false;
    }
    *on = isMouse.toBool();
    return true;
}

void ScreenItem::force_stop() {
    if (m_capture && m_capture->running()) {
        m_stopRequest.store(true);
        m_gate.open();
    }
}

bool ScreenItem::Hook_ScreenData(void* data, int len, void* context) {
    auto* self = static_cast<ScreenItem*>(context);
    auto* node = static_cast<GXMemNode*>(data);
    if (!self || !node)
        return false;

    const bool first = self->m_firstFramePending.load();
    // The preview is copied only while somebody can see it: the first frame (which brings the
    // window back) and then while the main window is on screen, not while it is minimised.
    if (self->m_preview.load() && (first || self->m_mainWindow.shown()))
        self->m_previewImage.write(node->data, len);
    // Also with the preview off: the first frame is what brings the hidden main window back.
    if (first && self->m_firstFramePending.exchange(false))
        QMetaObject::invokeMethod(self, "slot_shot_first", Qt::QueuedConnection);

    self->handOver(node, len);

    return !self->m_stopRequest.exchange(false);
}

bool ScreenItem::handOver(GXMemNode* node, int) {
    // The mixer owns the frame once it took it; a frame nobody took goes back to the pool.
    if (send_msg("KSMixVideo", "SET_BACK", node))
        return true;
    giveBackNode(node);
    return false;
}

GXMemNode* ScreenItem::newNode(int len) {
    return m_inst ? static_cast<ScreenItem*>(m_inst)->create_node(len) : nullptr;
}

GXMemNode* ScreenItem::create_node(int len) {
    return m_common ? m_common->gx_malloc(len, kVideoKind) : nullptr;
}

void ScreenItem::giveBackNode(GXMemNode* node) {
    if (m_common)
        m_common->gx_free(node, kVideoKind);
    else if (node && node->pool)
        node->pool->gx_free(node);
}

void ScreenItem::slot_hide(bool checked) {
    setOpacity(checked ? 0.2 : 1.0);
}

void ScreenItem::slot_remove() {
    if (!m_capture)
        return;
    send_msg("KSMixVideo", "REMOVE_ITEM", iitem());
    force_stop();
}

void ScreenItem::slot_shot_first() {
    if (m_common)
        m_common->setGlobalVar(kCaptureOpening, false);
    QTimer::singleShot(kShowDelayMs, this, &ScreenItem::slot_delay_show);
}

void ScreenItem::slot_delay_show() {
    send_msg("TZGraphicsView", "RESIZE_EVENT", nullptr);
    send_msg("TZMain", "SHOW_MAINWINDOW", nullptr);
    if (s_firstShowInProcess) {
        s_firstShowInProcess = false;
        send_msg("KSControlBar", "STOP_PREVIEW", nullptr);
    }
}
