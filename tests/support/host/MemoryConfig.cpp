/*
 * Keeps values under their UTF-8 keys; reading an absent key gives an invalid QVariant.
 */
#include "MemoryConfig.h"

void MemoryConfig::write(const char* key, QVariant value) {
    values.insert(QString::fromUtf8(key), value);
}

QVariant MemoryConfig::read(const char* key) {
    return values.value(QString::fromUtf8(key));
}
