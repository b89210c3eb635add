#pragma once

#include <QRegularExpression>
#include <QString>

// What `Kestrova --start-pause|--stop|--status` print ("state: recording 00:00:03",
// "output: <path>"), read back by the tests. Pure; any thread.
namespace RemoteAnswer {

// The value of the line "<key>: <value>"; empty when there is none.
inline QString line(const QString& key, const QString& out) {
    const QRegularExpressionMatch m =
        QRegularExpression("^" + key + ": (.*)$", QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}
inline QString state(const QString& out) { return line("state", out); }
inline QString output(const QString& out) { return line("output", out); }

// The elapsed time of "recording 00:01:05" in seconds; -1 when the state shows none.
inline int seconds(const QString& state) {
    const QRegularExpressionMatch m = QRegularExpression("(\\d+):(\\d\\d):(\\d\\d)$").match(state);
    return m.hasMatch() ? m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 +
                              m.captured(3).toInt()
                        : -1;
}

}  // namespace RemoteAnswer
