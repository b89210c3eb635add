#include "GraphicsView.h"

#include <QByteArray>
#include <QGraphicsScene>
#include <QResizeEvent>
#include <QThread>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "DefaultItem.h"
#include "ICommon.h"
#include "IItem.h"

GraphicsView* GraphicsView::m_inst = nullptr;

namespace {
// Bounds the fitting loop: 0.8 ^ (1000 / 15) is far below any useful scale.
constexpr int kMaxFitSteps = 1000;
// Scene repaints per second at most: the recorded frame rate, but no more than a preview needs
// to follow the screen. Each repaint of a 1080p preview costs about a millisecond of scaling on
// the GUI thread and a frame copy on the grabber thread.
constexpr int kMaxRepaintRate = 10;
}  // namespace

GraphicsView::GraphicsView(QWidget* parent) : QGraphicsView(parent) {
    setInteractive(true);
    setAcceptDrops(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocus();
    setBackgroundBrush(QColor(225, 225, 225));
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    m_scene = new QGraphicsScene(this);
    setScene(m_scene);
    m_defaultItem = new DefaultItem();
    m_repaintLater.setSingleShot(true);
    m_repaintLater.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintLater, &QTimer::timeout, this, &GraphicsView::repaintScene);
}

GraphicsView::~GraphicsView() {
    // The items belong to their plug-ins: take them out so the scene does not delete them.
    removeAllItems();
    delete m_defaultItem;
}

void GraphicsView::onGuiThread(std::function<void()> work) {
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

int GraphicsView::recv_msg(const char* msg, void* payload) {
    const QByteArray name(msg);
    if (name == "UPDATE") {
        onGuiThread([this] {
            if (onScreen())
                viewport()->update();
        });
    } else if (name == "ADD_ITEM") {
        auto* item = static_cast<IItem*>(payload);
        if (item) {
            onGuiThread([this, item] {
                QGraphicsItem* graphics = item->item();
                if (graphics && graphics->scene() != m_scene)
                    m_scene->addItem(graphics);
            });
        }
    } else if (name == "REMOVE_ITEM") {
        auto* item = static_cast<IItem*>(payload);
        if (item) {
            onGuiThread([this, item] {
                QGraphicsItem* graphics = item->item();
                if (graphics && graphics->scene() == m_scene)
                    m_scene->removeItem(graphics);
            });
        }
    } else if (name == "UPDATE_SCENE") {
        if (QThread::currentThread() == thread()) {
            update_scence();
        } else if (!m_sceneUpdateQueued.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_sceneUpdateQueued = false;
                    update_scence();
                },
                Qt::QueuedConnection);
        }
    } else if (name == "SET_SCENE_RECT") {
        // The payload is the sender's for the duration of the call: copy it here.
        if (payload) {
            const QRectF rect = *static_cast<QRectF*>(payload);
            onGuiThread([this, rect] { m_scene->setSceneRect(rect); });
        }
    } else if (name == "SWITCH_PREVIEW") {
        if (payload) {
            const bool on = *static_cast<bool*>(payload);
            onGuiThread([this, on] { switchPreview(on); });
        }
    } else if (name == "REMOVE_ALLITEMS") {
        onGuiThread([this] { removeAllItems(); });
    } else if (name == "RESIZE_EVENT") {
        onGuiThread([this] { scaleToFix(); });
    }
    return true;
}

bool GraphicsView::onScreen() const {
    // A new frame to show; a minimised window shows nothing, so it is not repainted (Qt would
    // paint it: a minimised window counts as visible).
    return !window()->isMinimized();
}

void GraphicsView::update_scence() {
    if (!previewShown() || !onScreen() || m_repaintLater.isActive())
        return;
    const int interval = repaintIntervalMs();
    const qint64 since = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : interval;
    if (since >= interval)
        repaintScene();
    else
        m_repaintLater.start(static_cast<int>(interval - since));
}

int GraphicsView::repaintIntervalMs() const {
    const QVariant fps = m_common ? m_common->globalVar("SettingWidget/fps") : QVariant();
    bool ok = false;
    int rate = fps.toInt(&ok);
    if (!ok || rate < 1 || rate > kMaxRepaintRate)
        rate = kMaxRepaintRate;
    return 1000 / rate;
}

bool GraphicsView::previewShown() const {
    const QVariant preview = m_common ? m_common->globalVar("ControlBar/isPre") : QVariant();
    return preview.isNull() || preview.toBool();
}

void GraphicsView::repaintScene() {
    // Checked again when the repaint was held back: the preview may have been switched off.
    if (!previewShown() || !onScreen())
        return;
    m_sinceRepaint.start();
    m_scene->update();
}

void GraphicsView::switchPreview(bool on) {
    // The scene's own pieces, bottom-most last; children follow their parents.
    QList<QGraphicsItem*> items;
    for (QGraphicsItem* item : m_scene->items()) {
        if (item != m_defaultItem && !item->parentItem())
            items.append(item);
    }
    QRectF rect;
    if (on) {
        if (m_defaultItem->scene() == m_scene)
            m_scene->removeItem(m_defaultItem);
        if (items.isEmpty())
            return;
        rect = items.last()->sceneBoundingRect();
    } else {
        if (m_defaultItem->scene() != m_scene)
            m_scene->addItem(m_defaultItem);
        rect = m_defaultItem->boundingRect();
    }
    m_scene->setSceneRect(rect);
    for (QGraphicsItem* item : items)
        item->setVisible(on);
}

void GraphicsView::removeAllItems() {
    for (QGraphicsItem* item : m_scene->items()) {
        if (!item->parentItem())
            m_scene->removeItem(item);
    }
}

void GraphicsView::slot_zoom(int value) {
    double factor;
    if (value > m_zoomValue) {
        factor = std::pow(1.25, (value - m_zoomValue) / 15.0);
        ++m_zoomSteps;
    } else {
        factor = std::pow(0.8, (m_zoomValue - value) / 15.0);
        --m_zoomSteps;
    }
    scale(factor, factor);
    m_zoomValue = value;
}

void GraphicsView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            slot_zoom(static_cast<int>(m_zoomValue) + 1);
        else
            slot_zoom(static_cast<int>(m_zoomValue) - 1);
    }
    QGraphicsView::wheelEvent(event);
}

void GraphicsView::resizeEvent(QResizeEvent* event) {
    scaleToFix();
    QGraphicsView::resizeEvent(event);
}

void GraphicsView::scaleToFix() {
    const int steps = m_zoomSteps;
    for (int i = 0; i < std::abs(steps); ++i)
        slot_zoom(static_cast<int>(m_zoomValue) + (steps > 0 ? -1 : 1));

    const QRect area(0, 0, viewport()->width(), viewport()->height());
    const QRect sceneArea = sceneRect().toRect();
    // Nothing to fit, or nowhere to fit it: shrinking would never end.
    if (area.isEmpty() || sceneArea.isEmpty())
        return;
    QRect mapped = mapFromScene(QRectF(sceneArea)).boundingRect();
    for (int i = 0; i < kMaxFitSteps && !area.contains(mapped); ++i) {
        slot_zoom(static_cast<int>(m_zoomValue) - 1);
        mapped = mapFromScene(QRectF(sceneArea)).boundingRect();
    }
}
