#include "TextItem.h"

#include <QColorDialog>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QInputDialog>
#include <QPainter>
#include <QTime>
#include <QToolButton>

#include "IConfig.h"
#include "WatermarkControls.h"
#include "WatermarkRenderer.h"

TextItem::TextItem() : m_controls(new WatermarkControls(this)) {
    setFlag(ItemSendsGeometryChanges);
    // Above the screen picture in the preview, whatever the order of adding.
    setZValue(1);
    setPos(m_settings.rect.topLeft());
    setItemRect(QRectF(QPointF(0, 0), m_settings.rect.size()));

    m_clock.setInterval(kClockTickMs);
    connect(&m_clock, &QTimer::timeout, this, [this] { refresh(); });
    connect(m_controls, &WatermarkControls::shownToggled, this, &TextItem::setShown);
    connect(m_controls, &WatermarkControls::clockToggled, this, &TextItem::setClockMode);
    connect(m_controls, &WatermarkControls::textRequested, this, &TextItem::editText);
    connect(m_controls, &WatermarkControls::colourRequested, this, &TextItem::editColour);
    refresh(true);
}

TextItem::~TextItem() {
    m_shown = false;
    // The item belongs to this plug-in, not to the scene it may still be in.
    if (QGraphicsScene* current = scene())
        current->removeItem(this);
}

void TextItem::init() {
    IBase* host = bus();
    IItem::m_host = host->m_host;
    IItem::m_log = host->m_log;
    IItem::m_config = host->m_config;
    IItem::m_common = host->m_common;

    m_settings.load(host->m_config);
    m_controls->setClock(m_settings.clock);
    setRect(m_settings.rect);
    refresh(true);
    // A watermark left on comes back on. Joining the mixer shows the main window and turns the
    // preview on, so it waits for the event loop: the program's windows do not exist yet here.
    if (m_settings.shown)
        QMetaObject::invokeMethod(
            this, [this] { setShown(m_settings.shown); }, Qt::QueuedConnection);
}

int TextItem::recv_msg(const char* msg, void*) {
    if (qstrcmp(msg, "RELEASE") == 0) {
        save();
        m_clock.stop();
        // Out of the mixer before the program tears down, so no frame is composed with us after.
        if (m_shown) {
            m_shown = false;
            leaveMixer();
            m_controls->setShown(false);
        }
        return true;
    }
    return 0;
}

QString TextItem::plugin_version() {
    return QString::fromLatin1(kVersion);
}

QMenu* TextItem::plugin_menu() {
    return m_controls->menu();
}

QString TextItem::plugin_name() {
    return QString::fromUtf8(kName);
}

QWidget* TextItem::plugin_widget() {
    return m_controls->button();
}

QImage* TextItem::image() {
    return m_picture.composeImage();
}

void TextItem::grab_image() {
    // On the mixer thread: the picture is rendered on the GUI thread; one queued refresh at a
    // time is enough, however often the mixer asks.
    if (!m_refreshQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refreshQueued = false;
                refresh();
            },
            Qt::QueuedConnection);
    }
}

QRectF TextItem::rectFromScene() {
    return m_picture.sceneRect();
}

void TextItem::setSelectAble(bool on) {
    setFlag(ItemIsMovable, on);
    setFlag(ItemIsSelectable, on);
    setAcceptHoverEvents(on);
}

void TextItem::setRect(const QRect& r) {
    // Position and size reach the mixer together: between the two steps the rectangle would
    // have the new position with the old size.
    m_placing = true;
    setPos(r.topLeft());
    setItemRect(QRectF(QPointF(0, 0), r.size()));
    m_placing = false;
    refresh();
}

void TextItem::update_view() {
    refresh();
}

void TextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    painter->drawImage(itemRect(), m_preview);
    GripItemBase::paint(painter, option, widget);
}

void TextItem::setShown(bool on) {
    if (on == m_shown)
        return;
    m_shown = on;
    m_settings.shown = on;
    save();
    m_controls->setShown(on);
    updateClock();
    if (on) {
        refresh(true);
        joinMixer();
    } else {
        leaveMixer();
    }
}

void TextItem::setText(const QString& text) {
    m_settings.text = text;
    save();
    refresh();
}

void TextItem::setClockMode(bool on) {
    m_settings.clock = on;
    m_controls->setClock(on);
    save();
    updateClock();
    refresh();
}

void TextItem::setColour(const QColor& colour) {
    if (!colour.isValid())
        return;
    m_settings.colour = colour;
    save();
    refresh(true);
}

QString TextItem::displayText() const {
    return m_settings.clock ? QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))
                            : m_settings.text;
}

QVariant TextItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionHasChanged) {
        if (!m_placing)
            publishRect();
    } else if (change == ItemSceneChange && scene()) {
        m_lastScene = scene();
    } else if (change == ItemSceneHasChanged && !value.value<QGraphicsScene*>() && m_shown) {
        // Taken out of the preview by someone else while shown: a screen capture is starting
        // ("REMOVE_ALLITEMS", then its own "ADD_ITEM"). The mixer treats the first item of its
        // list as the frames' source, so the watermark steps out now and comes back after the
        // screen item; otherwise it could end up first and never be drawn.
        bus()->send_msg("KSMixVideo", "REMOVE_ITEM", static_cast<IItem*>(this));
        QMetaObject::invokeMethod(this, [this] { rejoinMixer(); }, Qt::QueuedConnection);
    }
    return GripItemBase::itemChange(change, value);
}

bool TextItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_awaitedView && event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        m_awaitedView = nullptr;
        QMetaObject::invokeMethod(this, [this] { rejoinMixer(); }, Qt::QueuedConnection);
    }
    return GripItemBase::eventFilter(watched, event);
}

void TextItem::joinMixer() {
    auto* self = static_cast<IItem*>(this);
    // The mixer also hands the item to the preview; telling the preview directly as well keeps
    // the watermark visible there even without a mixer, and a second add changes nothing.
    bus()->send_msg("KSMixVideo", "ADD_ITEM", self);
    bus()->send_msg("TZGraphicsView", "ADD_ITEM", self);
}

void TextItem::leaveMixer() {
    auto* self = static_cast<IItem*>(this);
    bus()->send_msg("KSMixVideo", "REMOVE_ITEM", self);
    bus()->send_msg("TZGraphicsView", "REMOVE_ITEM", self);
}

void TextItem::rejoinMixer() {
    // Hidden meanwhile, or already back through the switch: nothing to do.
    if (!m_shown || scene())
        return;
    // The main window stays hidden until the capture's first frame; adding an overlay would
    // bring it back at once ("SHOW_NORMAL"), into the very picture being captured. Wait for it.
    if (m_lastScene) {
        const QList<QGraphicsView*> views = m_lastScene->views();
        if (!views.isEmpty() && !views.first()->isVisible()) {
            if (m_awaitedView != views.first()) {
                m_awaitedView = views.first();
                m_awaitedView->installEventFilter(this);
            }
            return;
        }
    }
    joinMixer();
}

void TextItem::refresh(bool force) {
    const QString text = displayText();
    const QSize size = itemRect().size().toSize();
    if (!force && text == m_renderedText && size == m_renderedSize) {
        publishRect();
        return;
    }
    m_renderedText = text;
    m_renderedSize = size;
    m_preview = WatermarkRenderer::render(text, size, m_settings.colour);
    m_picture.publish(m_preview, mapRectToScene(itemRect()));
    update();
}

void TextItem::publishRect() {
    m_picture.publishRect(mapRectToScene(itemRect()));
}

void TextItem::updateClock() {
    if (m_shown && m_settings.clock)
        m_clock.start();
    else
        m_clock.stop();
}

void TextItem::save() {
    m_settings.rect = mapRectToScene(itemRect()).toAlignedRect();
    m_settings.save(bus()->m_config);
}

void TextItem::editText() {
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, tr(kName), tr("水印文字："),
                                               QLineEdit::Normal, m_settings.text, &ok);
    if (ok) {
        setText(text);
        // A typed text is what the user wants to see, not the clock.
        setClockMode(false);
    }
}

void TextItem::editColour() {
    setColour(QColorDialog::getColor(m_settings.colour, nullptr, tr(kName)));
}
