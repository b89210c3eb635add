#pragma once

#include <QString>
#include <QStringList>

#include "ICaptureBase.h"

// A pipeline stage that only writes "<name> <operation>" into a journal shared with the other
// stage, so a test sees what Encode asks of its sources and in which order.
// Test thread only.
class RecordingStage : public ICaptureBase {
public:
    RecordingStage(const QString& name, QStringList& journal) : m_name(name), m_journal(journal) {}

    bool capture_init() override { return note("capture_init"), true; }
    void start(int*) override { note("start"); }
    void stop() override { note("stop"); }
    void pause() override { note("pause"); }
    void resume() override { note("resume"); }

private:
    void note(const char* what) { m_journal << m_name + QLatin1Char(' ') + QLatin1String(what); }

    QString m_name;
    QStringList& m_journal;
};
