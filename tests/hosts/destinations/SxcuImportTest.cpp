// Reading destination descriptions of both generations, and the files that are refused.
#include "hosts/destinations/SxcuImport.h"

#include <gtest/gtest.h>

namespace vimbra::destinations {
namespace {

using Body = Destination::Body;

TEST(SxcuImport, ReadsBothGenerations) {
    struct Case {
        const char* json;
        const char* name;
        const char* method;
        Body body;
        TemplateSyntax syntax;
        const char* fileFormName;
        const char* url;
    };
    const Case cases[] = {
        {R"({"Version":"15.0.0","Name":"Mine","DestinationType":"ImageUploader, TextUploader",
             "RequestMethod":"POST","RequestURL":"https://up.example/api",
             "Parameters":{"key":"k1"},"Headers":{"Authorization":"Bearer t"},
             "Body":"MultipartFormData","Arguments":{"album":"{filename}","n":3},
             "FileFormName":"image","URL":"{json:data.link}","ErrorMessage":"{json:error}"})",
         "Mine", "POST", Body::Multipart, TemplateSyntax::Braces, "image", "{json:data.link}"},
        {R"({"Version":"14.1.0","DestinationType":"FileUploader","RequestMethod":"put",
             "RequestURL":"https://files.example/{filename}","Body":"Binary"})",
         "files.example", "PUT", Body::Binary, TemplateSyntax::Braces, "", ""},
        {R"({"Name":"Old","DestinationType":"ImageUploader","RequestType":"POST",
             "RequestURL":"http://old.example/upload.php","FileFormName":"upfile",
             "Arguments":{"key":"v"},"RegexList":["href=\"(.+?)\""],"URL":"$regex:1,1$"})",
         "Old", "POST", Body::Multipart, TemplateSyntax::Dollars, "upfile", "$regex:1,1$"},
        {R"({"Version":"12.4.1","DestinationType":"ImageUploader","RequestType":"PATCH",
             "RequestURL":"http://old.example/u","FileFormName":"f",
             "ResponseType":"RedirectionURL"})",
         "old.example", "PATCH", Body::Multipart, TemplateSyntax::Dollars, "f", "$responseurl$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ImportResult r = ParseSxcu(c.json);
        ASSERT_TRUE(r.destination) << r.reason.toStdString();
        const Destination& d = *r.destination;
        EXPECT_EQ(d.name.toStdString(), c.name);
        EXPECT_EQ(d.method.toStdString(), c.method);
        EXPECT_EQ(d.body, c.body);
        EXPECT_EQ(d.syntax, c.syntax);
        EXPECT_EQ(d.fileFormName.toStdString(), c.fileFormName);
        EXPECT_EQ(d.url.toStdString(), c.url);
    }
    const Destination first = *ParseSxcu(cases[0].json).destination;
    EXPECT_EQ(first.headers,
              (NamedValues{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}));
    EXPECT_EQ(first.arguments, (NamedValues{{QStringLiteral("album"), QStringLiteral("{filename}")},
                                            {QStringLiteral("n"), QStringLiteral("3")}}));
}

TEST(SxcuImport, KeptFormReadsBackTheSame) {
    const char* json =
        R"json({"DestinationType":"ImageUploader","Name":"Keep \u0001me","RequestType":"POST",
            "RequestURL":"https://k.example/?a=1","FileFormName":"file",
            "Headers":{"X-Key":"s"},"RegexList":["id=(\\d+)"],"URL":"https://k.example/$regex:1,1$",
            "DeletionURL":"$json:del$"})json";
    const ImportResult first = ParseSxcu(json);
    ASSERT_TRUE(first.destination) << first.reason.toStdString();
    EXPECT_EQ(first.destination->name, QStringLiteral("Keep me")) << "no control characters";
    const ImportResult again = ParseSxcu(StoredSxcu(*first.destination));
    ASSERT_TRUE(again.destination) << again.reason.toStdString();
    const Destination& a = *first.destination;
    const Destination& b = *again.destination;
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.syntax, b.syntax);
    EXPECT_EQ(a.requestUrl, b.requestUrl);
    EXPECT_EQ(a.headers, b.headers);
    EXPECT_EQ(a.regexList, b.regexList);
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.deletionUrl, b.deletionUrl);
}

TEST(SxcuImport, RefusesWithAReason) {
    struct Case {
        const char* json;
        const char* reasonHas;
    };
    const Case cases[] = {
        {R"({"Name":"x",)", "invalid JSON"},
        {R"(["ImageUploader"])", "not an object"},
        {R"({"DestinationType":"TextUploader, URLShortener","RequestURL":"https://a/",
             "FileFormName":"f"})",
         "neither ImageUploader nor FileUploader"},
        {R"({"RequestURL":"https://a/","FileFormName":"f"})", "DestinationType"},
        {R"({"DestinationType":"ImageUploader","Body":"FormURLEncoded","RequestURL":"https://a/"})",
         "not a picture upload"},
        {R"({"DestinationType":"ImageUploader","Body":"JSON","RequestURL":"https://a/",
             "Data":"{\"x\":1}"})",
         "not a picture upload"},
        {R"({"DestinationType":"ImageUploader","Body":"XML","RequestURL":"https://a/"})",
         "not a picture upload"},
        {R"({"DestinationType":"ImageUploader","Body":"None","RequestURL":"https://a/"})",
         "not a picture upload"},
        {R"({"DestinationType":"ImageUploader","RequestURL":"https://a/"})", "FileFormName"},
        {R"({"DestinationType":"ImageUploader","Body":"MultipartFormData",
             "RequestURL":"https://a/"})",
         "FileFormName"},
        {R"({"DestinationType":"ImageUploader","FileFormName":"f"})", "RequestURL"},
        {R"({"DestinationType":"ImageUploader","FileFormName":"f","RequestURL":"ftp://a/"})",
         "not an http or https address"},
        {R"({"DestinationType":"ImageUploader","FileFormName":"f","RequestURL":"file:///etc"})",
         "not an http or https address"},
        {R"({"DestinationType":"ImageUploader","FileFormName":"f","RequestMethod":"GET",
             "RequestURL":"https://a/"})",
         "GET"},
        {R"({"Version":"15.0.0","DestinationType":"ImageUploader","FileFormName":"f",
             "RequestURL":"https://a/","URL":"{jsn:link}"})",
         "unknown syntax"},
        {R"({"Version":"15.0.0","DestinationType":"ImageUploader","FileFormName":"f",
             "RequestURL":"https://a/","ErrorMessage":"{regex:(}"})",
         "ErrorMessage"},
        {R"({"Version":"15.0.0","DestinationType":"ImageUploader","FileFormName":"f",
             "RequestURL":"https://a/{response}"})",
         "answer"},
        {R"({"Version":"15.0.0","DestinationType":"ImageUploader","FileFormName":"f",
             "RequestURL":"https://a/","Headers":{"X":"{prompt:Key}"}})",
         "header"},
        {R"({"Version":"12.0.0","DestinationType":"ImageUploader","FileFormName":"f",
             "RequestURL":"https://a/","URL":"$regex:1$"})",
         "regex list"},
        {R"({"DestinationType":"ImageUploader","FileFormName":"f","RequestURL":"https://a/",
             "Headers":{"X":{"nested":1}}})",
         "not a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ImportResult r = ParseSxcu(c.json);
        EXPECT_FALSE(r.destination);
        EXPECT_TRUE(r.reason.contains(QLatin1String(c.reasonHas), Qt::CaseInsensitive))
            << r.reason.toStdString();
    }
}

} // namespace
} // namespace vimbra::destinations
