#include "hosts/destinations/XmlPath.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace vimbra::destinations {

namespace {

constexpr int kMaxDepth = 256;

struct Element {
    QString name; // local name
    QXmlStreamAttributes attributes;
    QString ownText; // the text directly inside
    std::vector<std::unique_ptr<Element>> children;
};

struct Step {
    bool anyDepth = false;  // after "//"
    QString name;           // "*" for any element
    qsizetype position = 0; // 1-based; 0 for all
};

struct Path {
    std::vector<Step> steps;
    QString attribute; // @name at the end
    bool text = false; // text() at the end
};

std::optional<Path> ParsePath(const QString& path, QString* error) {
    static const QRegularExpression kStep(QStringLiteral(
        R"(^(\*|[A-Za-z_][\w.\-]*(?::[A-Za-z_][\w.\-]*)?)(?:\[([1-9]\d{0,8})\])?$)"));
    static const QRegularExpression kAttribute(QStringLiteral(R"(^@([A-Za-z_][\w.\-:]*)$)"));
    const auto fail = [&](const QString& why) -> std::optional<Path> {
        if (error)
            *error = QStringLiteral("the XML path \"%1\": %2").arg(path, why);
        return std::nullopt;
    };
    Path out;
    QString rest = path.trimmed();
    if (rest.isEmpty())
        return fail(QStringLiteral("it is empty"));
    bool anyDepth = false;
    while (!rest.isEmpty()) {
        if (rest.startsWith(QLatin1String("//"))) {
            anyDepth = true;
            rest.remove(0, 2);
        } else if (rest.startsWith(QLatin1Char('/'))) {
            rest.remove(0, 1);
        }
        qsizetype end = rest.indexOf(QLatin1Char('/'));
        if (end < 0)
            end = rest.size();
        const QString token = rest.left(end);
        rest.remove(0, end);
        const bool last = rest.isEmpty();
        if (token.isEmpty())
            return fail(QStringLiteral("an empty step"));
        if (const auto m = kAttribute.match(token); m.hasMatch()) {
            if (!last || anyDepth)
                return fail(QStringLiteral("@%1 must be the last step").arg(m.captured(1)));
            out.attribute = m.captured(1);
            break;
        }
        if (token == QLatin1String("text()")) {
            if (!last || anyDepth)
                return fail(QStringLiteral("text() must be the last step"));
            out.text = true;
            break;
        }
        const auto m = kStep.match(token);
        if (!m.hasMatch())
            return fail(QStringLiteral("\"%1\" is not a step this program understands (names, *, "
                                       "[N], @name and text())")
                            .arg(token));
        Step step;
        step.anyDepth = anyDepth;
        step.name = m.captured(1);
        if (const qsizetype colon = step.name.indexOf(QLatin1Char(':')); colon >= 0)
            step.name = step.name.mid(colon + 1);
        step.position = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
        out.steps.push_back(step);
        anyDepth = false;
    }
    if (out.steps.empty())
        return fail(QStringLiteral("it names no element"));
    return out;
}

std::unique_ptr<Element> ReadTree(const QByteArray& document) {
    QXmlStreamReader reader(document);
    auto root = std::make_unique<Element>(); // stands for the document
    std::vector<Element*> open{root.get()};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (static_cast<int>(open.size()) > kMaxDepth)
                return nullptr;
            auto element = std::make_unique<Element>();
            element->name = reader.name().toString();
            element->attributes = reader.attributes();
            Element* raw = element.get();
            open.back()->children.push_back(std::move(element));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            open.back()->ownText += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return nullptr;
    return root;
}

bool Matches(const Element& e, const Step& step) {
    return step.name == QLatin1String("*") || e.name == step.name;
}

// The elements of step under one context element, in document order.
void Select(const Element& context, const Step& step, std::vector<const Element*>& out) {
    std::vector<const Element*> found;
    // Depth-first in document order, without recursion (the depth is bounded, but a wide
    // stack frame per level is not needed).
    if (step.anyDepth) {
        std::vector<const Element*> stack;
        for (auto it = context.children.rbegin(); it != context.children.rend(); ++it)
            stack.push_back(it->get());
        while (!stack.empty()) {
            const Element* e = stack.back();
            stack.pop_back();
            if (Matches(*e, step))
                found.push_back(e);
            for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
                stack.push_back(it->get());
        }
    } else {
        for (const auto& child : context.children)
            if (Matches(*child, step))
                found.push_back(child.get());
    }
    if (step.position == 0)
        out.insert(out.end(), found.begin(), found.end());
    else if (step.position <= static_cast<qsizetype>(found.size()))
        out.push_back(found[static_cast<std::size_t>(step.position - 1)]);
}

QString AllText(const Element& e) {
    QString text = e.ownText;
    for (const auto& child : e.children)
        text += AllText(*child);
    return text;
}

} // namespace

QString XmlPathError(const QString& path) {
    QString error;
    return ParsePath(path, &error) ? QString() : error;
}

std::optional<QString> LookUpXml(const QByteArray& document, const QString& path) {
    const auto parsed = ParsePath(path, nullptr);
    if (!parsed)
        return std::nullopt;
    const std::unique_ptr<Element> root = ReadTree(document);
    if (!root)
        return std::nullopt;
    std::vector<const Element*> current{root.get()};
    for (const Step& step : parsed->steps) {
        std::vector<const Element*> next;
        for (const Element* context : current)
            Select(*context, step, next);
        current = std::move(next);
        if (current.empty())
            return std::nullopt;
    }
    const Element& first = *current.front();
    if (!parsed->attribute.isEmpty()) {
        for (const QXmlStreamAttribute& a : first.attributes)
            if (a.name() == parsed->attribute || a.qualifiedName() == parsed->attribute)
                return a.value().toString();
        return std::nullopt;
    }
    return parsed->text ? first.ownText : AllText(first);
}

} // namespace vimbra::destinations
