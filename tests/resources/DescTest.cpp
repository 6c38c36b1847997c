/*
 * Tests DescParser through Recorder, a subclass that logs every command it is handed, the line
 * each began on and every error text. The parser cuts text into ';'-ended commands of words,
 * quoted tokens and nested lists, hands each to HandleCommand, and stops at the first failure. A
 * Define command stores named values that the Get*List and GetStringValue helpers then resolve.
 * Loading from disk goes through the file layer, which skips a byte-order mark and goes on past
 * bytes that are not UTF-8 with a warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "resources/DescParser.h"

using namespace Kite;

namespace {

// Records every command as text and supports a Define command.
class Recorder : public DescParser {
public:
    std::vector<std::wstring> commands;
    std::vector<int> lines;
    std::vector<std::string> errors;

    // A Define with exactly a name and a value stores a clone of the third element under that
    // name; Fail returns what Error returns, which makes LoadText fail, as ErrorTexts checks.
    bool HandleCommand(ListDataElement& command) override {
        commands.push_back(ElementToText(command));
        lines.push_back(GetCurrentLine());
        const std::wstring& word = static_cast<SingleDataElement*>(command[0])->mValue;
        if (word == L"Define" && command.Size() == 3)
            SetDefine(static_cast<SingleDataElement*>(command[1])->mValue, command[2]->Clone());
        if (word == L"Fail") return Error("failed");
        return true;
    }
    // Keeps each error text for the tests, then lets the base class take it, so GetErrorText still
    // reports it.
    bool Error(const std::string& text) override {
        errors.push_back(text);
        return DescParser::Error(text);
    }
};

TEST(DescParser, CommandsListsAndLines) {
    Recorder r;
    ASSERT_TRUE(r.LoadText(L"Foo 1, 2; Bar (a, (b c));\n\nBaz x\n  y z;"));
    EXPECT_EQ(r.commands, (std::vector<std::wstring>{L"(Foo, 1, 2)", L"(Bar, (a, (b, c)))", L"(Baz, x, y, z)"}));
    EXPECT_EQ(r.lines, (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(r.GetCurrentLine(), 0);
}

TEST(DescParser, CommentsAndBlankInput) {
    Recorder r;
    ASSERT_TRUE(r.LoadText(L"# whole line\n  # indented\nA 1; # rest of line\nB #x;"));
    // A '#' starts a comment only where a command could begin; after a command's word, as in B #x,
    // it is an ordinary token.
    EXPECT_EQ(r.commands, (std::vector<std::wstring>{L"(A, 1)", L"(B, #x)"}));
    Recorder empty;
    EXPECT_TRUE(empty.LoadText(L""));
    EXPECT_TRUE(empty.LoadText(L"# only\n\n   \n"));
    EXPECT_TRUE(empty.commands.empty());
}

TEST(DescParser, QuotesEscapesAndSemicolons) {
    Recorder r;
    // Inside double quotes the backslash keeps the ';' in the token; outside them the backslash is
    // dropped and the ';' still ends command T. Quoted tokens keep their quotes in the recorded
    // command.
    ASSERT_TRUE(r.LoadText(L"S \"a\\;b\"; T a\\;U 'it''s'"));
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[0], L"(S, \"a;b\")");
    EXPECT_EQ(r.commands[1], L"(T, a)");
    EXPECT_EQ(r.commands[2], L"(U, 'it''s')");
    // UnquoteToken strips the outer quotes and turns a doubled quote into one; on '' it gives a
    // single quote, and an unquoted token comes back unchanged.
    EXPECT_EQ(UnquoteToken(L"'it''s'"), L"it's");
    EXPECT_EQ(UnquoteToken(L"''"), L"'");
    EXPECT_EQ(UnquoteToken(L"plain"), L"plain");
    // Outside quotes an escaped apostrophe is ordinary to the tokenizer but
    // still opens a quote for the cutting: the ';' stays in the command.
    Recorder q;
    ASSERT_TRUE(q.LoadText(L"A \\'x; y"));
    EXPECT_EQ(q.commands, (std::vector<std::wstring>{L"(A, 'x;, y)"}));
}

// The end of the text ends the last command, which runs with all its
// characters and succeeds or fails as it would with its ';'. The parser keeps
// the line it began on for the subclass to say; blanks and comments after the
// last ';' are no command.
TEST(DescParser, LastCommandWithoutTerminatorRuns) {
    Recorder r;
    ASSERT_TRUE(r.LoadText(L"First;Last 12"));
    EXPECT_EQ(r.commands.back(), L"(Last, 12)");
    EXPECT_EQ(r.GetUnendedLastLine(), 1);
    Recorder spread;
    ASSERT_TRUE(spread.LoadText(L"First;\nLast\n 12\n"));
    EXPECT_EQ(spread.commands, (std::vector<std::wstring>{L"(First)", L"(Last, 12)"}));
    EXPECT_TRUE(spread.errors.empty());
    EXPECT_EQ(spread.GetUnendedLastLine(), 2);
    EXPECT_EQ(spread.GetCurrentLine(), 0);
    EXPECT_TRUE(spread.GetCurrentCommand().empty());
    Recorder failing;
    EXPECT_FALSE(failing.LoadText(L"First;\nFail 1"));
    EXPECT_EQ(failing.errors, std::vector<std::string>{"failed"});
    // Loaded again, each text says its own end.
    for (const wchar_t* ended : {L"First;\nLast 12; # the end\n\n  \n", L"Last 12;", L"", L"# only\n"}) {
        ASSERT_TRUE(spread.LoadText(ended));
        EXPECT_EQ(spread.GetUnendedLastLine(), 0);
    }
    ASSERT_TRUE(spread.LoadText(L"Last 12"));
    TempDir dir;
    // A failed file load resets it to 0 as well.
    EXPECT_FALSE(spread.LoadFile(dir / "missing.txt"));
    EXPECT_EQ(spread.GetUnendedLastLine(), 0);
}

TEST(DescParser, ErrorTexts) {
    struct Case {
        const wchar_t* text;
        const char* error;
    } cases[] = {
        {L"abc(1)", "Unexpected List Start"},
        {L"abc 1)", "Unexpected List End"},
        {L"abc 'x", "Unterminated Single Quotes"},
        {L"abc \"x", "Unterminated Double Quotes"},
        {L"abc (1 (2)", "Unterminated List"},
        {L"(1) abc", "Missing Command"},
        {L"Fail", "failed"},
    };
    // Each case uses a fresh Recorder so no error text is left over from an earlier case.
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_FALSE(r.LoadText(c.text)) << c.error;
        EXPECT_EQ(r.GetErrorText(), c.error);
    }
    Recorder ok;
    // A list may follow a word once a blank separates them, unlike abc(1).
    EXPECT_TRUE(ok.LoadText(L"abc (1)"));
    // Commands before a failure have run; none after it.
    Recorder partial;
    EXPECT_FALSE(partial.LoadText(L"A; Fail; B"));
    EXPECT_EQ(partial.commands, (std::vector<std::wstring>{L"(A)", L"(Fail)"}));
}

TEST(DescParser, DeepNestingIsRefusedNotOverflowed) {
    Recorder r;
    // A hundred thousand open brackets must make the load fail with an error text rather than
    // crash.
    std::wstring deep = L"A " + std::wstring(100000, L'(');
    EXPECT_FALSE(r.LoadText(deep));
    EXPECT_FALSE(r.GetErrorText().empty());
}

TEST(DescParser, DefinesAndConversions) {
    Recorder r;
    ASSERT_TRUE(r.LoadText(L"Define size 12; Define Pair (3, 4); Define name \"Big Font\";"));
    // Define names are found regardless of case: defined as size and Pair, looked up as SIZE and
    // pair.
    ASSERT_NE(r.FindDefine(L"SIZE"), nullptr);
    EXPECT_NE(r.FindDefine(L"pair"), nullptr);

    ListDataElement list;
    size_t pos = 0;
    // Tokenize parses the whole string from position 0 into one list; its six top elements are
    // checked below in order.
    ASSERT_TRUE(r.Tokenize(L"(1, 0x10, -3) (1, x) (1, size) pair (name 'q') name", list, false, pos));
    std::vector<int32_t> ints;
    EXPECT_TRUE(r.GetIntList(*list[0], ints));
    // 0x10 is read as hex (16) and -3 keeps its sign.
    EXPECT_EQ(ints, (std::vector<int32_t>{1, 16, -3}));
    EXPECT_FALSE(r.GetIntList(*list[1], ints));
    EXPECT_EQ(r.GetErrorText(), "Unable to Dereference \"x\"");
    // size resolves through its define to 12.
    EXPECT_TRUE(r.GetIntList(*list[2], ints));
    EXPECT_EQ(ints, (std::vector<int32_t>{1, 12}));
    std::vector<double> doubles;
    EXPECT_TRUE(r.GetDoubleList(*list[3], doubles));
    EXPECT_EQ(doubles, (std::vector<double>{3, 4}));
    std::vector<std::wstring> strings;
    EXPECT_TRUE(r.GetStringList(*list[4], strings));
    // A define's value comes as stored (the Define handler keeps the token).
    EXPECT_EQ(strings, (std::vector<std::wstring>{L"\"Big Font\"", L"q"}));
    std::wstring value;
    // GetStringValue dereferences name and unquotes the stored token to Big Font.
    EXPECT_TRUE(r.GetStringValue(*list[5], value));
    EXPECT_EQ(value, L"Big Font");
    EXPECT_FALSE(r.GetStringValue(*list[3], value)); // a list define
    ListDataElement copy;
    EXPECT_TRUE(r.GetList(*list[3], copy));
    EXPECT_EQ(r.ElementToText(copy), L"(3, 4)");

    r.ClearDefines();
    EXPECT_EQ(r.FindDefine(L"size"), nullptr);
}

TEST(DescParser, LoadFileThroughTheFileLayer) {
    TempDir dir;
    // The file starts with a UTF-8 byte-order mark and uses CRLF line ends; neither shows up in
    // the commands.
    dir.Write("font.txt", "\xEF\xBB\xBF" "Define x 1;\r\nUse x\r\n");
    Recorder r;
    EXPECT_FALSE(r.LoadFile(dir / "missing.txt"));
    // A missing file fails without setting an error text.
    EXPECT_TRUE(r.GetErrorText().empty());
    ASSERT_TRUE(r.LoadFile(dir / "font.txt"));
    EXPECT_EQ(r.commands, (std::vector<std::wstring>{L"(Define, x, 1)", L"(Use, x)"}));
}

TEST(DescParser, InvalidBytesAreReplacedNotTheEndOfTheFile) {
    TempDir dir;
    dir.Write("font.txt", "Define a 1;\nDefine name \"Ren\xE9\";\nUse a\n");
    Recorder r;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(r.LoadFile(dir / "font.txt"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands.back(), L"(Use, a)");
    // Loading goes on past the bad byte and warns on stderr with the file and the line it is on.
    EXPECT_NE(err.find(dir / "font.txt" + ": line 2 holds bytes that are not UTF-8"), std::string::npos) << err;
}

TEST(DataElement, ListCopiesAreDeep) {
    ListDataElement a;
    a.mChildren.push_back(new SingleDataElement(L"v"));
    auto* inner = new ListDataElement();
    inner->mChildren.push_back(new SingleDataElement(L"w"));
    a.mChildren.push_back(inner);
    // Both the copy constructor and assignment are checked: changing a's first child must not show
    // in b or c, and b's inner list is a different object from a's.
    ListDataElement b(a);
    ListDataElement c;
    c = a;
    static_cast<SingleDataElement*>(a[0])->mValue = L"changed";
    EXPECT_EQ(static_cast<SingleDataElement*>(b[0])->mValue, L"v");
    EXPECT_EQ(static_cast<SingleDataElement*>(c[0])->mValue, L"v");
    EXPECT_NE(b[1], a[1]);
}

} // namespace
