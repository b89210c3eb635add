#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class IConfig;

// What the watermark keeps between runs, under the configuration group "PKSTextItem", the
// switch included: a watermark the user turned on marks every recording until it is turned off,
// scripted ones too. A fresh install starts hidden. Used on the GUI thread.
struct WatermarkSettings {
    static constexpr const char* kTextKey = "PKSTextItem/text";
    static constexpr const char* kClockKey = "PKSTextItem/clock";
    static constexpr const char* kColourKey = "PKSTextItem/color";
    static constexpr const char* kRectKey = "PKSTextItem/rect";
    static constexpr const char* kShownKey = "PKSTextItem/shown";

    QString text = QStringLiteral("Kestrova");
    bool clock = false;
    QColor colour = QColor(255, 255, 255);
    // Scene coordinates, which are the frame's pixels.
    QRect rect = QRect(16, 16, 320, 48);
    bool shown = false;

    // Keeps the defaults for keys that are absent or unusable; a null config reads nothing.
    void load(IConfig* config);
    void save(IConfig* config) const;
};
