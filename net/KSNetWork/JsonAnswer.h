#pragma once

#include <json/value.h>
#include <QByteArray>
#include <QString>

// Reading the server's answers. Nothing here throws: jsoncpp's exceptions (too deep nesting, a
// member read from a non-object) would otherwise end the process from a request thread.
namespace JsonAnswer {

// Longer answers are not read: the answers of this protocol are a few kilobytes.
constexpr qsizetype kMaxAnswerBytes = 1024 * 1024;

// The bytes up to the first NUL.
QByteArray untilNul(const QByteArray& bytes);

// Parses JSON (comments allowed) into *root; false for anything that does not parse.
bool parse(const QByteArray& text, Json::Value* root);

// The member `name` of an object as text: strings as they are, numbers and booleans as jsoncpp
// writes them, anything else (missing, null, arrays, objects, a non-object holder) empty.
QString stringMember(const Json::Value& holder, const char* name);

}  // namespace JsonAnswer
