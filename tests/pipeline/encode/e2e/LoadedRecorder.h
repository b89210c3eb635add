#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

#include "LoadedServices.h"
#include "RecordingSettings.h"

class ICaptureBase;

// What the control bar, the settings panel and the volume control publish on "READY_DATA":
// the encode plug-in's RecordingSettings with the harness's defaults (a 640 x 360 area, 15 fps,
// "recording.mp4" in the test's temporary folder when dir is empty) and the sound choices.
struct PipelineSettings : RecordingSettings {
    PipelineSettings() {
        movieRect = QRect(200, 150, 640, 360);
        fps = 15;
        fileName = QStringLiteral("recording");
        format = QStringLiteral(".mp4");
        destLevel = 0;
        bitrate = 800;
        encodeLevel = 1;
    }
    bool mic = true;
    bool sys = true;
    int micValue = 100;
    int sysValue = 100;
};

// The real pipeline from the runnable tree: TZCommon, KSMixAudio, KSMixVideo, KSScreenItem and
// KSEncode, loaded through get_plugin_object, given their services, wired as the host wires them
// (the encoder attached to both mixers) and driven through one bus exactly as the control bar
// drives them. The control bar itself is a stand-in with its stop operation: "STOP" from
// anywhere sends "STOP" to "KSEncode" at once, on the thread it arrives on.
// Test thread only, except what the plug-ins' threads call (the bus, the services, the log).
class LoadedRecorder : public LoadedServices {
public:
    LoadedRecorder();

    bool loaded() const { return m_encode != nullptr; }

    // Publishes the settings as global variables (the "READY_DATA" step).
    void publish(const PipelineSettings& settings);
    // The source choice: "START" to the screen item, which starts grabbing "MovieRect".
    void startScreen();
    void stopScreen();
    // After the count-down: "INIT" to "KSEncode", and "START" when it answered true.
    bool startRecording();
    // The control bar's stop operation: "STOP" to "KSEncode" while recording.
    void stopRecording();
    bool recording() const { return m_recording.load(); }

    // Runs the GUI event loop for ms milliseconds.
    static void runFor(int ms);
    // Runs the GUI event loop until done() holds or boundMs passed; done()'s last answer.
    // done() is checked again whenever the plug-ins send the stand-ins something.
    bool runUntil(const std::function<bool()>& done, int boundMs = 60000);

    // Texts of the payloads received, as "<target> <message>|<text>".
    QStringList texts(const QString& entry) const;
    // The target file of the settings last published.
    QString outputFile() const { return m_outputFile; }
    int controlBarStops() const { return m_controlBarStops.load(); }

private:
    void keepText(const QString& entry, const QString& text);
    // Lets a waiting runUntil look again (from any thread).
    void wakeWaiter();

    ICaptureBase* m_encode = nullptr;
    IBase* m_item = nullptr;
    QString m_outputFile;
    std::atomic<bool> m_recording{false};
    std::atomic<int> m_controlBarStops{0};
    mutable std::mutex m_lock;
    QStringList m_texts;              // guarded by m_lock
    std::function<void()> m_recheck;  // test thread only
};
