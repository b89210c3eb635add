#pragma once

// Recordings of the capture benchmark's content program (a flash once a second on a real X
// server with a click into the system sound at the same instant), read back by its analyser.
// Header only: the programs' paths are compile definitions of each test that uses it
// (KS_CAPTURE_CONTENT_PATH, KS_CAPTURE_ANALYZE_PATH).
// Test thread only.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "PipelineFixture.h"

class ContentFixture : public PipelineFixture {
protected:
    void TearDown() override {
        PipelineFixture::TearDown();
        if (m_content.state() != QProcess::NotRunning) {
            m_content.terminate();
            if (!m_content.waitForFinished(5000))
                m_content.kill();
            m_content.waitForFinished(5000);
        }
    }

    // Starts the content program drawing width x height at the screen's corner, playing its
    // clicks into the sink "rec" and logging its drawing times to log (extra: more options),
    // and lets its click stream's clock settle (the sink fills its buffer in the first seconds).
    ::testing::AssertionResult startContent(int width, int height, const QString& log,
                                            const QStringList& extra = {}) {
        m_content.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_content.start(QStringLiteral(KS_CAPTURE_CONTENT_PATH),
                        QStringList{QStringLiteral("--width"), QString::number(width),
                                    QStringLiteral("--height"), QString::number(height),
                                    QStringLiteral("--log"), log, QStringLiteral("--sink"),
                                    QStringLiteral("rec")} +
                            extra);
        if (!m_content.waitForStarted(10000))
            return ::testing::AssertionFailure() << "the content program does not start";
        LoadedRecorder::runFor(3000);
        if (QFile(log).size() == 0)
            return ::testing::AssertionFailure() << "the content program draws nothing";
        return ::testing::AssertionSuccess();
    }

    // The analyser's key=value figures for the recording file (the first of each key); its
    // whole report in *report. An "error" key when it could not run.
    static QMap<QString, QString> analyse(const QString& file, const QString& log,
                                          QByteArray* report) {
        QProcess analyser;
        analyser.start(QStringLiteral(KS_CAPTURE_ANALYZE_PATH),
                       {QStringLiteral("--file"), file, QStringLiteral("--log"), log});
        if (!analyser.waitForFinished(120000))
            return {{QStringLiteral("error"), QStringLiteral("the analyser did not finish")}};
        *report = analyser.readAllStandardOutput();
        QMap<QString, QString> values;
        for (const QByteArray& line : report->split('\n')) {
            const int eq = line.indexOf('=');
            const QString key = QString::fromUtf8(line.left(eq));
            if (eq > 0 && !values.contains(key))
                values.insert(key, QString::fromUtf8(line.mid(eq + 1)));
        }
        return values;
    }

    QProcess m_content;
};
