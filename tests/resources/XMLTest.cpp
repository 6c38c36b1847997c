/*
 * Tests for XMLParser and XMLWriter. The Parse helper reads bytes from memory, collects each item
 * NextItem yields until it returns false, then records the error flag, error text and current
 * line. Each reader test can therefore check both what was read and where reading stopped. Reader
 * tests cover attribute forms, self-closing tags, whitespace, entities, section paths, error
 * texts, encodings chosen by byte-order mark or forced, and UTF-16 surrogates. Writer tests write
 * into a TempDir file and read it back as bytes or through the parser, checking indentation,
 * escaping, warnings, misuse errors and write failures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "resources/XMLParser.h"
#include "resources/XMLWriter.h"

using namespace Kite;

namespace {

// Snapshot of one parse: every item in order, plus the parser's final error state and line.
struct Parsed {
    std::vector<XMLItem> items;
    bool error = false;
    std::wstring errorText;
    int line = 0;
};

// A negative force leaves the parser to choose the encoding from the bytes; any other value goes
// to ForceEncoding before opening. One item is reused across NextItem calls, as a caller would do,
// and each result is copied into the vector.
Parsed Parse(const std::string& bytes, int force = -1) {
    XMLParser p;
    if (force >= 0) p.ForceEncoding(force);
    p.OpenMemory(bytes.data(), bytes.size(), "mem.xml");
    Parsed r;
    XMLItem item;
    while (p.NextItem(item)) r.items.push_back(item);
    r.error = p.HasError();
    r.errorText = p.GetErrorText();
    r.line = p.GetCurrentLine();
    return r;
}

// attributeOrder holds iterators into the attributes in source order; turning them into names lets
// the order, repeats included, be compared.
std::vector<std::wstring> Order(const XMLItem& item) {
    std::vector<std::wstring> names;
    for (auto it : item.attributeOrder) names.push_back(it->first);
    return names;
}

TEST(XMLReader, AttributesQuotedUnquotedAndBare) {
    // x is quoted, y unquoted and z bare with no value; the closing tag gives the second item.
    Parsed r = Parse("<a x=\"1\" y=2 z></a>");
    ASSERT_EQ(r.items.size(), 2u);
    const XMLItem& a = r.items[0];
    EXPECT_EQ(a.kind, XML_START);
    EXPECT_EQ(a.value, L"a");
    EXPECT_EQ(a.GetAttribute(L"x"), L"1");
    EXPECT_EQ(a.GetAttribute(L"y"), L"2");
    EXPECT_TRUE(a.HasAttribute(L"z"));
    EXPECT_EQ(a.GetAttribute(L"z"), L"");
    EXPECT_EQ(Order(a), (std::vector<std::wstring>{L"x", L"y", L"z"}));
    EXPECT_FALSE(r.error);

    // An empty quoted value still counts as present. Single quotes are not quote marks here, so
    // they stay in the value, and '?' or '=' inside double quotes is kept.
    EXPECT_TRUE(Parse("<a x=\"\">").items[0].HasAttribute(L"x"));
    EXPECT_EQ(Parse("<a x='1'>").items[0].GetAttribute(L"x"), L"'1'");
    EXPECT_EQ(Parse("<a go=\"Menu?text=1\">").items[0].GetAttribute(L"go"), L"Menu?text=1");
}

TEST(XMLReader, SelfClosingForms) {
    // Both spellings yield a start item and a matching end item named br.
    for (const char* text : {"<br/>", "<br />"}) {
        Parsed r = Parse(text);
        ASSERT_EQ(r.items.size(), 2u) << text;
        EXPECT_EQ(r.items[0].kind, XML_START);
        EXPECT_EQ(r.items[0].value, L"br");
        EXPECT_EQ(r.items[1].kind, XML_END);
        EXPECT_EQ(r.items[1].value, L"br");
        EXPECT_FALSE(r.error);
    }
    // The attribute that carries the closing '/' is listed once and decoded
    // once, like any other.
    struct Case {
        const char* text;
        std::vector<std::wstring> order;
        std::wstring b;
    };
    // A slash after a quoted value, at the end of a quoted value before '>', or after an unquoted
    // value closes the element. Entities are decoded once, so "&amp;lt;" becomes "&lt;". A
    // repeated name is listed twice and the last value wins, while "x//" followed by "/>" keeps
    // both slashes.
    const Case cases[] = {
        {"<a b=\"1\"/>", {L"b"}, L"1"},
        {"<a b=\"x/\">", {L"b"}, L"x"},
        {"<a b=x/>", {L"b"}, L"x"},
        {"<a c=\"2\" b=\"&amp;lt;\"/>", {L"c", L"b"}, L"&lt;"},
        {"<a b=\"&amp;amp;/\">", {L"b"}, L"&amp;"},
        {"<a b=\"1\" b=\"2\"/>", {L"b", L"b"}, L"2"},
        {"<a b=\"x//\"/>", {L"b"}, L"x//"},
    };
    for (const Case& c : cases) {
        Parsed r = Parse(c.text);
        ASSERT_EQ(r.items.size(), 2u) << c.text;
        EXPECT_EQ(r.items[1].kind, XML_END) << c.text;
        EXPECT_EQ(r.items[1].value, L"a") << c.text;
        EXPECT_EQ(Order(r.items[0]), c.order) << c.text;
        EXPECT_EQ(r.items[0].GetAttribute(L"b"), c.b) << c.text;
        EXPECT_FALSE(r.error) << c.text;
    }
    // A '/' that ends a bare name is part of the name and closes nothing.
    Parsed bare = Parse("<a b/>");
    // Only the start item appears: the element stays open, so no end item follows.
    ASSERT_EQ(bare.items.size(), 1u);
    EXPECT_TRUE(bare.items[0].HasAttribute(L"b/"));
}

TEST(XMLReader, TextWhitespaceAndQuotes) {
    // Runs of spaces, CR and LF fold to one space and the ends are trimmed, giving "Hello big
    // world". The next line shows that spaces inside double quotes are not folded.
    Parsed r = Parse("<a>  Hello   big \r\n world  </a>");
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[1].kind, XML_TEXT);
    EXPECT_EQ(r.items[1].value, L"Hello big world");
    EXPECT_EQ(Parse("<a>say \"two  spaces\"</a>").items[1].value, L"say \"two  spaces\"");
}

TEST(XMLReader, CommentsAndInstructions) {
    // The instruction's name is its value, and the rest before "?>", leading space included, is
    // its text. The comment yields no item, so "a" sits at index 1.
    Parsed r = Parse("<?xml version=\"1.0\"?><!-- note --><a/>");
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0].kind, XML_INSTRUCTION);
    EXPECT_EQ(r.items[0].value, L"xml");
    EXPECT_EQ(r.items[0].text, L" version=\"1.0\"");
    EXPECT_EQ(r.items[1].value, L"a");
    // With no space after "<!--", the comment is read as an element named "!--note--".
    Parsed bad = Parse("<!--note-->");
    ASSERT_EQ(bad.items.size(), 1u);
    EXPECT_EQ(bad.items[0].value, L"!--note--");
}

TEST(XMLReader, Entities) {
    // "&nbsp;" becomes a plain space, "&cr;" a line feed, and the hex references become CR and LF.
    EXPECT_EQ(XmlDecode(L"&lt;&amp;&gt;&quot;&apos;&nbsp;&cr;&#xD;&#xA;"), L"<&>\"' \n\r\n");
    // Decimal references and uppercase names are not recognised; each loses its name and leaves a
    // bare '&'.
    EXPECT_EQ(XmlDecode(L"&#60;&LT;"), L"&&");
    // An '&' with no ';' after it stays as it stands.
    EXPECT_EQ(XmlDecode(L"a & b"), L"a & b");
    EXPECT_EQ(XmlDecode(L"tail&"), L"tail&");
    // An unknown entity in an attribute keeps only its '&', so "&undefined;x" reads as "&x".
    EXPECT_EQ(Parse("<a t=\"&undefined;x\">&bogus;</a>").items[0].GetAttribute(L"t"), L"&x");
}

TEST(XMLReader, SectionsPerItem) {
    // A start item's section is the path of the elements around it. Text and end items include
    // their own element, so the end of b matches the text inside b.
    Parsed r = Parse("<a><b>t</b></a>");
    ASSERT_EQ(r.items.size(), 5u);
    const std::pair<XMLItemKind, const wchar_t*> expected[] = {
        {XML_START, L""}, {XML_START, L"a"}, {XML_TEXT, L"a/b"}, {XML_END, L"a/b"}, {XML_END, L"a"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.items[i].kind, expected[i].first) << i;
        EXPECT_EQ(r.items[i].section, expected[i].second) << i;
    }
}

// Each case checks the message and the line the parser had reached. The last three show that input
// ending with elements open names the innermost open one. The line counts a final newline, giving
// 4 for three lines that end in "\n".
TEST(XMLReader, ErrorTextsAndLines) {
    struct Case {
        const char* input;
        const wchar_t* error;
        int line;
        int force = -1;
    } cases[] = {
        {"</a>", L"Unexpected End", 1},
        {"<a></b>", L"End 'b' Doesn't Match Start 'a'", 1},
        {"<a>\n<b <c>", L"Unexpected '<'", 2},
        {"<a>\n\nx > y</a>", L"Unexpected '>'", 3},
        {"<a\x01>", L"Illegal Character", 1},
        {"<a", L"Unexpected End of File", 1},
        {"<a x=\"1", L"Unexpected End of File", 1},
        {"<!-- never closed", L"Unexpected End of File", 1},
        {"<a>\xC3", L"Illegal Character", 1, XML_ENCODING_UTF8},
        {"<a>x\xC3", L"Unexpected End of File", 1, XML_ENCODING_UTF8},
        // A document cut short between items, with elements still open.
        {"<a>", L"Unexpected End of File: 'a' Not Closed", 1},
        {"<a>\n<b/>\n<c x=\"1\">text</c>\n", L"Unexpected End of File: 'a' Not Closed", 4},
        {"<a><b>\n", L"Unexpected End of File: 'b' Not Closed", 2},
    };
    for (const Case& c : cases) {
        Parsed r = Parse(c.input, c.force);
        EXPECT_TRUE(r.error) << c.input;
        EXPECT_EQ(r.errorText, c.error) << c.input;
        EXPECT_EQ(r.line, c.line) << c.input;
    }
    // What was read before the end stays read.
    Parsed cut = Parse("<a><b/>");
    // The start of a and the start and end of b stay read even though a is never closed.
    EXPECT_TRUE(cut.error);
    EXPECT_EQ(cut.items.size(), 3u);
    // Empty input and whitespace after the root element are not errors.
    for (const char* whole : {"<a></a>\n", "", "<?xml version=\"1.0\"?>\n<a/>  "}) {
        Parsed clean = Parse(whole);
        EXPECT_FALSE(clean.error) << whole;
    }
}

TEST(XMLReader, EncodingsFromByteOrderMarks) {
    // With the UTF-8 byte-order mark the bytes are decoded as UTF-8, so the two multi-byte
    // sequences become U+00E9 and U+20AC.
    const std::string utf8 = "\xEF\xBB\xBF<a t=\"\xC3\xA9\xE2\x82\xAC\"/>";
    Parsed r8 = Parse(utf8);
    ASSERT_EQ(r8.items.size(), 2u);
    EXPECT_EQ(r8.items[0].value, L"a");
    EXPECT_EQ(r8.items[0].GetAttribute(L"t"), L"\u00e9\u20ac");

    // Encodes a wide string as UTF-16 with the byte-order mark for the chosen byte order,
    // splitting code points above FFFF. For U+1F600, subtracting 0x10000 gives 0xF600. The lead is
    // D800 + (0xF600 >> 10) = D83D and the trail is DC00 + (0xF600 & 0x3FF) = DE00.
    auto utf16 = [](const std::wstring& s, bool be) {
        std::string out = be ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        for (wchar_t wc : s) {
            std::vector<uint16_t> units;
            if (wc > 0xFFFF) {
                units = {static_cast<uint16_t>(0xD800 + ((wc - 0x10000) >> 10)), static_cast<uint16_t>(0xDC00 + ((wc - 0x10000) & 0x3FF))};
            } else {
                units = {static_cast<uint16_t>(wc)};
            }
            for (uint16_t u : units) {
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                out += be ? std::string{hi, lo} : std::string{lo, hi};
            }
        }
        return out;
    };
    for (bool be : {false, true}) {
        Parsed r = Parse(utf16(L"<a>\u00e9\U0001F600</a>", be));
        ASSERT_EQ(r.items.size(), 3u) << be;
        EXPECT_EQ(r.items[1].value, L"\u00e9\U0001F600") << be;
    }
    // Anything else is read byte by byte: E9 is the Latin-1 e-acute.
    Parsed single = Parse("<a>\xE9</a>");
    // With no mark and no forced encoding, each byte becomes the character with the same code.
    ASSERT_EQ(single.items.size(), 3u);
    EXPECT_EQ(single.items[1].value, L"\u00e9");
}

// Little-endian UTF-16 with its byte-order mark, unit by unit (halves of a
// pair are given as they are, so broken pairs can be written).
std::string Utf16Units(const std::vector<uint16_t>& units) {
    // Writes FF FE, then each unit low byte first.
    std::string out("\xFF\xFE");
    for (uint16_t u : units) out += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return out;
}

// Widens each ASCII byte to one unit and stops at the terminating zero.
std::vector<uint16_t> Units(const char* ascii) {
    std::vector<uint16_t> out;
    for (const char* p = ascii; *p; ++p) out.push_back(static_cast<uint16_t>(*p));
    return out;
}

TEST(XMLReader, Utf16UnitsAboveTheSurrogatesAreCharactersAndBrokenPairsAreErrors) {
    // Fullwidth parentheses, a byte-order mark inside text, the replacement
    // character and the last units below FFFE: ordinary characters.
    for (uint16_t u : {0xFF08, 0xFF09, 0xFEFF, 0xFFFD, 0xF800, 0xE000}) {
        // Builds "<a>x", the unit, then "y</a>". Every unit tested is at or above E000, past the
        // surrogates, so each must come through as one character.
        std::vector<uint16_t> units = Units("<a>x");
        units.push_back(u);
        for (uint16_t t : Units("y</a>")) units.push_back(t);
        Parsed r = Parse(Utf16Units(units));
        EXPECT_FALSE(r.error) << std::hex << u;
        ASSERT_EQ(r.items.size(), 3u) << std::hex << u;
        EXPECT_EQ(r.items[1].value, (std::wstring{L'x', static_cast<wchar_t>(u), L'y'})) << std::hex << u;
    }
    struct Case {
        std::vector<uint16_t> tail; // after "<a>\n<b>\n"
        const wchar_t* error;
    } cases[] = {
        {{0xDC00, 'x'}, L"Illegal Character"},                // a trail with no lead, between items
        {{'x', 0xDE00, 'y'}, L"Unexpected End of File"},       // the same inside a text
        {{'x', 0xD83D, 'y', '<'}, L"Unexpected End of File"}, // a lead without its trail
        {{0xD83D, 0xD83D}, L"Illegal Character"},              // a lead followed by a lead
        {{0xD83D}, L"Illegal Character"},                      // a lead at the end of the input
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> units = Units("<a>\n<b>\n");
        units.insert(units.end(), c.tail.begin(), c.tail.end());
        Parsed r = Parse(Utf16Units(units));
        EXPECT_TRUE(r.error) << std::hex << c.tail[0];
        EXPECT_EQ(r.errorText, c.error) << std::hex << c.tail[0];
        EXPECT_EQ(r.line, 3) << std::hex << c.tail[0];
    }
    // A pair whose lead is the last lead unit still reads as one character.
    Parsed top = Parse(Utf16Units({'<', 'a', '>', 0xDBFF, 0xDFFF, '<', '/', 'a', '>'}));
    // DBFF DFFF decodes as ((0xDBFF - 0xD800) << 10) + (0xDFFF - 0xDC00) + 0x10000 = 0xFFC00 +
    // 0x3FF + 0x10000 = 0x10FFFF.
    ASSERT_EQ(top.items.size(), 3u);
    EXPECT_EQ(top.items[1].value, std::wstring(1, static_cast<wchar_t>(0x10FFFF)));
}

TEST(XMLReader, SectionsStayRightWhenTheItemIsReusedOrChanged) {
    // 2000 nested elements cycling through e0, e1 and e2, then closed in reverse order.
    std::string xml;
    const int depth = 2000;
    for (int i = 0; i < depth; ++i) xml += "<e" + std::to_string(i % 3) + ">";
    for (int i = depth - 1; i >= 0; --i) xml += "</e" + std::to_string(i % 3) + ">";
    XMLParser p;
    p.OpenMemory(xml.data(), xml.size());
    XMLItem item;
    // expected is the path of the open elements, and marks keeps its length before each push so an
    // end can cut it back.
    std::wstring expected; // the section path by the rule, built alongside
    std::vector<size_t> marks;
    int count = 0;
    while (p.NextItem(item)) {
        // A start's section excludes its own name and an end's includes it, so starts are checked
        // before the push and ends before the pop.
        if (item.kind == XML_START) {
            ASSERT_EQ(item.section, expected) << count;
            marks.push_back(expected.size());
            if (!expected.empty()) expected += L'/';
            expected += item.value;
        } else {
            ASSERT_EQ(item.section, expected) << count;
            expected.resize(marks.back());
            marks.pop_back();
        }
        // Now and then the caller writes its own section into the item, or
        // empties it: the next one is still right.
        if (count % 97 == 0) item.section = L"mine";
        if (count % 89 == 0) item.section.clear();
        ++count;
    }
    EXPECT_FALSE(p.HasError());
    // One start item and one end item for each element.
    EXPECT_EQ(count, 2 * depth);
    EXPECT_TRUE(expected.empty());
}

// Bytes read directly (one byte a character) and the same ASCII text read
// through the UTF-8 decoder give the same items, attributes in the same
// order, sections, lines and errors: quoted texts over several lines, names
// next to every character that ends them, elements closed in their start tag
// at every depth, attributes that come and go between alike elements, and
// texts cut anywhere.
TEST(XMLReader, DirectBytesReadLikeDecodedText) {
    // Besides valid forms, the documents hold stray end tags, unclosed quotes, empty names and
    // control characters, so error texts and lines are compared too.
    const std::string docs[] = {
        "<t><p id=\"1\" cost=\"a b\nc\" value=\"3\"/><p id=\"2\"/><p value=\"x\" id=3 z/></t>",
        "<a x=\"<>=&lt;/?\" y='1' w=\"\n\n\"\n/><b/><c d=\"1\"/>\n<d e=\"\"/>",
        "<a\tb=1\rc=\"2\"\n/><x-y.z:w q/=1 r=\"/\" /><e f=\"1\"/ ><g h/>",
        "<?xml version=\"1.0\"?><!-- a \"c\" --><r><s t=\"u\"/>text \"q\" <v/></r>",
        "<a><b c=\"1\"/></a></a>",
        "<a b=\"1\"/></x>",
        "<a b=\"never closed/>\n\n",
        "<a b=\"1\"/><c d=\"2",
        "<a =\"1\" b==2 \"c\"=3 d=\"4\"\"5\"/>",
        "<a\x01 b=\"1\"/>",
        "<a b=\"\x01\x7f\"/><c\x7f/>",
    };
    // Flattens each item into one string of kind, section, value, text, attributes and attribute
    // order, then adds the error state and line. Two reads can then be compared with a single
    // equality.
    auto read = [](const std::string& doc, int encoding) {
        Parsed r = Parse(doc, encoding);
        std::vector<std::wstring> out;
        for (const XMLItem& item : r.items) {
            std::wstring line = std::to_wstring(item.kind) + L"|" + item.section + L"|" + item.value + L"|" + item.text;
            for (const auto& [name, value] : item.attributes) line += L"|" + name + L"=" + value;
            for (const std::wstring& name : Order(item)) line += L"|>" + name;
            out.push_back(line);
        }
        out.push_back(std::to_wstring(r.error) + L" " + r.errorText + L" " + std::to_wstring(r.line));
        return out;
    };
    for (const std::string& doc : docs) {
        // Every prefix from empty to whole is compared. The documents are ASCII only, so both
        // encodings must agree on each one.
        for (size_t cut = 0; cut <= doc.size(); ++cut) {
            const std::string part = doc.substr(0, cut);
            ASSERT_EQ(read(part, XML_ENCODING_SINGLE_BYTE), read(part, XML_ENCODING_UTF8)) << part;
        }
    }
    // Alike elements with changing attributes keep none of the earlier ones.
    Parsed r = Parse("<t><p a=\"1\" bb=\"22\" ccc=\"333\"/><p dddd=\"4\"/><p/><p ccc=\"x\" a=\"y\"/></t>");
    // After the start of t, each p gives a start and an end: indices 1 and 2, 3 and 4, 5 and 6, 7
    // and 8, with the end of t at 9. End items carry no attributes.
    ASSERT_EQ(r.items.size(), 10u);
    EXPECT_EQ(r.items[1].attributes, (XMLAttributes{{L"a", L"1"}, {L"bb", L"22"}, {L"ccc", L"333"}}));
    EXPECT_TRUE(r.items[2].attributes.empty());
    EXPECT_EQ(r.items[3].attributes, (XMLAttributes{{L"dddd", L"4"}}));
    EXPECT_TRUE(r.items[5].attributes.empty());
    EXPECT_EQ(r.items[7].attributes, (XMLAttributes{{L"a", L"y"}, {L"ccc", L"x"}}));
    // The order follows the source, ccc then a, however the attributes themselves are stored.
    EXPECT_EQ(Order(r.items[7]), (std::vector<std::wstring>{L"ccc", L"a"}));
    EXPECT_FALSE(r.error);
}

TEST(XMLReader, BareAmpersandsDecodeAsTheyStand) {
    // The first '&' takes everything to the next ';' as its name.
    EXPECT_EQ(XmlDecode(L"& & &lt; & &"), L"& & &");
    // Trace of the line above: the first '&' takes " & &lt" as its name and, being unknown, leaves
    // '&'; the rest, " & &", has no ';' and stays. Here "&&lt" is one unknown name, giving '&'.
    // Next, "&b;" leaves '&' and "&d" without ';' stays.
    EXPECT_EQ(XmlDecode(L"&&&lt;"), L"&");
    EXPECT_EQ(XmlDecode(L"a&b;c&d"), L"a&c&d");
    EXPECT_EQ(XmlDecode(std::wstring(5000, L'&')), std::wstring(5000, L'&'));
}

TEST(XMLReader, OpenFileThroughTheFileLayer) {
    TempDir dir;
    XMLParser p;
    // A missing file fails with a message naming the path and leaves the line at 0.
    const std::string missing = dir / "missing.xml";
    EXPECT_FALSE(p.OpenFile(missing));
    EXPECT_TRUE(p.HasError());
    EXPECT_EQ(p.GetErrorText(), L"Unable to open file " + std::wstring(missing.begin(), missing.end()));
    EXPECT_EQ(p.GetCurrentLine(), 0);
    // A folder is no file, even where the system would open it for reading.
    dir.Write("Data/x", "");
    // Only "Data" exists, with a capital D, and "data" must still fail because it is a folder.
    XMLParser folder;
    EXPECT_FALSE(folder.OpenFile(dir / "data"));
    EXPECT_TRUE(folder.HasError());
    const std::string file = dir.Write("Data/Ok.xml", "<root>\n<item n=\"1\"/>\n</root>");
    XMLParser q;
    // The name differs in case from Data/Ok.xml and still opens. The four items are the root
    // start, the item start and end, and the root end; the line is 3 after the last.
    ASSERT_TRUE(q.OpenFile(dir / "data/ok.XML"));
    XMLItem item;
    int count = 0;
    while (q.NextItem(item)) ++count;
    EXPECT_FALSE(q.HasError());
    EXPECT_EQ(count, 4);
    EXPECT_EQ(q.GetCurrentLine(), 3);
}

std::string WriteAndRead(TempDir& dir, const std::function<void(XMLWriter&)>& body, XMLWriter* keep = nullptr) {
    // The caller's writer is used when given, so its error state can be checked after the close.
    // The body runs between OpenFile and CloseFile, and the written bytes are returned.
    XMLWriter local;
    XMLWriter& w = keep ? *keep : local;
    EXPECT_TRUE(w.OpenFile(dir / "out.xml"));
    body(w);
    w.CloseFile();
    return dir.Read("out.xml");
}

TEST(XMLWriter, NestingIndentationAndLineEnds) {
    TempDir dir;
    std::string text = WriteAndRead(dir, [](XMLWriter& w) {
        w.StartElement(L"a");
        w.StartElement(L"b");
        w.StopElement();
        w.StopElement();
    });
    // Lines end in CR LF, each level is indented by one tab, and an element with no children
    // closes as "<b/>".
    EXPECT_EQ(text, "<a>\r\n\t<b/>\r\n</a>\r\n");
}

TEST(XMLWriter, WarningsEscapesFloatsAndUtf8) {
    TempDir dir;
    std::string text = WriteAndRead(dir, [](XMLWriter& w) {
        w.StartElement(L"my-node");
        w.WriteAttribute(L"bad-1", L"a\"<>&b");
        w.WriteAttribute(L"bad-2", L"\u00e9\U0001F600");
        w.WriteFloatAttribute(L"f", 0.8f);
        w.WriteIntAttribute(L"i", -3);
        w.StopElement();
    });
    // Names containing '-' get warning comments: the element's comes before its tag, and the
    // attributes' come after it in reverse order of writing. Floats take six decimals, and quote,
    // angle brackets and ampersand are escaped.
    EXPECT_EQ(text,
              "<!--  WARNING: my-node is an Invalid Node Name. -->\r\n"
              // U+1F600 is one four-byte sequence, not two encoded surrogate
              // halves, which the reader would refuse.
              "<my-node bad-1=\"a&quot;&lt;&gt;&amp;b\" bad-2=\"\xC3\xA9\xF0\x9F\x98\x80\" f=\"0.800000\" i=\"-3\"/>\r\n"
              "<!--  WARNING: bad-2 is an invalid Attribute Name. -->\r\n"
              "<!--  WARNING: bad-1 is an invalid Attribute Name. -->\r\n");
}

TEST(XMLWriter, ErrorsAndAutoClose) {
    TempDir dir;
    XMLWriter w;
    // Calls made before OpenFile fail, each with its own message.
    EXPECT_FALSE(w.StartElement(L"a"));
    EXPECT_EQ(w.GetErrorText(), L"No File Opened for writing");
    EXPECT_FALSE(w.CloseFile());
    EXPECT_EQ(w.GetErrorText(), L"File not Open");
    // Missing folders are not created, so the open fails.
    EXPECT_FALSE(w.OpenFile(dir / "no/such/dir/x.xml"));

    // CloseFile closes the elements left open, innermost first, with the same indentation.
    std::string text = WriteAndRead(dir, [](XMLWriter& x) {
        x.StartElement(L"a");
        x.StartElement(L"b");
        x.StartElement(L"c");
    });
    EXPECT_EQ(text, "<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>\r\n");

    XMLWriter e;
    WriteAndRead(dir, [](XMLWriter& x) {
        x.StartElement(L"p");
        x.StartElement(L"c");
        x.StopElement();
        // Once p has a child its attribute section is closed. After this error, even the
        // StopElement that matches the open p fails.
        EXPECT_FALSE(x.WriteAttribute(L"late", L"1"));
        EXPECT_EQ(x.GetErrorText(), L"Attributes Section already closed for p");
        EXPECT_FALSE(x.StopElement());
    }, &e);
    EXPECT_TRUE(e.HasError());

    XMLWriter s;
    ASSERT_TRUE(s.OpenFile(dir / "s.xml"));
    // Reopening lets the unmatched StopElement be checked on its own.
    EXPECT_FALSE(s.WriteAttribute(L"x", L"1"));
    EXPECT_EQ(s.GetErrorText(), L"No Element Nodes Open for Writing Attributes.");
    ASSERT_TRUE(s.OpenFile(dir / "s.xml"));
    EXPECT_FALSE(s.StopElement());
    EXPECT_EQ(s.GetErrorText(), L"Stop Element Calls do not match StartElement Calls.");
}

TEST(XMLWriter, ReaderReadsWriterOutputBack) {
    TempDir dir;
    WriteAndRead(dir, [](XMLWriter& w) {
        w.StartElement(L"profile");
        w.WriteAttribute(L"name", L"Tom & \"Jerry\" <3 \u00e9\U0001F600");
        // The same character as a surrogate pair, as 16-bit text holds it.
        w.WriteAttribute(L"pair", std::wstring{0xD83D, 0xDE00});
        // Line ends in a value come back as they were, not widened to CR LF.
        w.WriteAttribute(L"lines", L"a\nb\r\nc\r");
        w.StopElement();
    });
    XMLParser p;
    // The written file starts with "<" and no byte-order mark, so UTF-8 is forced.
    p.ForceEncoding(XML_ENCODING_UTF8);
    ASSERT_TRUE(p.OpenFile(dir / "out.xml"));
    XMLItem item;
    // The first item is the profile start with its attributes, and the second is its end.
    ASSERT_TRUE(p.NextItem(item)) << std::string(p.GetErrorText().begin(), p.GetErrorText().end());
    EXPECT_EQ(item.GetAttribute(L"name"), L"Tom & \"Jerry\" <3 \u00e9\U0001F600");
    EXPECT_EQ(item.GetAttribute(L"pair"), L"\U0001F600");
    EXPECT_EQ(item.GetAttribute(L"lines"), L"a\nb\r\nc\r");
    ASSERT_TRUE(p.NextItem(item));
    EXPECT_FALSE(p.NextItem(item));
    EXPECT_FALSE(p.HasError());
}

TEST(XMLWriter, WriteAndCloseFailuresAreReported) {
    // A full disk: the small document fails at the close, when the buffer
    // is flushed; a large attribute fails at its own write.
    XMLWriter small;
    // /dev/full opens, but writes fail with "No space left on device", and that system message
    // ends the reported text.
    ASSERT_TRUE(small.OpenFile("/dev/full"));
    EXPECT_TRUE(small.StartElement(L"profile"));
    EXPECT_TRUE(small.WriteAttribute(L"name", L"x"));
    EXPECT_FALSE(small.CloseFile());
    EXPECT_TRUE(small.HasError());
    EXPECT_EQ(small.GetErrorText(), L"Unable to write file /dev/full: No space left on device");

    XMLWriter large;
    ASSERT_TRUE(large.OpenFile("/dev/full"));
    EXPECT_TRUE(large.StartElement(L"profile"));
    // This large attribute fails at its own write, and the later stop and close fail too.
    EXPECT_FALSE(large.WriteAttribute(L"name", std::wstring(100000, L'x')));
    EXPECT_TRUE(large.HasError());
    EXPECT_FALSE(large.StopElement());
    EXPECT_FALSE(large.CloseFile());
    EXPECT_EQ(large.GetErrorText(), L"Unable to write file /dev/full: No space left on device");

    // A misuse error is no write failure: the file is still closed well.
    TempDir dir;
    XMLWriter misuse;
    ASSERT_TRUE(misuse.OpenFile(dir / "m.xml"));
    // This fails for want of an open element, yet CloseFile still succeeds, so a misuse error does
    // not fail the file.
    EXPECT_FALSE(misuse.WriteAttribute(L"x", L"1"));
    EXPECT_TRUE(misuse.CloseFile());
}

TEST(XMLWriter, TextTheReaderRefusesIsWrittenAsTheReplacementCharacter) {
    // Each value is written and read back. Units the reader would refuse become U+FFFD: broken
    // surrogates, FFFE and FFFF, and a value past U+10FFFF whose low bits are FFFE. FFFD and FFFC
    // pass unchanged.
    const struct {
        std::wstring value;
        std::wstring readBack;
    } cases[] = {
        {{L'a', 0xD800, L'b'}, {L'a', 0xFFFD, L'b'}},         // lone lead
        {{L'a', 0xDC00}, {L'a', 0xFFFD}},                      // lone trail
        {{0xDE00, 0xD83D}, {0xFFFD, 0xFFFD}},                  // halves the wrong way round
        {{0xD83D}, {0xFFFD}},                                  // lead at the end
        {{0xFFFE, 0xFFFF}, {0xFFFD, 0xFFFD}},                  // the two non-characters
        {{static_cast<wchar_t>(0x11FFFE)}, {0xFFFD}},          // past Unicode, low bits FFFE
        {{0xFFFD, 0xFFFC}, {0xFFFD, 0xFFFC}},                  // kept as they are
    };
    TempDir dir;
    for (const auto& c : cases) {
        XMLWriter w;
        ASSERT_TRUE(w.OpenFile(dir / "r.xml"));
        w.StartElement(L"a");
        w.WriteAttribute(L"v", c.value);
        ASSERT_TRUE(w.CloseFile());
        XMLParser p;
        p.ForceEncoding(XML_ENCODING_UTF8);
        ASSERT_TRUE(p.OpenFile(dir / "r.xml"));
        XMLItem item;
        ASSERT_TRUE(p.NextItem(item)) << std::string(p.GetErrorText().begin(), p.GetErrorText().end());
        EXPECT_EQ(item.GetAttribute(L"v"), c.readBack);
        // The second item is the end of a, and no third item follows.
        EXPECT_TRUE(p.NextItem(item));
        EXPECT_FALSE(p.NextItem(item));
        EXPECT_FALSE(p.HasError());
    }
}

TEST(XMLWriter, OpensWithEitherSeparatorAndAnyCaseOfExistingFolders) {
    TempDir dir;
    dir.Write("Profiles/keep.txt", "");
    XMLWriter w;
    // The backslashes separate folders and "profiles" matches the existing "Profiles", so the file
    // lands in Profiles/user1.xml.
    ASSERT_TRUE(w.OpenFile(dir.path() + "\\profiles\\user1.xml"));
    w.StartElement(L"u");
    ASSERT_TRUE(w.CloseFile());
    EXPECT_EQ(dir.Read("Profiles/user1.xml"), "<u/>\r\n");
    // A folder is never opened as the file.
    EXPECT_FALSE(w.OpenFile(dir / "profiles"));
}

} // namespace
