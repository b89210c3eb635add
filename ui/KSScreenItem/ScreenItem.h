#pragma once

#include <QImage>
#include <QRect>
#include <atomic>
#include <memory>

#include "FrameGate.h"
#include "GripItemBase.h"
#include "IItem.h"
#include "PreviewImage.h"
#include "ShownWindowWatch.h"

class CaptureScreen;
class ISkinManager;
class QAction;
class QGraphicsSceneContextMenuEvent;
struct GXMemNode;

// The screen-capture plug-in object: owns the grabber, is the video mixer's back item (its
// frames become the mixer's frames) and shows the captured screen in the preview scene.
//
// Frames are paced by the mixer: grab_image opens the frame gate, and the grabber thread passes
// it before it reads the screen, so each request costs one grab.
//
// Thread contract: Hook_ScreenData runs on the grabber thread, grab_image on the mixer thread;
// everything else on the thread that delivers messages and the GUI thread (slots, paint). They
// share the frame gate, the preview image (each locks itself) and the atomic flags below.
// The grabber is joined before anything it uses goes away.
class ScreenItem : public GripItemBase, public IItem {
    Q_OBJECT

public:
    // What the grabber is told; the frame rate comes from how often the mixer asks.
    static constexpr int kCaptureRate = 25;
    // The main window is shown this long after the first frame, so the preview has it.
    static constexpr int kShowDelayMs = 100;

    ScreenItem();
    ~ScreenItem() override;

    static IItem* m_inst;

    void init() override;
    QImage* image() override;
    void grab_image() override;
    QGraphicsItem* item() override;
    QRectF rectFromScene() override;
    void setSelectAble(bool on) override;
    void setRect(const QRect& rect) override;
    void start() override;
    void stop() override;
    int recv_msg(const char* msg, void* payload) override;
    bool isBackItem() override;
    virtual void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    IItem* iitem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget = nullptr) override;

    void force_stop();
    void init_capture(void* unused);
    static bool Hook_ScreenData(void* node, int len, void* context);
    static GXMemNode* newNode(int len);
    GXMemNode* create_node(int len);

    // For the owner's checks: the current grabber (null before the first "START").
    CaptureScreen* capture() const { return m_capture.get(); }
    QRect captureRect() const { return m_captureRect; }
    bool previewOn() const { return m_preview.load(); }
    QImage previewSnapshot() const { return m_previewImage.snapshot(); }

public slots:
    void slot_hide(bool checked);
    void slot_remove();
    void slot_shot_first();
    void slot_delay_show();

private:
    void startSequence();
    // Gives the capture the grabber the session or the choices ask for, and logs which.
    void chooseGrabber();
    // GUI thread: the grabber could not start or its source ended (refused, stopped sharing).
    void on_capture_failed(const QString& why, bool refused, bool ended);
    bool grabMouseSetting(bool* on, bool required);
    void giveBackNode(GXMemNode* node);
    bool handOver(GXMemNode* node, int len);

    QRect m_captureRect;
    std::unique_ptr<CaptureScreen> m_capture;
    QAction* m_hideAction;
    QAction* m_removeAction;
    PreviewImage m_previewImage;
    QImage m_imageForCaller;  // what image() hands out; refreshed from m_previewImage per call
    FrameGate m_gate;
    std::atomic<bool> m_stopRequest{false};
    std::atomic<bool> m_preview{false};
    std::atomic<bool> m_firstFramePending{false};
    ISkinManager* m_skinManager = nullptr;
    ShownWindowWatch m_mainWindow;  // whether the preview can be seen
    QString m_loggedChoice;  // the last capture choice logged; GUI thread
};
