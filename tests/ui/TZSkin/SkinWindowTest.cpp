// The skinned window: construction, maximise / restore, the bus messages and the tray rules.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QToolButton>
#include <memory>
#include <thread>

#include "DragProxy.h"
#include "HeadProxy.h"
#include "ShadowProxy.h"
#include "Skin.h"
#include "SkinTestSupport.h"

namespace {

// The primary screen's available geometry, which is what maximising and centring are measured
// against.
QRect availableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A skin whose tray icon counts as shown in a tray, as on a desktop with a tray host.
class TrayHostSkin : public Skin {
public:
    using Skin::Skin;

protected:
    // Counts the tray icon as shown whenever one is set, whatever the desktop offers, so tray
    // behaviour can be tested anywhere.
    bool trayIconShown() const override { return sysTray() != nullptr; }
};

// A skin that notes the thread its window-state changes run on.
class ThreadNotingSkin : public Skin {
public:
    using Skin::Skin;
    QThread* stateChangeThread = nullptr;

protected:
    // Records the thread first and then hands the event on, so the skin's own state handling still
    // runs.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange)
            stateChangeThread = QThread::currentThread();
        Skin::changeEvent(event);
    }
};

class SkinWindowTest : public ::testing::Test {
protected:
    // The fixture's unique_ptr owns the skin and through it the content; content is kept so tests
    // can read its close count.
    template <typename T = Skin>
    T* makeSkin() {
        content = new CountingContent();
        auto* skin = new T(content);
        window.reset(skin);
        return skin;
    }
    // Lets the event loop run for a while; for checks that something does NOT happen.
    static void settle() { QTest::qWait(300); }

    CountingContent* content = nullptr;
    std::unique_ptr<QWidget> window;
};

}  // namespace

TEST_F(SkinWindowTest, TakesTitleIconAndSizeFromTheContentAndCentresItself) {
    auto* raw = new CountingContent();
    raw->setWindowIcon(QIcon(QStringLiteral(":/images/logo32.png")));
    raw->setGeometry(10, 20, 420, 310);
    // makeSkin is not used here because the content needs an icon and geometry before the skin is
    // built.
    content = raw;
    auto* skin = new Skin(raw);
    window.reset(skin);

    EXPECT_EQ(skin->windowTitle(), QStringLiteral("Sample window"));
    EXPECT_EQ(skin->headProxy()->titleLabel()->text(), QStringLiteral("Sample window"));
    EXPECT_FALSE(skin->headProxy()->titleLabel()->isHidden());
    EXPECT_FALSE(skin->headProxy()->iconLabel()->isHidden());
    EXPECT_EQ(skin->headProxy()->iconLabel()->size(), QSize(24, 24));
    EXPECT_TRUE(skin->windowFlags() & Qt::FramelessWindowHint);

    const QRect area = availableArea();
    EXPECT_EQ(skin->size(), QSize(420, 310));
    // Centring uses integer division: for example, with an area 1920 wide the left edge is (1920 -
    // 420) / 2 = 750 from the area's left.
    EXPECT_EQ(skin->pos(), area.topLeft() + QPoint((area.width() - 420) / 2,
                                                   (area.height() - 310) / 2));
}

TEST_F(SkinWindowTest, TitleBarHasTheNamedButtonsAndHeight) {
    Skin* skin = makeSkin();
    HeadProxy* head = skin->headProxy();
    EXPECT_EQ(head->height(), 38);
    EXPECT_EQ(head->titleBarColor(), QColor(135, 206, 250));
    EXPECT_EQ(head->closeButton()->objectName(), QStringLiteral("close_btn"));
    for (QToolButton* button : {head->minButton(), head->maxButton(), head->closeButton()}) {
        EXPECT_EQ(button->size(), QSize(32, 32));
        EXPECT_TRUE(button->autoRaise());
        EXPECT_FALSE(button->icon().isNull());
    }
}

TEST_F(SkinWindowTest, MaximiseAndRestoreRoundTrip) {
    Skin* skin = makeSkin();
    ASSERT_TRUE(showAndExpose(skin));
    skin->setGeometry(120, 90, 450, 320);
    const QRect before = skin->geometry();

    // The max button toggles: maximised means no shadow, zero margins and no edge dragging, and
    // restoring brings back the earlier geometry, the shadow, margins of 5 and dragging.
    skin->headProxy()->maxButton()->click();
    EXPECT_TRUE(skin->isMaximizedSkin());
    EXPECT_EQ(skin->geometry(), availableArea());
    EXPECT_EQ(skin->shadowProxy()->shadowWidth(), 0);
    EXPECT_EQ(skin->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_FALSE(skin->dragProxy()->isDragAble());

    skin->headProxy()->maxButton()->click();
    EXPECT_FALSE(skin->isMaximizedSkin());
    EXPECT_EQ(skin->geometry(), before);
    EXPECT_EQ(skin->shadowProxy()->shadowWidth(), SHADOW_WIDTH);
    EXPECT_EQ(skin->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_TRUE(skin->dragProxy()->isDragAble());
}

TEST_F(SkinWindowTest, DoubleClickOnTheTitleBarMaximisesUnlessTheButtonIsHidden) {
    Skin* skin = makeSkin();
    ASSERT_TRUE(showAndExpose(skin));
    HeadProxy* head = skin->headProxy();
    const QPoint middle(head->width() / 2, head->height() / 2);

    // A double click in the middle of the title bar toggles maximise; once the max button is
    // hidden, a double click must change nothing.
    QTest::mouseDClick(head, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_TRUE(skin->isMaximizedSkin());
    QTest::mouseDClick(head, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_FALSE(skin->isMaximizedSkin());

    skin->hideMaxBtn(true);
    EXPECT_TRUE(head->maxButton()->isHidden());
    QTest::mouseDClick(head, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_FALSE(skin->isMaximizedSkin());
}

TEST_F(SkinWindowTest, MaximisingOneWindowKeepsTheShadowOfAnother) {
    Skin* first = makeSkin();
    // The second skin lives on the stack and is never shown; its shadow and margins must stay
    // untouched by the first skin's maximising.
    Skin second(new CountingContent(QStringLiteral("Other")));
    first->showMaximized();
    EXPECT_EQ(first->shadowProxy()->shadowWidth(), 0);
    EXPECT_EQ(second.shadowProxy()->shadowWidth(), SHADOW_WIDTH);
    EXPECT_EQ(second.contentsMargins(), QMargins(5, 5, 5, 5));
}

TEST_F(SkinWindowTest, ShowMinThenShowNormalRestoresTheGeometry) {
    Skin* skin = makeSkin();
    ASSERT_TRUE(showAndExpose(skin));
    skin->setGeometry(200, 150, 430, 330);
    const QRect before = skin->geometry();

    EXPECT_TRUE(skin->recv_msg("SHOW_MIN", nullptr));
    EXPECT_TRUE(skin->isMinimized());
    // Whatever happens to the minimised window meanwhile, it comes back where it was.
    skin->setGeometry(0, 0, 300, 200);

    EXPECT_TRUE(skin->recv_msg("SHOW_NORMAL", nullptr));
    EXPECT_FALSE(skin->isMinimized());
    EXPECT_TRUE(skin->isVisible());
    EXPECT_EQ(skin->geometry(), before);
}

TEST_F(SkinWindowTest, MessagesFromAWorkerThreadActOnTheGuiThread) {
    auto* skin = makeSkin<ThreadNotingSkin>();
    ASSERT_TRUE(showAndExpose(skin));
    // The worker is joined before waiting, so the state change must have been queued to the GUI
    // thread; qWaitFor runs the event loop for up to 5 s until it happens.
    std::thread worker([skin] { skin->recv_msg("SHOW_MIN", nullptr); });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([skin] { return skin->isMinimized(); }, 5000));
    EXPECT_EQ(skin->stateChangeThread, QThread::currentThread());
}

TEST_F(SkinWindowTest, WithoutATrayHostMinimisingNeverClosesTheWindow) {
    Skin* skin = makeSkin();
    auto* tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo32.png")));
    skin->setSysTray(tray);
    ASSERT_TRUE(tray->isVisible());
    // The base Skin decides from the desktop whether the icon sits in a tray, so this test needs a
    // desktop without one.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "test needs a desktop without tray";
    ASSERT_TRUE(showAndExpose(skin));

    skin->headProxy()->minButton()->click();
    EXPECT_TRUE(skin->isMinimized());
    skin->recv_msg("SHOW_MIN", nullptr);
    // settle lets any delayed action run for 300 ms; the content must not have been closed, and
    // the window must be both visible and minimised.
    settle();

    EXPECT_EQ(content->closes, 0);
    EXPECT_TRUE(skin->isVisible());
    EXPECT_TRUE(skin->isMinimized());
}

TEST_F(SkinWindowTest, WithATrayHostMinimisingHidesToTheTrayAndAClickBringsItBack) {
    auto* skin = makeSkin<TrayHostSkin>();
    skin->setSysTray(new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo32.png"))));
    ASSERT_TRUE(showAndExpose(skin));
    skin->setGeometry(150, 100, 410, 320);
    const QRect before = skin->geometry();

    skin->showMinimized();
    // With a tray host, minimising hides the window within 5 s without closing the content.
    EXPECT_TRUE(QTest::qWaitFor([skin] { return !skin->isVisible(); }, 5000));
    EXPECT_EQ(content->closes, 0);

    // A context activation leaves the window hidden; a trigger shows it again, not minimised, at
    // its earlier geometry.
    skin->slot_systemTrayActive(QSystemTrayIcon::Context);
    EXPECT_FALSE(skin->isVisible());
    skin->slot_systemTrayActive(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(skin->isVisible());
    EXPECT_FALSE(skin->isMinimized());
    EXPECT_EQ(skin->geometry(), before);
}

TEST_F(SkinWindowTest, RestoredBeforeTheTrayDelayTheWindowStaysAndTheContentLives) {
    auto* skin = makeSkin<TrayHostSkin>();
    skin->setSysTray(new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo32.png"))));
    ASSERT_TRUE(showAndExpose(skin));

    skin->showMinimized();
    // Restoring right after minimising, before the tray delay runs out, must keep the window shown
    // once the delay has passed.
    skin->slot_sys_clicked();
    settle();

    EXPECT_TRUE(skin->isVisible());
    EXPECT_FALSE(skin->isMinimized());
    EXPECT_EQ(content->closes, 0);
}

TEST_F(SkinWindowTest, CloseButtonClosesTheContentOnlyWhenATrayIconIsSet) {
    struct Case {
        bool withTray;
        int contentCloses;
    };
    // makeSkin replaces the fixture's window, deleting the previous case's skin; with a tray icon
    // the close button closes the content once, without one never, and in both cases the window
    // ends up hidden.
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.withTray ? "with tray icon" : "without tray icon");
        Skin* skin = makeSkin();
        if (c.withTray)
            skin->setSysTray(new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo32.png"))));
        ASSERT_TRUE(showAndExpose(skin));
        skin->headProxy()->closeButton()->click();
        EXPECT_EQ(content->closes, c.contentCloses);
        EXPECT_FALSE(skin->isVisible());
    }
}

TEST_F(SkinWindowTest, OnlyTheFirstTrayIconIsTakenOver) {
    Skin* skin = makeSkin();
    auto* first = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo32.png")));
    QSystemTrayIcon second(QIcon(QStringLiteral(":/images/logo24.png")));
    skin->setSysTray(first);
    // The second call is ignored: the first icon stays and is reparented to the skin, while the
    // stack-allocated second one stays unparented and is never shown.
    skin->setSysTray(&second);
    EXPECT_EQ(skin->sysTray(), first);
    EXPECT_EQ(first->parent(), skin);
    EXPECT_EQ(second.parent(), nullptr);
    EXPECT_FALSE(second.isVisible());
}
