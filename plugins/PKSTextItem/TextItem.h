#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <atomic>

#include "GripItemBase.h"
#include "IItem.h"
#include "IPlugin.h"
#include "WatermarkPicture.h"
#include "WatermarkSettings.h"

class QGraphicsScene;
class WatermarkControls;

// The text watermark: an optional plug-in (IPlugin) that is also a scene overlay (IItem) the
// user can move and resize in the preview. Shown, it is registered with the video mixer, which
// draws image() at rectFromScene() onto every frame; hidden, it is taken out again.
//
// Thread contract: everything runs on the GUI thread except image(), rectFromScene() and
// grab_image(), which the mixer calls on its threads; those touch only WatermarkPicture (locked)
// and an atomic flag. The two IBase bases share one set of services: init() copies what the host
// filled into the IPlugin side over to the IItem side.
class TextItem : public GripItemBase, public IPlugin, public IItem {
    Q_OBJECT

public:
    // The plug-in's name (also its settings key); translated only where a dialog shows it.
    static constexpr const char* kName = QT_TRANSLATE_NOOP("TextItem", "文字水印");
    static constexpr const char* kVersion = "1.0.0";
    // How often clock mode looks at the time: a changed second shows within a quarter second.
    static constexpr int kClockTickMs = 250;

    TextItem();
    ~TextItem() override;

    // IBase (both bases)
    void init() override;
    int recv_msg(const char* msg, void* payload) override;

    // IPlugin
    QString plugin_version() override;
    QMenu* plugin_menu() override;
    QString plugin_name() override;
    QWidget* plugin_widget() override;

    // IItem
    QImage* image() override;
    void grab_image() override;
    QGraphicsItem* item() override { return this; }
    IItem* iitem() override { return this; }
    QRectF rectFromScene() override;
    void setSelectAble(bool on) override;
    // r is in scene coordinates (frame pixels).
    void setRect(const QRect& r) override;
    void start() override { setShown(true); }
    void stop() override { setShown(false); }

    // GripItemBase: follows a resize by the grips.
    void update_view() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget = nullptr) override;

    void setShown(bool on);
    bool isShown() const { return m_shown; }
    void setText(const QString& text);
    void setClockMode(bool on);
    void setColour(const QColor& colour);
    WatermarkControls* controls() const { return m_controls; }
    // The text as drawn now: the user's text, or the time "hh:mm:ss" in clock mode.
    QString displayText() const;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bus and services as the host filled them.
    IBase* bus() { return static_cast<IPlugin*>(this); }
    void joinMixer();
    void leaveMixer();
    void rejoinMixer();
    // Renders anew when the text or the size changed (or always, when forced) and publishes.
    void refresh(bool force = false);
    void publishRect();
    void updateClock();
    void save();
    void editText();
    void editColour();

    WatermarkSettings m_settings;
    WatermarkPicture m_picture;
    WatermarkControls* m_controls;
    QTimer m_clock;
    bool m_shown = false;
    bool m_placing = false;  // setRect is moving and resizing: publish once, at the end
    QString m_renderedText;
    QSize m_renderedSize;
    QImage m_preview;  // the picture the preview paints; the GUI thread's own copy
    QPointer<QGraphicsScene> m_lastScene;
    QPointer<QObject> m_awaitedView;
    std::atomic<bool> m_refreshQueued{false};
};
