#include "hosts/destinations/Template.h"

#include "hosts/destinations/JsonPath.h"
#include "hosts/destinations/XmlPath.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace vimbra::destinations {

struct Template::Node {
    QString text; // plain text, when name is empty
    QString name; // the syntax's name, in lower case
    std::vector<std::vector<Node>> arguments;
};

namespace {

using Node = Template::Node;
using Sequence = std::vector<Node>;

constexpr int kMaxNesting = 16;

// Syntax of the format that only makes sense where somebody can be asked or text is sent.
bool UnsupportedHere(const QString& name) {
    static const QStringList kNames{QStringLiteral("input"),     QStringLiteral("prompt"),
                                    QStringLiteral("select"),    QStringLiteral("inputbox"),
                                    QStringLiteral("outputurl"), QStringLiteral("uploadid")};
    return kNames.contains(name);
}

bool ReadsAnswer(const QString& name) {
    static const QStringList kNames{QStringLiteral("response"), QStringLiteral("responseurl"),
                                    QStringLiteral("header"),   QStringLiteral("json"),
                                    QStringLiteral("xml"),      QStringLiteral("regex")};
    return kNames.contains(name);
}

// The argument's text when it holds no syntax.
std::optional<QString> Literal(const Sequence& argument) {
    QString text;
    for (const Node& node : argument) {
        if (!node.name.isEmpty())
            return std::nullopt;
        text += node.text;
    }
    return text;
}

// Syntax names are ASCII letters, digits after the first ("base64").
bool IsNameCharacter(QChar c, bool first) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           (!first && u >= u'0' && u <= u'9');
}

bool IsNumber(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Whether a regex group (a number or a name) exists in the expression; empty when it does.
QString GroupError(const QRegularExpression& re, const QString& group) {
    if (IsNumber(group)) {
        if (group.size() > 4 || group.toInt() > re.captureCount())
            return QStringLiteral("the regular expression \"%1\" has no group %2")
                .arg(re.pattern(), group);
        return {};
    }
    if (!re.namedCaptureGroups().contains(group))
        return QStringLiteral("the regular expression \"%1\" has no group named \"%2\"")
            .arg(re.pattern(), group);
    return {};
}

// Checks a syntax's name and arguments as far as they are known before an upload.
QString CheckCall(const Node& call, const QString& shown) {
    const QString& name = call.name;
    const auto count = static_cast<qsizetype>(call.arguments.size());
    const auto wrongCount = [&] {
        return QStringLiteral("%1 has the wrong number of arguments").arg(shown);
    };
    if (UnsupportedHere(name))
        return QStringLiteral("%1 cannot be used for picture uploads").arg(shown);
    if (name == QLatin1String("response") || name == QLatin1String("responseurl") ||
        name == QLatin1String("filename"))
        return count == 0 ? QString() : wrongCount();
    if (name == QLatin1String("header") || name == QLatin1String("base64"))
        return count == 1 ? QString() : wrongCount();
    if (name == QLatin1String("random"))
        return count >= 1 ? QString() : wrongCount();
    if (name == QLatin1String("json") || name == QLatin1String("xml")) {
        if (count < 1 || count > 2)
            return wrongCount();
        if (const auto path = Literal(call.arguments.back())) {
            const QString error =
                name == QLatin1String("json") ? JsonPathError(*path) : XmlPathError(*path);
            if (!error.isEmpty())
                return QStringLiteral("%1: %2").arg(shown, error);
        }
        return {};
    }
    if (name == QLatin1String("regex")) {
        if (count < 1 || count > 2)
            return wrongCount();
        const auto pattern = Literal(call.arguments[0]);
        if (!pattern)
            return {};
        if (pattern->isEmpty())
            return QStringLiteral("%1 has no regular expression").arg(shown);
        const QRegularExpression re(*pattern);
        if (!re.isValid())
            return QStringLiteral("%1: the regular expression \"%2\" does not compile (%3)")
                .arg(shown, *pattern, re.errorString());
        if (count == 2)
            if (const auto group = Literal(call.arguments[1]))
                return GroupError(re, *group);
        return {};
    }
    return QStringLiteral("unknown syntax %1").arg(shown);
}

// The newer generation: {name}, {name:argument|argument...}, nested, with backslash escapes.
class BraceReader {
public:
    explicit BraceReader(const QString& text) : s_(text) {}

    bool read(Sequence& out) { return sequence(out, false, 0) && done(); }
    const QString& error() const { return error_; }

private:
    bool done() {
        if (i_ < s_.size() && error_.isEmpty())
            error_ = QStringLiteral("a } without its { (write \\} for a plain brace)");
        return error_.isEmpty();
    }

    bool sequence(Sequence& out, bool inArgument, int depth) {
        QString text;
        const auto flush = [&] {
            if (!text.isEmpty())
                out.push_back({std::exchange(text, {}), {}, {}});
        };
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == QLatin1Char('\\') && i_ + 1 < s_.size() &&
                QStringLiteral("{}|\\").contains(s_[i_ + 1])) {
                text += s_[i_ + 1];
                i_ += 2;
            } else if (c == QLatin1Char('}') || (inArgument && c == QLatin1Char('|'))) {
                break;
            } else if (c == QLatin1Char('{')) {
                flush();
                Node call;
                if (!this->call(call, depth))
                    return false;
                out.push_back(std::move(call));
            } else {
                text += c;
                ++i_;
            }
        }
        flush();
        return true;
    }

    bool call(Node& node, int depth) {
        const qsizetype start = i_++;
        while (i_ < s_.size() && IsNameCharacter(s_[i_], i_ == start + 1))
            ++i_;
        node.name = s_.mid(start + 1, i_ - start - 1).toLower();
        if (node.name.isEmpty() || i_ >= s_.size() ||
            (s_[i_] != QLatin1Char('}') && s_[i_] != QLatin1Char(':'))) {
            error_ = node.name.isEmpty() || i_ < s_.size()
                         ? QStringLiteral("\"%1\" starts no syntax (write \\{ for a plain brace)")
                               .arg(s_.mid(start, 12))
                         : QStringLiteral("{%1 is not closed").arg(node.name);
            return false;
        }
        if (depth >= kMaxNesting) {
            error_ = QStringLiteral("syntax nested too deeply");
            return false;
        }
        if (s_[i_] == QLatin1Char(':')) {
            ++i_;
            for (;;) {
                Sequence argument;
                if (!sequence(argument, true, depth + 1))
                    return false;
                node.arguments.push_back(std::move(argument));
                if (i_ >= s_.size()) {
                    error_ = QStringLiteral("{%1:... is not closed").arg(node.name);
                    return false;
                }
                if (s_[i_++] == QLatin1Char('}'))
                    break;
            }
        } else {
            ++i_;
        }
        const QString shown = QStringLiteral("{%1}").arg(node.name);
        error_ = CheckCall(
            node, node.arguments.empty() ? shown : QStringLiteral("{%1:...}").arg(node.name));
        return error_.isEmpty();
    }

    const QString& s_;
    qsizetype i_ = 0;
    QString error_;
};

Sequence TextArgument(const QString& text) {
    if (text.isEmpty())
        return {};
    return {Node{text, {}, {}}};
}

// The older generation: $name$ or $name:argument$, no nesting; \$ is a plain dollar.
bool ReadDollars(const QString& s, const QStringList& regexList, Sequence& out, QString& error) {
    static const QRegularExpression kListedRegex(QStringLiteral(R"(^(\d{1,4})(?:,(\w+))?$)"));
    static const QRegularExpression kPatternAndGroup(
        QStringLiteral(R"(^(.*)\|(\w+)$)"), QRegularExpression::DotMatchesEverythingOption);
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty())
            out.push_back({std::exchange(text, {}), {}, {}});
    };
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size() && s[i + 1] == QLatin1Char('$')) {
            text += QLatin1Char('$');
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        while (c == QLatin1Char('$') && j < s.size() && IsNameCharacter(s[j], j == i + 1))
            ++j;
        if (c != QLatin1Char('$') || j == i + 1 || j >= s.size() ||
            (s[j] != QLatin1Char('$') && s[j] != QLatin1Char(':'))) {
            text += c;
            ++i;
            continue;
        }
        Node node;
        node.name = s.mid(i + 1, j - i - 1).toLower();
        QString argument;
        bool hasArgument = false;
        if (s[j] == QLatin1Char('$')) {
            i = j + 1;
        } else {
            hasArgument = true;
            qsizetype k = j + 1;
            for (; k < s.size() && s[k] != QLatin1Char('$'); ++k) {
                if (s[k] == QLatin1Char('\\') && k + 1 < s.size() && s[k + 1] == QLatin1Char('$'))
                    argument += s[++k];
                else
                    argument += s[k];
            }
            if (k >= s.size()) {
                error = QStringLiteral("$%1:... is not closed with a $").arg(node.name);
                return false;
            }
            i = k + 1;
        }
        const QString shown = hasArgument ? QStringLiteral("$%1:...$").arg(node.name)
                                          : QStringLiteral("$%1$").arg(node.name);
        if (hasArgument) {
            if (node.name == QLatin1String("random")) {
                for (const QString& choice : argument.split(QLatin1Char('|')))
                    node.arguments.push_back(TextArgument(choice));
            } else if (node.name == QLatin1String("regex")) {
                if (const auto m = kListedRegex.match(argument); m.hasMatch()) {
                    const int index = m.captured(1).toInt();
                    if (index < 1 || index > regexList.size()) {
                        error = QStringLiteral("%1 names pattern %2 of a regex list of %3")
                                    .arg(shown)
                                    .arg(index)
                                    .arg(regexList.size());
                        return false;
                    }
                    node.arguments.push_back(TextArgument(regexList.at(index - 1)));
                    if (m.hasCaptured(2))
                        node.arguments.push_back(TextArgument(m.captured(2)));
                } else if (const auto pg = kPatternAndGroup.match(argument); pg.hasMatch()) {
                    node.arguments.push_back(TextArgument(pg.captured(1)));
                    node.arguments.push_back(TextArgument(pg.captured(2)));
                } else {
                    node.arguments.push_back(TextArgument(argument));
                }
            } else {
                node.arguments.push_back(TextArgument(argument));
            }
        }
        flush();
        error = CheckCall(node, shown);
        if (!error.isEmpty())
            return false;
        out.push_back(std::move(node));
    }
    flush();
    return true;
}

QString Fill(const Sequence& sequence, const TemplateInput& input);

QString RegexLookUp(const QString& subject, const QString& pattern, const QString& group) {
    const QRegularExpression re(pattern);
    if (!re.isValid())
        return {};
    const QRegularExpressionMatch m = re.match(subject);
    if (!m.hasMatch())
        return {};
    if (group.isEmpty())
        return m.captured(0);
    return IsNumber(group) ? m.captured(group.toInt()) : m.captured(group);
}

QString FillCall(const Node& call, const TemplateInput& input) {
    QStringList args;
    for (const Sequence& argument : call.arguments)
        args << Fill(argument, input);
    const QString& name = call.name;
    const Answer* answer = input.answer;
    if (name == QLatin1String("filename"))
        return input.fileName;
    if (name == QLatin1String("random"))
        return args.at(QRandomGenerator::global()->bounded(static_cast<int>(args.size())));
    if (name == QLatin1String("base64"))
        return QString::fromLatin1(args.at(0).toUtf8().toBase64());
    if (!answer)
        return {};
    if (name == QLatin1String("response"))
        return QString::fromUtf8(answer->body);
    if (name == QLatin1String("responseurl"))
        return answer->url;
    if (name == QLatin1String("header")) {
        for (const auto& [header, value] : answer->headers)
            if (QString::fromLatin1(header).compare(args.at(0), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(value);
        return {};
    }
    if (name == QLatin1String("json") || name == QLatin1String("xml")) {
        const QByteArray document = args.size() == 2 ? args.at(0).toUtf8() : answer->body;
        const auto found = name == QLatin1String("json") ? LookUpJson(document, args.back())
                                                         : LookUpXml(document, args.back());
        return found.value_or(QString());
    }
    if (name == QLatin1String("regex"))
        return RegexLookUp(QString::fromUtf8(answer->body), args.at(0),
                           args.size() > 1 ? args.at(1) : QString());
    return {};
}

QString Fill(const Sequence& sequence, const TemplateInput& input) {
    QString out;
    for (const Node& node : sequence)
        out += node.name.isEmpty() ? node.text : FillCall(node, input);
    return out;
}

bool AnyReadsAnswer(const Sequence& sequence) {
    return std::any_of(sequence.begin(), sequence.end(), [](const Node& node) {
        return ReadsAnswer(node.name) ||
               std::any_of(node.arguments.begin(), node.arguments.end(), AnyReadsAnswer);
    });
}

} // namespace

Template::Template() = default;
Template::~Template() = default;
Template::Template(const Template&) = default;
Template& Template::operator=(const Template&) = default;
Template::Template(Template&&) noexcept = default;
Template& Template::operator=(Template&&) noexcept = default;

std::optional<Template> Template::Parse(const QString& text, TemplateSyntax syntax,
                                        const QStringList& regexList, QString* error) {
    Template t;
    QString why;
    bool ok = false;
    if (syntax == TemplateSyntax::Braces) {
        BraceReader reader(text);
        ok = reader.read(t.nodes_);
        why = reader.error();
    } else {
        ok = ReadDollars(text, regexList, t.nodes_, why);
    }
    if (!ok) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return t;
}

bool Template::isEmpty() const {
    return nodes_.empty();
}

bool Template::readsAnswer() const {
    return AnyReadsAnswer(nodes_);
}

QString Template::fill(const TemplateInput& input) const {
    return Fill(nodes_, input);
}

} // namespace vimbra::destinations
