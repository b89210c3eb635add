#include "RecordingSession.h"

#include <cstring>

#include "Messages.h"

using State = RecordingSession::State;
using Event = RecordingSession::Event;

RecordingSession::Reaction RecordingSession::handle(Event event) {
    // The main window comes back whenever a recording (or its start) ends.
    const Command showWindow{Bus::TZMain, Msg::SHOW_NORMAL};
    switch (event) {
    case Event::Start:
        if (m_state != State::Idle)
            return {};
        m_state = State::CountingDown;
        // Every settings owner publishes what the recording reads.
        return {{{Bus::KSControlBar, Msg::READY_DATA},
                 {Bus::KSSettingWidget, Msg::READY_DATA},
                 {Bus::KSVoiceControl, Msg::READY_DATA}},
                {}};
    case Event::SettingsMissing:
        if (m_state != State::CountingDown)
            return {};
        m_state = State::Idle;  // the window was never minimised
        return {};
    case Event::CountdownShown:
        if (m_state != State::CountingDown)
            return {};
        return {{{Bus::TZMain, Msg::SHOW_MIN}}, {}};
    case Event::CountdownDone:
        if (m_state != State::CountingDown)
            return {};
        m_state = State::Recording;
        return {{{Bus::KSEncode, Msg::INIT}}, {}};
    case Event::EncoderReady:
        if (m_state != State::Recording)
            return {};  // stopped while the encoder opened
        return {{{Bus::KSEncode, Msg::START}}, {}};
    case Event::EncoderRefused:
        m_state = State::Idle;
        return {{}, {showWindow}};
    case Event::PauseResume:
        if (m_state == State::Recording) {
            m_state = State::Paused;
            return {{{Bus::KSEncode, Msg::PAUSE}}, {}};
        }
        if (m_state == State::Paused) {
            m_state = State::Recording;
            return {{{Bus::KSEncode, Msg::RESUME}}, {}};
        }
        return {};  // idle starts through Start; a count-down has nothing to pause
    case Event::Stop: {
        const bool encoding = m_state == State::Recording || m_state == State::Paused;
        m_state = State::Idle;
        // A count-down never reached the encoder: there is nothing to stop.
        if (encoding)
            return {{{Bus::KSEncode, Msg::STOP}}, {showWindow}};
        return {{}, {showWindow}};
    }
    }
    return {};
}

bool operator==(const RecordingSession::Command& a, const RecordingSession::Command& b) {
    return std::strcmp(a.target, b.target) == 0 && std::strcmp(a.message, b.message) == 0;
}
