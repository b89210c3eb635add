/*
 * Turns answer bytes into JSON values and reads members as text. Every jsoncpp exception is
 * caught, so a malformed answer gives false or an empty string instead of a throw.
 */
#include "JsonAnswer.h"

#include <json/reader.h>
#include <memory>

namespace JsonAnswer {

QByteArray untilNul(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

bool parse(const QByteArray& text, Json::Value* root) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    // Comments are accepted but dropped, so they never reach the parsed tree.
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        std::string errors;
        return reader->parse(text.constData(), text.constData() + text.size(), root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

QString stringMember(const Json::Value& holder, const char* name) {
    // Checked first because indexing a non-null non-object value throws in jsoncpp, and asString
    // throws for arrays and objects.
    if (!holder.isObject() || !holder.isMember(name))
        return QString();
    const Json::Value& value = holder[name];
    if (!value.isString() && !value.isNumeric() && !value.isBool())
        return QString();
    try {
        return QString::fromStdString(value.asString());
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace JsonAnswer
