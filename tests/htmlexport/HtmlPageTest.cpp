// The HTML page of a module text: the head and closing lines, the openers
// and closers of every token kind, the escapes and the picture elements,
// with the tokens the module editor's own scanner recognises.

#include <set>
#include <string>
#include <vector>

#include "app/ModuleHtmlExport.h"
#include "tests/moduleeditor/EditorFixture.h"

using namespace zxtest;

namespace {

const std::string head =
    "<HTML>\n<HEAD>\n\t<META NAME=\"GENERATOR\" CONTENT=\"Zentabrix MOD2HTML v1\">\n"
    "\t<TITLE>DORVA module 'p.html'</TITLE>\n\t</HEAD>\n<BODY>\n<FONT FACE=\"Arial,Helvetica\">\n";
const std::string closing = "</FONT>\n</HTML>\n";

const std::string id = "<FONT COLOR=\"#0000FF\">";  // identifier or string
const std::string idEnd = "</FONT>";

std::string picture(const std::string& src, const std::string& alt)
{
    return "<IMG SRC=\"" + src + "\" ALT=\"" + alt + "\" NOSAVE HEIGHT=100 WIDTH=251 ALIGN=ABSCENTER>";
}

class HtmlPage : public EditorTest {
protected:
    // The page of the text, where the names in `rules` name rules.
    std::string pageOf(const std::string& text, const std::string& pageName = "p.html")
    {
        setText(text);
        records = m_editor->collectTokens();
        return moduleHtmlPage(text, records, pageName, [&](const std::string& name) {
            asked.push_back(name);
            return rules.count(name) > 0;
        });
    }
    // The body alone; the page around it must be the head and closing lines.
    std::string bodyOf(const std::string& text)
    {
        const std::string page = pageOf(text);
        if (page.compare(0, head.size(), head) != 0 || page.size() < head.size() + closing.size()
            || page.compare(page.size() - closing.size(), closing.size(), closing) != 0)
            return "(not a page: " + page + ")";
        return page.substr(head.size(), page.size() - head.size() - closing.size());
    }

    std::set<std::string> rules{"r", "lib.r"};
    std::vector<std::string> asked;
    List<EditorToken> records;
};

struct Case {
    const char* text;
    std::string body;
};

TEST_F(HtmlPage, TokensEscapesAndPictures)
{
    const Case cases[] = {
        {"", ""},
        {"module m;\n", "<B>module</B> " + id + "m" + idEnd + "<B>;</B>\n<BR>"},
        {"\t", "&nbsp;&nbsp;&nbsp;"},
        {"a<b", id + "a" + idEnd + "<B>&lt;</B>" + id + "b" + idEnd},
        {"% x > y\nend", "<I><FONT COLOR=\"#006600\">% x &gt; y</FONT></I>\n<BR><B>end</B>"},
        // "&" is escaped too, so that a module's "&lt;" stays four characters.
        {"\"a & b\"", id + "\"a &amp; b\"" + idEnd},
        {"% &lt;", "<I><FONT COLOR=\"#006600\">% &amp;lt;</FONT></I>"},
        {"end", "<B>end</B>"},
        {"x + y", id + "x" + idEnd + " + y"},
        {"-12.5 (x > 3)",
         "<FONT COLOR=\"#660000\">-12.5</FONT> <B><FONT COLOR=\"#666666\">(x &gt; 3)</FONT></B>"},
        {"apply r;\n", "<B>apply</B> " + picture("r.png", "r") + "<B>;</B>\n<BR>"},
        {"r", picture("r.png", "r")},
        {"r r", picture("r.png", "r") + " " + picture("r.png", "r")},
        {"lib.r", picture("lib/r.png", "lib.r")},
        {"endpoint", "<B>end</B>" + id + "point" + idEnd},
        // A comment ends at a tab; the rest of the line is scanned as text.
        {"% a\tr", "<I><FONT COLOR=\"#006600\">% a</FONT></I>&nbsp;&nbsp;&nbsp;" + picture("r.png", "r")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bodyOf(c.text), c.body) << "text: " << c.text;
}

TEST_F(HtmlPage, ReplacedRecordsAreMarkedAndOnlyIdentifiersAreLookedUp)
{
    // A string that holds a rule's name names no picture: picture names come
    // from identifiers alone.
    EXPECT_EQ(bodyOf("apply r \"r\" \"../x\" q"),
              "<B>apply</B> " + picture("r.png", "r") + " " + id + "\"r\"" + idEnd + " " + id + "\"../x\"" + idEnd +
                  " " + id + "q" + idEnd);
    EXPECT_EQ(asked, (std::vector<std::string>{"r", "q"}));
    std::vector<int> kinds;
    for (const EditorToken& t : records)
        kinds.push_back(t.kind);
    EXPECT_EQ(kinds, (std::vector<int>{3, -2, 2, 2, 2}));
}

TEST_F(HtmlPage, TheTitleNamesThePageEscaped)
{
    const std::string page = pageOf("", "/tmp/a&b<c>.html");
    EXPECT_NE(page.find("\t<TITLE>DORVA module '/tmp/a&amp;b&lt;c&gt;.html'</TITLE>\n"), std::string::npos) << page;
}

TEST(PictureNames, OnlyDottedIdentifiers)
{
    for (const char* good : {"r", "R2", "a_b", "lib.r", "a.b.c2"})
        EXPECT_TRUE(isPictureName(good)) << good;
    for (const char* bad : {"", "\"r\"", "2r", "_r", "a..b", ".r", "r.", "a/b", "a b", "../r", "a.2"})
        EXPECT_FALSE(isPictureName(bad)) << bad;
    EXPECT_EQ(picturePath("lib.sub.r"), "lib/sub/r.png");
}

}  // namespace
