#pragma once

#include <vector>

// The recording session of the control bar, apart from its widgets: which state a recording is
// in and which bus commands each event sends. The bar feeds it the events (its buttons, the
// tray, the count-down, the encoder's answer, "STOP") and sends the commands it gives back;
// widgets, texts and timers follow the state.
//
//   Idle --Start--> CountingDown --CountdownDone--> Recording <--PauseResume--> Paused
//   every state --Stop--> Idle; a refused or incomplete start --> Idle
//
// Recording begins as soon as the count-down ends, before the encoder answered "INIT": a stop
// that arrives while the encoder opens (it may stop the bar from inside its own calls) then
// stops the encoder, and the bar does not go on with "START".
// Plain value; used on the GUI thread only.
class RecordingSession {
public:
    enum class State { Idle, CountingDown, Recording, Paused };
    enum class Event {
        Start,            // start chosen while idle (the live address was checked)
        SettingsMissing,  // the published settings cannot start a recording
        CountdownShown,   // the count-down begins: the main window gets out of the way
        CountdownDone,    // the count-down ran out: open the encoder
        EncoderReady,     // the encoder answered "INIT" with true
        EncoderRefused,   // the encoder answered "INIT" with false
        PauseResume,      // pause or resume chosen
        Stop,             // stop chosen, the timed recording ran out, or "STOP" arrived
    };
    struct Command {
        const char* target;
        const char* message;
    };
    using Commands = std::vector<Command>;
    // The commands of one event, in order: `now` at once, `afterRedraw` once the bar shows the
    // new state (the main window comes back with the final text on the bar).
    struct Reaction {
        Commands now;
        Commands afterRedraw;
    };

    State state() const { return m_state; }
    // Moves to the event's next state and gives its commands. An event that does not apply to
    // the state changes nothing and sends nothing.
    Reaction handle(Event event);

private:
    State m_state = State::Idle;
};

bool operator==(const RecordingSession::Command& a, const RecordingSession::Command& b);
