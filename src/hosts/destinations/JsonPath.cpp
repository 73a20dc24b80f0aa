#include "hosts/destinations/JsonPath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <cmath>
#include <vector>

namespace vimbra::destinations {

namespace {

struct Step {
    QString key;
    qsizetype index = -1; // an array element when not negative
};

// Splits a path into steps; nothing (and the reason in error) when it is malformed.
std::optional<std::vector<Step>> Steps(const QString& path, QString* error) {
    const auto fail = [error](const QString& why) -> std::optional<std::vector<Step>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::vector<Step> steps;
    qsizetype i = 0;
    const qsizetype n = path.size();
    if (path.startsWith(QLatin1Char('$'))) {
        i = 1;
        if (i < n && path[i] == QLatin1Char('.'))
            ++i;
    }
    if (i >= n)
        return fail(QStringLiteral("the JSON path is empty"));
    bool afterDot = true; // a key may follow
    while (i < n) {
        const QChar c = path[i];
        if (c == QLatin1Char('[')) {
            const qsizetype close = path.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                return fail(QStringLiteral("a [ without its ] in the JSON path \"%1\"").arg(path));
            const QString inside = path.mid(i + 1, close - i - 1);
            Step step;
            if (inside.size() >= 2 &&
                (inside.front() == QLatin1Char('\'') || inside.front() == QLatin1Char('"')) &&
                inside.back() == inside.front()) {
                step.key = inside.mid(1, inside.size() - 2);
            } else {
                bool ok = false;
                step.index = inside.toLongLong(&ok);
                if (!ok || step.index < 0)
                    return fail(
                        QStringLiteral("\"[%1]\" in the JSON path \"%2\" is neither an index "
                                       "nor a quoted key")
                            .arg(inside, path));
            }
            steps.push_back(step);
            i = close + 1;
            afterDot = false;
        } else if (c == QLatin1Char('.')) {
            if (afterDot)
                return fail(QStringLiteral("an empty key in the JSON path \"%1\"").arg(path));
            afterDot = true;
            ++i;
        } else {
            if (!afterDot)
                return fail(
                    QStringLiteral("a key must follow a dot in the JSON path \"%1\"").arg(path));
            qsizetype end = i;
            while (end < n && path[end] != QLatin1Char('.') && path[end] != QLatin1Char('['))
                ++end;
            steps.push_back({path.mid(i, end - i), -1});
            i = end;
            afterDot = false;
        }
    }
    if (afterDot)
        return fail(QStringLiteral("the JSON path \"%1\" ends with a dot").arg(path));
    return steps;
}

QString Text(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

} // namespace

QString JsonPathError(const QString& path) {
    QString error;
    return Steps(path, &error) ? QString() : error;
}

std::optional<QString> LookUpJson(const QByteArray& document, const QString& path) {
    const auto steps = Steps(path, nullptr);
    if (!steps)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;
    QJsonValue at = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    for (const Step& step : *steps) {
        if (step.index >= 0) {
            if (!at.isArray() || step.index >= at.toArray().size())
                return std::nullopt;
            at = at.toArray().at(step.index);
        } else {
            if (!at.isObject() || !at.toObject().contains(step.key))
                return std::nullopt;
            at = at.toObject().value(step.key);
        }
    }
    return Text(at);
}

} // namespace vimbra::destinations
