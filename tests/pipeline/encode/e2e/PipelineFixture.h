#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "LoadedRecorder.h"
#include "PaintClient.h"
#include "RecordedMedia.h"
#include "TestDisplay.h"

// One recorder per test program (the plug-ins are process-wide singletons) and the paint
// client's window exactly over the default capture rectangle (200, 150) 640 x 360:
// red, green, blue and white quadrants and a counter block in the middle that changes with
// every repaint.
// Test thread only.
class PipelineFixture : public ::testing::Test {
public:
    static constexpr int kAudioRate = 48000;

protected:
    // Frame positions inside the 640 x 360 capture.
    static constexpr ProbePoint kRed{160, 90}, kGreen{480, 90}, kBlue{160, 270}, kWhite{480, 270},
        kCounter{320, 180};
    // The pointer is put at frame (100, 60); its 8 x 8 square has its hot spot at (2, 3).
    static constexpr ProbePoint kPointer{100, 60}, kCursorCentre{101, 60};

    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Publishes, starts the screen, records for ms milliseconds, stops; the file read back.
    std::unique_ptr<RecordedMedia> record(const PipelineSettings& settings, int ms);

    static LoadedRecorder* s_recorder;
    std::unique_ptr<PaintClient> m_client;
    TestDisplay m_display;
};
