/*
 * Finds a message's payload type by name in a fixed table and turns the payload into text for the
 * bus record. A null payload returns an empty string before the table is searched, so a listed
 * message sent without a payload reads as none.
 */
#include "PayloadText.h"

#include <cstring>

namespace {

enum class Kind { Bool, Int, Double, Text };

struct Carried {
    const char* msg;
    Kind kind;
};

// What the messages the tests read carry; every other payload stays unread.
const Carried kCarried[] = {
    {"SWITCH_MIC", Kind::Bool},         {"SWITCH_SYS", Kind::Bool},
    {"SWITCH_PREVIEW", Kind::Bool},     {"SWITCH_AREO", Kind::Bool},
    {"MIC_VALUE_CHANGE", Kind::Int},    {"SYS_VALUE_CHANGE", Kind::Int},
    {"HOOK_FREQ_ERROR", Kind::Int},     {"UPDATE_MIC_VOICE", Kind::Double},
    {"UPDATE_SYS_VOICE", Kind::Double}, {"AUDIO_DELAY", Kind::Double},
    {"UPDATE_STATE", Kind::Text},       {"UPDATE_TIMER", Kind::Text},
    {"UPDATE_ENCODE", Kind::Text},
};

}  // namespace

QString payloadText(const char* msg, void* payload, double* value) {
    if (value)
        *value = 0;
    if (!payload)
        return QString();
    for (const Carried& c : kCarried) {
        // A null message name matches no entry and falls through to "pointer".
        if (!msg || std::strcmp(msg, c.msg) != 0)
            continue;
        double number = 0;
        switch (c.kind) {
            case Kind::Bool:
                // Bools return here, before the shared number formatting: *value is set to 1 or 0
                // and the text is a word.
                number = *static_cast<bool*>(payload) ? 1 : 0;
                if (value)
                    *value = number;
                return number != 0 ? QStringLiteral("true") : QStringLiteral("false");
            case Kind::Int:
                number = *static_cast<int*>(payload);
                break;
            case Kind::Double:
                number = *static_cast<double*>(payload);
                break;
            case Kind::Text:
                return QString::fromUtf8(static_cast<const char*>(payload));
        }
        if (value)
            *value = number;
        // Uses QString::number's default format: an int payload of 75 gives "75", and a double of
        // 0.5 gives "0.5".
        return QString::number(number);
    }
    // The payload of an unlisted message is never dereferenced, and *value stays 0.
    return QStringLiteral("pointer");
}
