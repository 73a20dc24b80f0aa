#include "storage/LibraryXML.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace vimbra {

namespace {

QChar asciiLowerChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
}

// True when no proper prefix of `p` is also its suffix. Deleting one occurrence of such a part
// can never overlap another, so every order of deletions ends in the same text.
bool hasNoBorder(const QString& p) {
    std::vector<qsizetype> fail(static_cast<size_t>(p.size()), 0);
    qsizetype k = 0;
    for (qsizetype i = 1; i < p.size(); ++i) {
        while (k > 0 && p[i] != p[k])
            k = fail[static_cast<size_t>(k - 1)];
        if (p[i] == p[k])
            ++k;
        fail[static_cast<size_t>(i)] = k;
    }
    return p.isEmpty() || fail.back() == 0;
}

} // namespace

QString AsciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        c = asciiLowerChar(c);
    return out;
}

bool ContainsText(const QString& part, const QString& text) {
    if (part.isEmpty())
        return false;
    return AsciiLower(text).contains(AsciiLower(part));
}

void RemoveAll(QString& text, const QString& part, bool ignoreCase) {
    if (part.isEmpty() || text.size() < part.size())
        return;
    const QString p = ignoreCase ? AsciiLower(part) : part;
    const auto fold = [ignoreCase](QChar c) { return ignoreCase ? asciiLowerChar(c) : c; };
    const qsizetype m = p.size();

    if (hasNoBorder(p)) {
        // One pass with the output as a stack: whenever its end spells the part, drop it. For a
        // part without a border this gives the same text as deleting until none is left, in
        // linear time even on hostile input such as "]]]]...>>>>".
        QString out;
        QString folded;
        out.reserve(text.size());
        folded.reserve(text.size());
        for (const QChar c : std::as_const(text)) {
            out.append(c);
            folded.append(fold(c));
            if (folded.size() >= m && QStringView(folded).right(m) == p) {
                out.chop(m);
                folded.chop(m);
            }
        }
        text = out;
        return;
    }

    // Parts with a border: delete every occurrence left to right, again and again.
    for (;;) {
        const QString folded = ignoreCase ? AsciiLower(text) : text;
        qsizetype from = folded.indexOf(p);
        if (from < 0)
            return;
        QString out;
        qsizetype copied = 0;
        while (from >= 0) {
            out.append(QStringView(text).mid(copied, from - copied));
            copied = from + m;
            from = folded.indexOf(p, copied);
        }
        out.append(QStringView(text).mid(copied));
        text = out;
    }
}

void DeleteThrough(const QString& part, QString& text) {
    if (part.isEmpty())
        return;
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(0, at + part.size());
}

TLibXML::~TLibXML() {
    StartLines_.clear();
    EndLines_.clear();
    ElementCount_ = 0;
}

QString TLibXML::DecodeText(const QByteArray& bytes) {
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        skip = 2;
    }
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

QStringList TLibXML::SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool TLibXML::LoadFromFile(const QString& fileName, QString* error) {
    LoadFromBytes({});
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    LoadFromBytes(bytes);
    return true;
}

void TLibXML::LoadFromBytes(const QByteArray& bytes) {
    Lines_ = SplitLines(DecodeText(bytes));
    StartLines_.clear();
    EndLines_.clear();
    ElementCount_ = 0;
    CurStart = 0;
    CurEnd = 0;
}

void TLibXML::IndexElements(const QString& name, unsigned mode) {
    if (mode == 1)
        SplitCompact(name);
    else if (mode == 2)
        SplitText(name);

    ElementCount_ = 0;
    StartLines_.clear();
    EndLines_.clear();
    const QString open = AsciiLower(QStringLiteral("<") + name + QStringLiteral(">"));
    const QString close = AsciiLower(QStringLiteral("</") + name + QStringLiteral(">"));
    for (qsizetype i = 0; i < Lines_.size(); ++i) {
        const QString line = AsciiLower(Lines_[i]);
        if (line.contains(open)) {
            ++ElementCount_;
            StartLines_.push_back(static_cast<std::int32_t>(i));
            EndLines_.push_back(0);
        }
        // A closing line before any opening line has no record to close and is skipped.
        if (ElementCount_ > 0 && line.contains(close))
            EndLines_.back() = static_cast<std::int32_t>(i);
    }
}

void TLibXML::SelectElement(int k) {
    if (k < 1 || k > ElementCount_) {
        CurStart = 0;
        CurEnd = -1;
        return;
    }
    CurStart = StartLines_[static_cast<size_t>(k - 1)];
    CurEnd = EndLines_[static_cast<size_t>(k - 1)];
}

bool TLibXML::FindLine(const QString& tag, QString& line) const {
    if (Lines_.isEmpty() || CurEnd < CurStart)
        return false;
    const qsizetype last = std::min<qsizetype>(CurEnd, Lines_.size() - 1);
    for (qsizetype i = CurStart; i <= last; ++i) {
        if (ContainsText(tag, Lines_[i])) {
            line = Lines_[i];
            return true;
        }
    }
    return false;
}

QString TLibXML::GetValue(const QString& name) const {
    const QString open = QStringLiteral("<") + name + QStringLiteral(">");
    QString line;
    if (!FindLine(open, line))
        return {};
    RemoveAll(line, QStringLiteral("<![CDATA["), false);
    RemoveAll(line, QStringLiteral("]]>"), false);
    const qsizetype at = line.indexOf(open);
    line.remove(0, at >= 0 ? at + open.size() : open.size() - 1);
    const qsizetype end = line.indexOf(QStringLiteral("</") + name + QStringLiteral(">"));
    return end >= 0 ? line.left(end) : QString();
}

void TLibXML::SplitCompact(const QString& name) {
    const QString open = QStringLiteral("<") + name + QStringLiteral(">");
    const QString close = QStringLiteral("</") + name + QStringLiteral(">");
    const QString cdata = QStringLiteral("<![CDATA[");
    QStringList out;
    for (const QString& line : std::as_const(Lines_)) {
        if (!line.contains(open) || !line.contains(close))
            continue;
        QString s = line;
        out << open;
        DeleteThrough(open, s);
        RemoveAll(s, close, false);
        while (!s.isEmpty() && s.contains(u'<')) {
            const qsizetype a = s.indexOf(u'>');
            // A child tag without its ">" leaves nothing to cut: the rest of the line is not a
            // child and is dropped, so the pass always ends.
            if (a < 0)
                break;
            const QString t = s.left(a + 1);
            const QString child = t.mid(1, t.size() - 2);
            const QString ct = QStringLiteral("</") + child + QStringLiteral(">");
            DeleteThrough(t, s);
            qsizetype end;
            if (s.startsWith(cdata)) {
                s.remove(0, cdata.size());
                end = s.indexOf(QStringLiteral("]]"));
            } else {
                end = s.indexOf(u'<');
            }
            out << t + (end >= 0 ? s.left(end) : QString()) + ct;
            DeleteThrough(ct, s);
        }
        out << close;
    }
    Lines_ = out;
}

void TLibXML::SplitText(const QString& name) {
    const QString close = QStringLiteral("</") + name + QStringLiteral(">");
    QString text;
    for (const QString& line : std::as_const(Lines_))
        text += line + QStringLiteral("\r\n");
    QString kept;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(close, from);
        if (at < 0)
            break;
        kept += QStringView(text).mid(from, at + close.size() - from);
        kept += QStringLiteral("\r\n");
        from = at + close.size();
    }
    Lines_ = SplitLines(kept);
    SplitCompact(name);
}

} // namespace vimbra
