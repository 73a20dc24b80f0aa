#pragma once
// Paths into a JSON answer as destinations write them: "data.link", "files[0].url",
// "$.data['file name']". Keys are separated by dots; [N] picks an array element and ['key'] or
// ["key"] a key that holds dots or brackets. A leading "$" or "$." stands for the document.
#include <QByteArray>
#include <QString>

#include <optional>

namespace vimbra::destinations {

// Empty when the path is well formed, else what is wrong with it.
QString JsonPathError(const QString& path);

// The value at path in the JSON document: a string as it is, a number in its shortest form,
// true/false, an empty text for null, an object or array as compact JSON. Nothing when the
// document is not JSON, the path is malformed or leads nowhere.
std::optional<QString> LookUpJson(const QByteArray& document, const QString& path);

} // namespace vimbra::destinations
