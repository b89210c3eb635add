#pragma once

#include <QCoreApplication>

// Tells the user that Kestrova is already running: always on stderr, and in an information box
// when a real display exists (on the offscreen platform a modal box would block a scripted run).
// Called on the GUI thread only.
class SecondInstanceNotice {
    Q_DECLARE_TR_FUNCTIONS(SecondInstanceNotice)

public:
    static void show();
};
