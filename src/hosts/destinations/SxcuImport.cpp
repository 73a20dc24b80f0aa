#include "hosts/destinations/SxcuImport.h"

#include "hosts/destinations/RequestParts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace vimbra::destinations {

namespace {

// A picture is sent only by these two kinds of uploader.
bool UploadsPictures(const QJsonValue& type) {
    QStringList kinds;
    if (type.isArray()) {
        for (const QJsonValue& v : type.toArray())
            kinds << v.toString().trimmed();
    } else {
        for (const QString& kind : type.toString().split(QLatin1Char(',')))
            kinds << kind.trimmed();
    }
    return kinds.contains(QLatin1String("ImageUploader"), Qt::CaseInsensitive) ||
           kinds.contains(QLatin1String("FileUploader"), Qt::CaseInsensitive);
}

// Name/value pairs of an object whose values are texts (numbers and booleans are taken as their
// text); nothing when something else is there.
std::optional<NamedValues> Pairs(const QJsonObject& o, const char* key, QString& reason) {
    NamedValues out;
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return out;
    if (!v.isObject()) {
        reason = QStringLiteral("%1 is not a list of names and values").arg(QLatin1String(key));
        return std::nullopt;
    }
    const QJsonObject pairs = v.toObject();
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        const QJsonValue value = it.value();
        QString text;
        if (value.isString())
            text = value.toString();
        else if (value.isDouble() || value.isBool())
            text = value.toVariant().toString();
        else if (!value.isNull()) {
            reason = QStringLiteral("the value of \"%1\" in %2 is not a text")
                         .arg(it.key(), QLatin1String(key));
            return std::nullopt;
        }
        out.append({it.key(), text});
    }
    return out;
}

QString Text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Which syntax the templates use: our own stored "Syntax", else the version (braces came with
// 14.0), else whatever dollar syntax the file holds.
TemplateSyntax SyntaxOf(const QJsonObject& o) {
    const QString stored = Text(o, "Syntax");
    if (stored == QLatin1String("braces"))
        return TemplateSyntax::Braces;
    if (stored == QLatin1String("dollars"))
        return TemplateSyntax::Dollars;
    const QString version = Text(o, "Version").trimmed();
    if (!version.isEmpty()) {
        bool ok = false;
        const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
        if (ok)
            return major >= 14 ? TemplateSyntax::Braces : TemplateSyntax::Dollars;
    }
    static const QRegularExpression kDollarSyntax(QStringLiteral(
        R"(\$(json|xml|regex|response|responseurl|header|filename|random|base64|input)[:$])"));
    const QString all = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return kDollarSyntax.match(all).hasMatch() ? TemplateSyntax::Dollars : TemplateSyntax::Braces;
}

// One line, no control characters, a sensible length.
QString CleanName(const QString& raw) {
    QString name;
    for (const QChar c : raw)
        name += (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                 c == QChar::ParagraphSeparator)
                    ? QLatin1Char(' ')
                    : c;
    return name.simplified().left(100);
}

QJsonObject PairsObject(const NamedValues& pairs) {
    QJsonObject o;
    for (const auto& [name, value] : pairs)
        o.insert(name, value);
    return o;
}

ImportResult Refuse(const QString& reason) {
    return {std::nullopt, reason};
}

} // namespace

ImportResult ParseSxcu(const QByteArray& json) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Refuse(QStringLiteral("not a destination description: invalid JSON (%1 at byte %2)")
                          .arg(parseError.errorString())
                          .arg(parseError.offset));
    if (!doc.isObject())
        return Refuse(QStringLiteral("not a destination description: the JSON is not an object"));
    const QJsonObject o = doc.object();

    Destination d;
    if (!UploadsPictures(o.value(QLatin1String("DestinationType"))))
        return Refuse(QStringLiteral("not a picture upload: DestinationType names neither "
                                     "ImageUploader nor FileUploader"));
    d.version = Text(o, "Version");
    d.syntax = SyntaxOf(o);

    d.requestUrl = Text(o, "RequestURL").trimmed();
    if (d.requestUrl.isEmpty())
        return Refuse(QStringLiteral("it has no RequestURL"));

    QString method = Text(o, "RequestMethod");
    if (method.isEmpty())
        method = Text(o, "RequestType");
    method = method.isEmpty() ? QStringLiteral("POST") : method.trimmed().toUpper();
    if (method != QLatin1String("POST") && method != QLatin1String("PUT") &&
        method != QLatin1String("PATCH"))
        return Refuse(QStringLiteral("not a picture upload: a %1 request sends no picture")
                          .arg(method.left(20)));
    d.method = method.toLatin1();

    QString reason;
    const auto parameters = Pairs(o, "Parameters", reason);
    const auto headers = Pairs(o, "Headers", reason);
    const auto arguments = Pairs(o, "Arguments", reason);
    if (!parameters || !headers || !arguments)
        return Refuse(reason);
    d.parameters = *parameters;
    d.headers = *headers;
    d.fileFormName = Text(o, "FileFormName").trimmed();

    const QString body = Text(o, "Body");
    if (body.compare(QLatin1String("MultipartFormData"), Qt::CaseInsensitive) == 0 ||
        (body.isEmpty() && !d.fileFormName.isEmpty())) {
        if (d.fileFormName.isEmpty())
            return Refuse(QStringLiteral("the form has no FileFormName to send the picture in"));
        d.body = Destination::Body::Multipart;
        d.arguments = *arguments;
    } else if (body.compare(QLatin1String("Binary"), Qt::CaseInsensitive) == 0) {
        d.body = Destination::Body::Binary;
    } else {
        if (body.isEmpty())
            return Refuse(QStringLiteral("not a picture upload: no FileFormName to send it in"));
        return Refuse(QStringLiteral("not a picture upload: a %1 body does not carry the file")
                          .arg(body.left(30)));
    }

    d.url = Text(o, "URL");
    if (d.url.isEmpty() && d.syntax == TemplateSyntax::Dollars) {
        // Older files said where the address is with ResponseType instead.
        const QString responseType = Text(o, "ResponseType");
        if (responseType == QLatin1String("RedirectionURL"))
            d.url = QStringLiteral("$responseurl$");
        else if (responseType == QLatin1String("LocationHeader"))
            d.url = QStringLiteral("$header:Location$");
    }
    d.thumbnailUrl = Text(o, "ThumbnailURL");
    d.deletionUrl = Text(o, "DeletionURL");
    d.errorMessage = Text(o, "ErrorMessage");
    for (const QJsonValue& v : o.value(QLatin1String("RegexList")).toArray())
        d.regexList << v.toString();

    const std::pair<const char*, const QString*> answerTemplates[] = {
        {"URL", &d.url},
        {"ThumbnailURL", &d.thumbnailUrl},
        {"DeletionURL", &d.deletionUrl},
        {"ErrorMessage", &d.errorMessage}};
    for (const auto& [key, text] : answerTemplates) {
        QString why;
        if (!Template::Parse(*text, d.syntax, d.regexList, &why))
            return Refuse(QStringLiteral("%1: %2").arg(QLatin1String(key), why));
    }
    // The request side is checked by filling it in once, which also checks the address.
    QString why;
    const auto request = FillRequest(d, QStringLiteral("picture.png"), &why);
    if (!request)
        return Refuse(why);

    d.name = CleanName(Text(o, "Name"));
    if (d.name.isEmpty())
        d.name = QUrl(request->address).host();
    return {std::move(d), {}};
}

QByteArray StoredSxcu(const Destination& d) {
    QJsonObject o;
    o.insert(QLatin1String("Version"), d.version);
    o.insert(QLatin1String("Syntax"), d.syntax == TemplateSyntax::Braces
                                          ? QStringLiteral("braces")
                                          : QStringLiteral("dollars"));
    o.insert(QLatin1String("Name"), d.name);
    o.insert(QLatin1String("DestinationType"), QStringLiteral("ImageUploader"));
    o.insert(QLatin1String("RequestMethod"), QString::fromLatin1(d.method));
    o.insert(QLatin1String("RequestURL"), d.requestUrl);
    o.insert(QLatin1String("Parameters"), PairsObject(d.parameters));
    o.insert(QLatin1String("Headers"), PairsObject(d.headers));
    if (d.body == Destination::Body::Multipart) {
        o.insert(QLatin1String("Body"), QStringLiteral("MultipartFormData"));
        o.insert(QLatin1String("FileFormName"), d.fileFormName);
        o.insert(QLatin1String("Arguments"), PairsObject(d.arguments));
    } else {
        o.insert(QLatin1String("Body"), QStringLiteral("Binary"));
    }
    o.insert(QLatin1String("URL"), d.url);
    o.insert(QLatin1String("ThumbnailURL"), d.thumbnailUrl);
    o.insert(QLatin1String("DeletionURL"), d.deletionUrl);
    o.insert(QLatin1String("ErrorMessage"), d.errorMessage);
    o.insert(QLatin1String("RegexList"), QJsonArray::fromStringList(d.regexList));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

namespace {
// A description is a few kilobytes; anything much larger is not one.
constexpr qint64 kMaxDescriptionBytes = 1024 * 1024;
} // namespace

ImportResult ReadSxcuFile(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("cannot read %1: %2").arg(path, in.errorString())};
    const QByteArray bytes = in.read(kMaxDescriptionBytes + 1);
    if (bytes.size() > kMaxDescriptionBytes)
        return {std::nullopt,
                QStringLiteral("%1 is too large for a destination description").arg(path)};
    ImportResult read = ParseSxcu(bytes);
    if (!read.destination)
        read.reason = QStringLiteral("%1 is refused: %2").arg(path, read.reason);
    return read;
}

QString RequestHostText(const Destination& destination) {
    const QUrl url(destination.requestUrl);
    if (!url.host().isEmpty())
        return url.host();
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace vimbra::destinations
