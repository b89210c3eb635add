#pragma once

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QTimer>
#include <atomic>
#include <functional>

#include "IBase.h"

class DefaultItem;
class QGraphicsScene;

// The preview: a view over the scene of the capture items, or the placeholder picture while
// the preview is off; Control + wheel zooms, a resize fits the scene into the view.
// Widget and scene are touched on the GUI thread only; recv_msg may be called from any thread
// and moves every change onto the GUI thread.
class GraphicsView : public QGraphicsView, public IBase {
    Q_OBJECT
public:
    static GraphicsView* m_inst;

    explicit GraphicsView(QWidget* parent = nullptr);
    ~GraphicsView() override;

    void init() override {}
    int recv_msg(const char* msg, void* payload) override;
    QWidget* get_widget() override { return this; }

    // Repaints the whole scene unless the preview is switched off ("ControlBar/isPre" false),
    // at most once per recorded frame ("SettingWidget/fps") and 10 times a second: the mixer
    // asks after each of its request cycles, up to 50 times a second, and a request that comes
    // too soon is served when the interval is up.
    virtual void update_scence();
    // The least time between two scene repaints.
    int repaintIntervalMs() const;
    // Undoes the user's zoom, then shrinks the view until the scene rectangle fits.
    void scaleToFix();
    void switchPreview(bool on);
    void removeAllItems();

    double zoomValue() const { return m_zoomValue; }
    int zoomSteps() const { return m_zoomSteps; }
    DefaultItem* placeholder() const { return m_defaultItem; }

public slots:
    // Fifteen units of value make one step of 1.25 in scale.
    void slot_zoom(int value);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onGuiThread(std::function<void()> work);
    bool previewShown() const;
    void repaintScene();
    // Whether a repaint can be seen: the window is not minimised. GUI thread.
    bool onScreen() const;

    double m_zoomValue = 100.0;
    int m_zoomSteps = 0;
    QGraphicsScene* m_scene;
    DefaultItem* m_defaultItem;
    // Set while a scene repaint from another thread waits on the GUI thread, so a fast
    // sender queues one repaint, not one per frame.
    std::atomic<bool> m_sceneUpdateQueued{false};
    QElapsedTimer m_sinceRepaint;
    QTimer m_repaintLater;
};
