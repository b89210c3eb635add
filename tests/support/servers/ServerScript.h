#pragma once

#include <QString>

// The path of a script in tests/support/servers, the one place that starts the test servers.
inline QString serverScript(const QString& name) {
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + QStringLiteral("/tests/support/servers/") +
           name;
}
