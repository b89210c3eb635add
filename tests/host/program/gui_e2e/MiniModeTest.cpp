// Mini mode on the real plug-ins: the small window at the bottom right must hold the whole
// control bar and, below it, the whole status bar (the window's fixed height once gave them
// 3 pixels less than they need, and the status bar was laid over the control bar's bottom).

#include <cstdio>

#include "GuiTest.h"

namespace {

using MiniModeTest = GuiTest;

QString describe(const char* what, const QRect& r) {
    return QStringLiteral("%1 %2,%3 %4x%5 ")
        .arg(what)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

TEST_F(MiniModeTest, ShowsTheWholeStatusBarBelowTheWholeControlBar) {
    program().seed("MiniMode", true);
    ASSERT_TRUE(launch()) << qPrintable(program().errorText());
    ASSERT_TRUE(waitFor([this] {
        const Widget frame = window("Kestrova");
        return frame.found() && frame.rect.width() == 760;
    })) << "no 760 pixels wide window";

    // Laid out once the style sheets are applied: give the layout its turn before measuring.
    Widget frame, status, bar, time;
    ASSERT_TRUE(waitFor([&] {
        frame = window("Kestrova");
        status = widget("statusBar");
        bar = widget("ControlBar");
        time = widget("lcd_time");
        return frame.found() && status.found() && bar.found() && time.found() &&
               frame.rect.contains(status.rect) && status.rect.contains(time.rect) &&
               bar.rect.bottom() < status.rect.top();
    })) << qPrintable(describe("window", frame.rect) + describe("status bar", status.rect) +
                      describe("control bar", bar.rect) + describe("time", time.rect));
    EXPECT_GE(frame.rect.height(), 198);
    std::printf("mini mode: %dx%d, status bar %d px high\n", frame.rect.width(),
                frame.rect.height(), status.rect.height());
    shot("mini-mode");
}

}  // namespace
