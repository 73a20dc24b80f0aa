#pragma once
// The templates of a destination: texts with syntax that is filled in for each upload, on the
// request side (the address, headers, form fields) and from the host's answer (the picture's
// address, thumbnail, deletion address, error message).
//
// Two generations of the description format write them differently:
//   braces (newer)   {response} {responseurl} {header:Name} {json:path} {json:input|path}
//                    {xml:path} {xml:input|path} {regex:pattern} {regex:pattern|group}
//                    {filename} {random:a|b|...} {base64:text}
//                    Syntax nests inside arguments: {json:{header:X-Meta}|url}. A backslash
//                    makes the next {, }, | or \ plain text; before anything else it is itself.
//   dollars (older)  $response$ $responseurl$ $header:Name$ $json:path$ $xml:path$
//                    $regex:N$ $regex:N,group$ (the Nth pattern of the regex list, from 1)
//                    $regex:pattern|group$ $filename$ $random:a|b$
//                    No nesting; \$ is a plain dollar.
// Groups are numbers or names. Syntax the engine does not know is refused when the template is
// read (when a destination is imported), never met during an upload.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vimbra::destinations {

enum class TemplateSyntax { Dollars, Braces };

// What a host answered.
struct Answer {
    QByteArray body;
    QString url; // after redirects
    QList<QPair<QByteArray, QByteArray>> headers;
};

// What a template is filled in from. The answer is missing on the request side.
struct TemplateInput {
    QString fileName;
    const Answer* answer = nullptr;
};

class Template {
public:
    struct Node;

    Template();
    ~Template();
    Template(const Template&);
    Template& operator=(const Template&);
    Template(Template&&) noexcept;
    Template& operator=(Template&&) noexcept;

    // Reads a template; nothing, and why in error, when it holds syntax this engine does not
    // know or cannot use (a malformed JSON or XML path, a regular expression that does not
    // compile, a regex-list number out of range).
    static std::optional<Template> Parse(const QString& text, TemplateSyntax syntax,
                                         const QStringList& regexList, QString* error);

    bool isEmpty() const;
    // Whether it reads the answer ({response}, {json:...}, ...): such a template cannot be
    // filled in on the request side.
    bool readsAnswer() const;
    // The filled-in text. Lookups that find nothing give an empty text; so does anything that
    // reads the answer when input has none.
    QString fill(const TemplateInput& input) const;

private:
    std::vector<Node> nodes_;
};

} // namespace vimbra::destinations
