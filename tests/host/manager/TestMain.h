#pragma once

#include "TZMain.h"

// A main object of its own for each test tree (the program's is a process-wide singleton). It
// records the messages addressed to "TZMain" in the Journal as "host/TZMain recv ...", then,
// once a main window is set, handles them as the real one does. Like the real one it is never deleted: the plug-ins keep
// pointers to it.
// Called on the GUI thread only, except recv_msg, which runs on the sender's thread.
class TestMain : public TZMain {
public:
    TestMain() = default;

    int recv_msg(const char* msg, void* payload) override;

    using TZMain::m_mainWindow;
};
