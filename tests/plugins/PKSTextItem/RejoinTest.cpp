// A capture that starts while the watermark is shown clears the preview ("REMOVE_ALLITEMS") and
// registers the screen item with the mixer. The watermark must end up after the screen item in
// the mixer's list (the first item is the frames' source and is never drawn), and must not
// bring back the main window before the capture's first frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>

#include "BusHost.h"
#include "FakeItem.h"
#include "MixImages.h"
#include "MixVideo.h"
#include "TextItem.h"

namespace {

class RejoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        mixer.m_host = &bus;
        bus.add(QStringLiteral("KSMixVideo"), &mixer);
        // The preview: adds and removes the items' graphics in its scene, as the real one does
        // on its own thread.
        bus.addHandler(QStringLiteral("TZGraphicsView"), [this](const char* msg, void* payload) {
            auto* overlay = static_cast<IItem*>(payload);
            const QByteArray name(msg);
            if (name == "ADD_ITEM" && overlay->item()->scene() != &scene)
                scene.addItem(overlay->item());
            else if (name == "REMOVE_ITEM" && overlay->item()->scene() == &scene)
                scene.removeItem(overlay->item());
            else if (name == "REMOVE_ALLITEMS")
                for (QGraphicsItem* each : scene.items())
                    scene.removeItem(each);
            return 1;
        });
        static_cast<IPlugin&>(watermark).m_host = &bus;
        watermark.init();
        screen.m_host = &bus;
    }
    void TearDown() override {
        watermark.setShown(false);
        for (QGraphicsItem* each : scene.items())
            scene.removeItem(each);
    }

    // What the screen item's start sequence sends, in its order.
    void startCapture() {
        screen.send_msg("TZGraphicsView", "REMOVE_ALLITEMS", nullptr);
        screen.send_msg("KSMixVideo", "REMOVE_ITEM", &screen);
        screen.send_msg("KSMixVideo", "ADD_ITEM", &screen);
    }

    QList<IItem*> order() { return images.items(); }

    BusHost bus;
    MixImages images;
    MixVideo mixer{images};
    QGraphicsScene scene;
    TextItem watermark;
    FakeItem screen{QStringLiteral("screen"), QRectF(0, 0, 64, 64), 0, QSize(64, 64), true};
};

TEST_F(RejoinTest, WatermarkShownBeforeTheCaptureEndsUpAfterTheScreen) {
    watermark.setShown(true);
    ASSERT_EQ(order(), (QList<IItem*>{&watermark}));

    startCapture();
    QCoreApplication::processEvents();

    EXPECT_EQ(order(), (QList<IItem*>{&screen, &watermark}));
    EXPECT_EQ(watermark.scene(), &scene);
}

TEST_F(RejoinTest, NewCaptureWhileBothAreRegisteredKeepsTheScreenFirst) {
    screen.send_msg("KSMixVideo", "ADD_ITEM", &screen);
    watermark.setShown(true);
    ASSERT_EQ(order(), (QList<IItem*>{&screen, &watermark}));

    startCapture();
    QCoreApplication::processEvents();

    EXPECT_EQ(order(), (QList<IItem*>{&screen, &watermark}));
}

TEST_F(RejoinTest, HiddenBeforeTheQueuedReturnStaysOut) {
    watermark.setShown(true);
    startCapture();
    watermark.setShown(false);
    QCoreApplication::processEvents();

    EXPECT_EQ(order(), (QList<IItem*>{&screen}));
    EXPECT_EQ(watermark.scene(), nullptr);
}

TEST_F(RejoinTest, ReturnWaitsUntilTheHiddenPreviewIsShownAgain) {
    QGraphicsView view(&scene);
    view.show();
    watermark.setShown(true);

    view.hide();  // the start sequence hides the main window until the first frame
    startCapture();
    QCoreApplication::processEvents();
    EXPECT_EQ(order(), (QList<IItem*>{&screen}));
    EXPECT_EQ(bus.count(QStringLiteral("TZMain SHOW_NORMAL")), 1);  // only the first add

    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(order(), (QList<IItem*>{&screen, &watermark}));
    EXPECT_EQ(watermark.scene(), &scene);
}

}  // namespace
