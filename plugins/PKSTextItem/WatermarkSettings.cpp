/*
 * Maps WatermarkSettings to IConfig keys. save writes every field, while load replaces a field
 * only when its stored value is present and usable.
 */
#include "WatermarkSettings.h"

#include <QVariant>

#include "IConfig.h"

namespace {
// Smaller than this the text cannot be read, and a zero size would render nothing at all.
constexpr int kMinSide = 8;
}  // namespace

void WatermarkSettings::load(IConfig* config) {
    if (!config)
        return;
    const QVariant storedText = config->read(kTextKey);
    if (!storedText.isNull())
        text = storedText.toString();
    const QVariant storedClock = config->read(kClockKey);
    if (!storedClock.isNull())
        clock = storedClock.toBool();
    // The colour is stored as its name, such as #ffffff; an absent or unparsable value gives an
    // invalid QColor, and the default stays.
    const QColor storedColour(config->read(kColourKey).toString());
    if (storedColour.isValid())
        colour = storedColour;
    const QRect storedRect = config->read(kRectKey).toRect();
    // An absent key reads as an empty QRect of width 0, so this test keeps the default then too.
    if (storedRect.width() >= kMinSide && storedRect.height() >= kMinSide)
        rect = storedRect;
    const QVariant storedShown = config->read(kShownKey);
    if (!storedShown.isNull())
        shown = storedShown.toBool();
}

void WatermarkSettings::save(IConfig* config) const {
    if (!config)
        return;
    config->write(kTextKey, text);
    config->write(kClockKey, clock);
    config->write(kColourKey, colour.name());
    config->write(kRectKey, rect);
    config->write(kShownKey, shown);
}
