#pragma once

#include <QObject>
#include <functional>

// Runs work on the thread that made this object (the plug-in's owner: the GUI thread in the
// program), through that thread's event loop. The library's callbacks use it for anything that
// may end up stopping the library, which must never happen on the library's own threads.
// Thread contract: post() from any thread; the work runs on the owner thread only, in order.
class OwnerThreadRelay : public QObject {
public:
    void post(std::function<void()> work);
};
