#include "storage/LibraryXML.h"

#include "storage/XmlValueText.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <unordered_map>

namespace vimbra {

namespace {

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

// Cuts a run of children "<a>1</a><b><![CDATA[2]]></b>..." into one line per child. Each step
// takes the tag up to the first ">", the value up to the next "<" (or, after a CDATA opener, up
// to the next "]]"), and then skips through the child's closing tag when there is one.
//
// Written with a cursor and precomputed positions rather than by cutting the front off the text
// and searching it again at every step: that costs time quadratic in the line's length, and a
// long hostile line would stall the reader for minutes.
class ChildSplitter {
public:
    explicit ChildSplitter(const QString& s) : s_(s), n_(s.size()) {
        hash_.resize(static_cast<size_t>(n_) + 1, 0);
        power_.resize(static_cast<size_t>(n_) + 1, 1);
        for (qsizetype i = 0; i < n_; ++i) {
            hash_[idx(i + 1)] = hash_[idx(i)] * kBase + s_[i].unicode() + 1;
            power_[idx(i + 1)] = power_[idx(i)] * kBase;
        }
        // Every closing tag "</name>" by the hash of its name, at ascending positions. The name
        // ends at the first ">" after "</", found by walking backwards once.
        qsizetype gt = n_;
        for (qsizetype j = n_ - 3; j >= 0; --j) {
            if (s_[j + 2] == u'>')
                gt = j + 2;
            if (gt < n_ && s_[j] == u'<' && s_[j + 1] == u'/')
                closers_[hashOf(j + 2, gt - (j + 2))].push_back(j);
        }
        for (auto& entry : closers_)
            std::reverse(entry.second.begin(), entry.second.end());
    }

    void splitInto(QStringList& out) {
        const QString cdata = QStringLiteral("<![CDATA[");
        qsizetype pos = 0;
        while (pos < n_ && next(lt_, pos, u'<') < n_) {
            const qsizetype a = next(gt_, pos, u'>');
            // A child tag without its ">" leaves nothing to cut: the rest of the line is not a
            // child and is dropped, so the pass always ends.
            if (a >= n_)
                break;
            const qsizetype childStart = pos + 1;
            const qsizetype childLength = std::max<qsizetype>(0, a - pos - 1);
            const QStringView tag = QStringView(s_).mid(pos, a - pos + 1);
            const QStringView child = QStringView(s_).mid(childStart, childLength);
            pos = a + 1;
            qsizetype end;
            if (QStringView(s_).sliced(pos).startsWith(cdata)) {
                pos += cdata.size();
                end = nextDoubleBracket(pos);
            } else {
                end = next(lt_, pos, u'<');
            }
            QString line = tag.toString();
            if (end < n_)
                line += QStringView(s_).mid(pos, end - pos);
            line += QStringLiteral("</");
            line += child;
            line += u'>';
            out << line;
            pos = afterClosingTag(pos, childStart, childLength);
        }
    }

private:
    static constexpr std::uint64_t kBase = 1000003;
    static size_t idx(qsizetype i) { return static_cast<size_t>(i); }

    std::uint64_t hashOf(qsizetype from, qsizetype length) const {
        return hash_[idx(from + length)] - hash_[idx(from)] * power_[idx(length)];
    }

    // The first `c` at or after pos (n_ when none). The cached answer stays good while it lies
    // at or after pos, so the text is scanned once over all calls.
    qsizetype next(qsizetype& cached, qsizetype pos, char16_t c) const {
        if (cached >= pos)
            return cached;
        qsizetype i = pos;
        while (i < n_ && s_[i] != c)
            ++i;
        cached = i;
        return i;
    }

    qsizetype nextDoubleBracket(qsizetype pos) {
        if (dbl_ < pos) {
            qsizetype i = pos;
            while (i + 1 < n_ && !(s_[i] == u']' && s_[i + 1] == u']'))
                ++i;
            dbl_ = i + 1 < n_ ? i : n_;
        }
        return dbl_;
    }

    // The position after the first "</child>" at or after pos; pos when there is none.
    qsizetype afterClosingTag(qsizetype pos, qsizetype childStart, qsizetype childLength) const {
        const auto found = closers_.find(hashOf(childStart, childLength));
        if (found == closers_.end())
            return pos;
        const std::vector<qsizetype>& at = found->second;
        const QStringView child = QStringView(s_).mid(childStart, childLength);
        for (auto it = std::lower_bound(at.begin(), at.end(), pos); it != at.end(); ++it) {
            const qsizetype nameEnd = *it + 2 + childLength;
            if (nameEnd < n_ && s_[nameEnd] == u'>' &&
                QStringView(s_).mid(*it + 2, childLength) == child)
                return nameEnd + 1;
        }
        return pos;
    }

    const QString& s_;
    const qsizetype n_;
    std::vector<std::uint64_t> hash_;
    std::vector<std::uint64_t> power_;
    std::unordered_map<std::uint64_t, std::vector<qsizetype>> closers_;
    qsizetype lt_ = -1;
    qsizetype gt_ = -1;
    qsizetype dbl_ = -1;
};

void SplitChildren(const QString& s, QStringList& out) {
    ChildSplitter(s).splitInto(out);
}

} // namespace

bool ContainsText(const QString& part, const QString& text) {
    if (part.isEmpty())
        return false;
    return AsciiLower(text).contains(AsciiLower(part));
}

void RemoveAll(QString& text, const QString& part, bool ignoreCase) {
    if (part.isEmpty() || text.size() < part.size())
        return;
    const QString p = ignoreCase ? AsciiLower(part) : part;
    const auto fold = [ignoreCase](QChar c) { return ignoreCase ? AsciiLowerChar(c) : c; };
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
    const QString close = QStringLiteral("</") + name + QStringLiteral(">");
    QString line;
    if (!FindLine(open, line))
        return {};
    // A value in the protected form: CDATA sections taken as they are, references decoded.
    if (const qsizetype tag = line.indexOf(open); tag >= 0) {
        if (auto value = ReadProtectedValue(QStringView(line).sliced(tag + open.size()), close))
            return *value;
    }
    RemoveAll(line, QStringLiteral("<![CDATA["), false);
    RemoveAll(line, QStringLiteral("]]>"), false);
    const qsizetype at = line.indexOf(open);
    line.remove(0, at >= 0 ? at + open.size() : open.size() - 1);
    const qsizetype end = line.indexOf(close);
    return end >= 0 ? line.left(end) : QString();
}

void TLibXML::SplitCompact(const QString& name) {
    const QString open = QStringLiteral("<") + name + QStringLiteral(">");
    const QString close = QStringLiteral("</") + name + QStringLiteral(">");
    QStringList out;
    for (const QString& line : std::as_const(Lines_)) {
        if (!line.contains(open) || !line.contains(close))
            continue;
        QString s = line;
        out << open;
        DeleteThrough(open, s);
        RemoveAll(s, close, false);
        SplitChildren(s, out);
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
