#pragma once

#include <QString>
#include <functional>

// Boxes of the store and the update check that need their own caption or two buttons (the
// host's HostMessageBox has one fixed caption and one button). Like HostMessageBox, the text
// always goes to stderr and a box appears only on a real display; elsewhere the answer is
// "rejected". Tests put a presenter of their own in its place.
// Called on the GUI thread only.
class PromptBox {
public:
    struct Request {
        QString caption;
        QString text;
        QString acceptButton;  // the default button
        QString rejectButton;  // the escape button; empty for a box with one button
    };
    // Returns whether the accept button was chosen.
    using Presenter = std::function<bool(const Request& request)>;

    // Blocks in the box's own event loop until the user answers it.
    static bool ask(const Request& request);

    // Installs a presenter in place of the box; an empty one restores the box. Returns the old.
    static Presenter set_presenter(Presenter presenter);
};
