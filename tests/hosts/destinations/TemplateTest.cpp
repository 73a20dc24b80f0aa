// The answer templates of destinations, both generations, filled in from answers, and the
// syntax that is refused when a description is read.
#include "hosts/destinations/Template.h"

#include <gtest/gtest.h>

namespace vimbra::destinations {
namespace {

constexpr auto B = TemplateSyntax::Braces;
constexpr auto D = TemplateSyntax::Dollars;

struct FillCase {
    TemplateSyntax syntax;
    const char* text;
    const char* body;
    const char* expected;
};

TEST(Template, FillsFromTheAnswer) {
    const QStringList regexList{QStringLiteral(R"(href="(https?://[^"]+)\")")};
    const FillCase cases[] = {
        {B, "{json:data.link}", R"({"data":{"link":"https://h/a.png"}})", "https://h/a.png"},
        {B, "{json:files[1].url}", R"({"files":[{"url":"x"},{"url":"y"}]})", "y"},
        {B, "{json:$.data['a.b']}", R"({"data":{"a.b":7}})", "7"},
        {B, "{json:ok}-{json:n}", R"({"ok":true,"n":1.5})", "true-1.5"},
        {B, "[{json:missing.key}]", R"({"data":1})", "[]"},
        {B, "[{json:data}]", "not json", "[]"},
        {B, "{json:{header:X-Meta}|url}", "", "https://meta/u"},
        {B, "{regex:href=\"([^\"]+)\"|1}", R"(<a href="https://h/p">)", "https://h/p"},
        {B, "{regex:id=(?<id>\\w+)|id}", "x id=abc9 y", "abc9"},
        {B, "{regex:(png\\|jpg)}", "a.jpg", "jpg"},
        {B, "{regex:\\d\\{3\\}}", "ab1234", "123"},
        {B, "{xml:/rsp/image/@url}", R"(<rsp><image url="https://h/i"/></rsp>)", "https://h/i"},
        {B, "{xml://link[2]}", "<r><a><link>1</link></a><link>2<b>b</b></link></r>", "2b"},
        {B, "{xml:/r/x:item/text()}", R"(<r xmlns:x="urn:x"><x:item>t<i/></x:item></r>)", "t"},
        {B, "[{xml:/r/none}]", "<r/>", "[]"},
        {B, "https://h/{response}", "abc", "https://h/abc"},
        {B, "{responseurl}", "", "https://final/page"},
        {B, "{header:location}", "", "https://h/loc"},
        {B, "{filename} {base64:{filename}}", "", "p.png cC5wbmc="},
        {B, "\\{x\\|y\\} a\\b", "", "{x|y} a\\b"},
        {B, "{random:same|same}", "", "same"},
        {D, "$json:data.link$", R"({"data":{"link":"https://h/a"}})", "https://h/a"},
        {D, "$regex:1,1$", R"(<a href="https://h/r">)", "https://h/r"},
        {D, "$regex:id=(\\d+)|1$", "id=42", "42"},
        {D, "$xml:/a/b$", "<a><b>v</b></a>", "v"},
        {D, "$response$|$header:Location$|$filename$", "r", "r|https://h/loc|p.png"},
        {D, "$random:x|x$ costs \\$5, US$ 6", "", "x costs $5, US$ 6"},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto t = Template::Parse(QString::fromUtf8(c.text), c.syntax, regexList, &error);
        ASSERT_TRUE(t) << error.toStdString();
        Answer answer{c.body,
                      QStringLiteral("https://final/page"),
                      {{"Location", "https://h/loc"}, {"X-Meta", R"({"url":"https://meta/u"})"}}};
        EXPECT_EQ(t->fill({QStringLiteral("p.png"), &answer}).toStdString(), c.expected);
    }
}

TEST(Template, RequestSideHasNoAnswer) {
    const auto t =
        Template::Parse(QStringLiteral("u/{filename}/{random:a|a}/{response}"), B, {}, nullptr);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->readsAnswer());
    EXPECT_EQ(t->fill({QStringLiteral("f.png"), nullptr}), QStringLiteral("u/f.png/a/"));
    EXPECT_FALSE(
        Template::Parse(QStringLiteral("{base64:{filename}}"), B, {}, nullptr)->readsAnswer());
}

TEST(Template, RefusesWhatItDoesNotKnow) {
    const QStringList regexList{QStringLiteral("a(b)")};
    const std::pair<TemplateSyntax, const char*> cases[] = {
        {B, "{nope}"},        {B, "{json:a..b}"},      {B, "{json:a[x]}"}, {B, "{regex:(}"},
        {B, "{regex:(a)|2}"}, {B, "{regex:(a)|name}"}, {B, "{response"},   {B, "{json:a|b"},
        {B, "a}b"},           {B, "{ json:a}"},        {B, "{input}"},     {B, "{prompt:Title}"},
        {B, "{filename:x}"},  {B, "{header}"},         {B, "{xml:/a[0]}"}, {B, "{xml:/a/../b}"},
        {B, "{xml:/a/@b/c}"}, {B, "{json:a|b|c}"},     {D, "$foo$"},       {D, "$json:a"},
        {D, "$regex:2,1$"},   {D, "$regex:1,5$"},      {D, "$input$"},     {D, "$response:x$"},
    };
    for (const auto& [syntax, text] : cases) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(Template::Parse(QString::fromUtf8(text), syntax, regexList, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace vimbra::destinations
