/*
 * Parses configuration values by kind and range, and sets result only on success, so on failure
 * the caller's control keeps what it had. Text is trimmed before parsing, other variant types go
 * through QVariant's own conversions, and null values are refused.
 */
#include "StoredValue.h"

#include <QString>
#include <cmath>

bool StoredValue::toInt(const QVariant& value, int min, int max, int& result) {
    if (value.isNull())
        return false;
    bool ok = false;
    // " 25 " gives 25; "25abc" fails.
    const int number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt(&ok)
                                                            : value.toInt(&ok);
    if (!ok || number < min || number > max)
        return false;
    result = number;
    return true;
}

bool StoredValue::toBool(const QVariant& value, bool& result) {
    // A real bool is taken before the null test.
    if (value.typeId() == QMetaType::Bool) {
        result = value.toBool();
        return true;
    }
    if (value.isNull())
        return false;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        result = true;
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        result = false;
        return true;
    }
    return false;
}

bool StoredValue::toDouble(const QVariant& value, double min, double max, double& result) {
    if (value.isNull())
        return false;
    bool ok = false;
    // Stored in the C locale's form ("0.5"), whatever the user's locale.
    const double number = value.typeId() == QMetaType::QString
                              ? value.toString().trimmed().toDouble(&ok)
                              : value.toDouble(&ok);
    // Checked separately because NaN fails both range comparisons and would otherwise pass.
    if (!ok || !std::isfinite(number) || number < min || number > max)
        return false;
    result = number;
    return true;
}
