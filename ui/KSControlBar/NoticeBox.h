#pragma once

#include <QString>
#include <functional>

// The bar's information boxes: no parent, one button "确定". The box is opened without a nested
// event loop, so the caller carries on at once and no bus message re-enters the bar while the
// box waits for its answer. Tests put a presenter of their own in its place.
// GUI thread only.
class NoticeBox {
public:
    using Presenter = std::function<void(const QString& title, const QString& text)>;

    static void information(const QString& title, const QString& text);
    // Installs a presenter in place of the box; an empty one restores the box. Returns the old.
    static Presenter set_presenter(Presenter presenter);
};
