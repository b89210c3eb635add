// The control bar's recording session without its widgets: a table of
// (state, event) -> (state, commands now, commands after the redraw).
#include <gtest/gtest.h>

#include <string>

#include "RecordingSession.h"

namespace {

using State = RecordingSession::State;
using Event = RecordingSession::Event;

// Drives a fresh session into `state` through the events a real start takes.
RecordingSession sessionIn(State state) {
    RecordingSession s;
    if (state == State::Idle)
        return s;
    s.handle(Event::Start);
    if (state == State::CountingDown)
        return s;
    s.handle(Event::CountdownDone);
    s.handle(Event::EncoderReady);
    if (state == State::Paused)
        s.handle(Event::PauseResume);
    return s;
}

std::string text(const RecordingSession::Commands& commands) {
    std::string all;
    for (const RecordingSession::Command& c : commands)
        all += std::string(all.empty() ? "" : ", ") + c.target + " " + c.message;
    return all;
}

const char* name(State s) {
    switch (s) {
    case State::Idle:
        return "Idle";
    case State::CountingDown:
        return "CountingDown";
    case State::Recording:
        return "Recording";
    case State::Paused:
        return "Paused";
    }
    return "?";
}

struct Row {
    State from;
    Event event;
    State to;
    const char* now;
    const char* afterRedraw;
};

const char* const kReadyData =
    "KSControlBar READY_DATA, KSSettingWidget READY_DATA, KSVoiceControl READY_DATA";

const Row kTable[] = {
    // Idle: only a start or a stop does anything.
    {State::Idle, Event::Start, State::CountingDown, kReadyData, ""},
    {State::Idle, Event::Stop, State::Idle, "", "TZMain SHOW_NORMAL"},
    {State::Idle, Event::PauseResume, State::Idle, "", ""},
    {State::Idle, Event::CountdownShown, State::Idle, "", ""},
    {State::Idle, Event::CountdownDone, State::Idle, "", ""},
    {State::Idle, Event::EncoderReady, State::Idle, "", ""},
    {State::Idle, Event::SettingsMissing, State::Idle, "", ""},
    // A refusal that comes after a stop during "INIT" still brings the window back.
    {State::Idle, Event::EncoderRefused, State::Idle, "", "TZMain SHOW_NORMAL"},
    // Counting down: the encoder is not asked until the count-down ends.
    {State::CountingDown, Event::CountdownShown, State::CountingDown, "TZMain SHOW_MIN", ""},
    {State::CountingDown, Event::CountdownDone, State::Recording, "KSEncode INIT", ""},
    {State::CountingDown, Event::SettingsMissing, State::Idle, "", ""},
    {State::CountingDown, Event::Stop, State::Idle, "", "TZMain SHOW_NORMAL"},
    {State::CountingDown, Event::PauseResume, State::CountingDown, "", ""},
    {State::CountingDown, Event::Start, State::CountingDown, "", ""},
    {State::CountingDown, Event::EncoderReady, State::CountingDown, "", ""},
    // Recording (from the end of the count-down on).
    {State::Recording, Event::EncoderReady, State::Recording, "KSEncode START", ""},
    {State::Recording, Event::EncoderRefused, State::Idle, "", "TZMain SHOW_NORMAL"},
    {State::Recording, Event::PauseResume, State::Paused, "KSEncode PAUSE", ""},
    {State::Recording, Event::Stop, State::Idle,
     "KSEncode STOP", "TZMain SHOW_NORMAL"},
    {State::Recording, Event::Start, State::Recording, "", ""},
    {State::Recording, Event::CountdownDone, State::Recording, "", ""},
    // Paused.
    {State::Paused, Event::PauseResume, State::Recording, "KSEncode RESUME", ""},
    {State::Paused, Event::Stop, State::Idle, "KSEncode STOP", "TZMain SHOW_NORMAL"},
    {State::Paused, Event::Start, State::Paused, "", ""},
    {State::Paused, Event::EncoderReady, State::Paused, "", ""},
};

}  // namespace

TEST(RecordingSession, TableOfTransitionsAndCommands) {
    for (const Row& row : kTable) {
        RecordingSession s = sessionIn(row.from);
        ASSERT_EQ(s.state(), row.from);
        const RecordingSession::Reaction r = s.handle(row.event);
        const std::string where =
            std::string(name(row.from)) + " event " + std::to_string(int(row.event));
        EXPECT_EQ(name(s.state()), std::string(name(row.to))) << where;
        EXPECT_EQ(text(r.now), row.now) << where;
        EXPECT_EQ(text(r.afterRedraw), row.afterRedraw) << where;
    }
}

// A stop that arrives while the encoder opens ("INIT" runs) stops the encoder, and the start
// that follows sends no "START".
TEST(RecordingSession, StopDuringInitLeavesNothingToStart) {
    RecordingSession s = sessionIn(State::CountingDown);
    EXPECT_EQ(text(s.handle(Event::CountdownDone).now), "KSEncode INIT");
    EXPECT_EQ(text(s.handle(Event::Stop).now), "KSEncode STOP");
    EXPECT_EQ(text(s.handle(Event::EncoderReady).now), "");
    EXPECT_EQ(s.state(), State::Idle);
}
