#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>

// The host's information boxes: no parent, caption "Kestrova [Ombrel]", one button "确定".
// The text always goes to stderr too; the box itself appears only where a person can see it
// (TZDisplay). Tests put a presenter of their own in its place.
// Called on the GUI thread only.
class HostMessageBox {
    Q_DECLARE_TR_FUNCTIONS(HostMessageBox)

public:
    using Presenter = std::function<void(const QString& text)>;

    static constexpr const char* kCaption = "Kestrova [Ombrel]";
    static constexpr const char* kButton = QT_TRANSLATE_NOOP("HostMessageBox", "确定");

    // Blocks in the box's own event loop until the user answers it.
    static void information(const QString& text);

    // Installs a presenter in place of the box; an empty one restores the box. Returns the old.
    static Presenter set_presenter(Presenter presenter);
};
