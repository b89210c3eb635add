#include "Xdotool.h"

#include "ToolRun.h"

bool Xdotool::run(const QStringList& arguments, QString* out) const {
    bool ok = false;
    const QString printed =
        runTool(QStringLiteral("xdotool"), arguments, m_display, kLimitMs, &ok, &m_error);
    if (out)
        *out = printed;
    return ok;
}

// No "--sync" on moves: it waits for a motion that never comes when the pointer is already
// there. XTEST events are handled in order, so a press after a move lands where the move went.
bool Xdotool::click(const QPoint& at) const {
    return run({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool Xdotool::drag(const QPoint& from, const QPoint& to) const {
    // The move without a button lets the program pick the edge or corner under the pointer.
    QStringList steps;
    steps << "mousemove" << QString::number(from.x() + 1) << QString::number(from.y() + 1);
    steps << "mousemove" << QString::number(from.x()) << QString::number(from.y());
    steps << "sleep"
          << "0.2"
          << "mousedown"
          << "1";
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint p = from + (to - from) * i / kSteps;
        steps << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
              << "0.05";
    }
    steps << "mouseup"
          << "1";
    return run(steps);
}

bool Xdotool::key(const QString& combination) const {
    return run({"key", "--clearmodifiers", combination});
}

bool Xdotool::type(const QString& text) const {
    return run({"type", "--delay", "40", text});
}

QStringList Xdotool::windows(const QString& nameRegex) const {
    QString out;
    run({"search", "--onlyvisible", "--name", nameRegex}, &out);
    return out.split('\n', Qt::SkipEmptyParts);
}
