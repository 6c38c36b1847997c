/*
 * Turns description text into commands. LoadText splits the text at unquoted semicolons, drops
 * comment lines and carriage returns, and passes each command to RunCommand. RunCommand tokenizes
 * it into a tree of single and list elements and hands it to HandleCommand. Defines map
 * upper-cased names to elements the parser owns. ResolveList swaps names for copies of their
 * definitions and unquotes quoted tokens. The Get helpers turn an element into strings, numbers or
 * lists. Failures store a message in mErrorText through Error and return false.
 */
#include "resources/DescParser.h"

#include "util/Common.h"
#include "resources/PakInterface.h"

namespace Kite {

namespace {

// Lists nest at most this deep; deeper input is refused rather than
// exhausting the stack.
constexpr int kMaxListDepth = 256;

// Builds the message used when a name has no define.
std::string DereferenceError(const std::wstring& name) {
    return "Unable to Dereference \"" + WStringToString(name) + "\"";
}

} // namespace

// ------------------------------------------------------------------ elements

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
    mChildren.reserve(other.mChildren.size());
    // Each child is cloned, so the copy owns its own elements.
    for (const DataElement* child : other.mChildren) mChildren.push_back(child->Clone());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
    // The guard matters because Clear deletes this list's children before the copy.
    if (this == &other) return *this;
    Clear();
    for (const DataElement* child : other.mChildren) mChildren.push_back(child->Clone());
    return *this;
}

ListDataElement::~ListDataElement() { Clear(); }

void ListDataElement::Clear() {
    // The list owns its children and deletes them.
    for (DataElement* child : mChildren) delete child;
    mChildren.clear();
}

bool IsImmediateToken(const std::wstring& text) {
    if (text.empty()) return false;
    const wchar_t c = text[0];
    // A token starting with a digit, a sign or a quote is taken literally; any other token is
    // looked up as a define.
    return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'\'' || c == L'"';
}

std::wstring UnquoteToken(const std::wstring& text) {
    if (text.empty() || (text[0] != L'\'' && text[0] != L'"')) return text;
    const wchar_t q = text[0];
    std::wstring out;
    out.reserve(text.size());
    wchar_t prev = 0;
    for (wchar_t c : text) {
        // Drops the opening quote character but keeps the second of a doubled pair, so 'it''s'
        // becomes it's. The other quote kind is kept.
        if (c != q || prev == q) out.push_back(c);
        prev = c;
    }
    return out;
}

// ------------------------------------------------------------------ parser

DescParser::~DescParser() {
    // Deletes every define value before the map itself is emptied.
    ClearDefines();
    mDefines.clear();
}

bool DescParser::Error(const std::string& text) {
    mErrorText = text;
    return false;
}

DataElement* DescParser::FindDefine(const std::wstring& name) {
    auto it = mDefines.find(StringToUpper(name));
    return it == mDefines.end() ? nullptr : it->second;
}

void DescParser::ClearDefines() {
    for (auto& [name, value] : mDefines) {
        // Names stay in the map with null values. FindDefine then returns null for them, and
        // ResolveList reports them as undefined.
        delete value;
        value = nullptr;
    }
}

void DescParser::SetDefine(const std::wstring& name, DataElement* value) {
    DataElement*& slot = mDefines[StringToUpper(name)];
    // The parser takes ownership of value. A previous value under the same upper-cased name is
    // deleted unless it is the same pointer.
    if (slot != value) delete slot;
    slot = value;
}

bool DescParser::LoadFile(const std::string& name) {
    mErrorText.clear();
    mUnendedLastLine = 0;
    std::string bytes;
    // A read failure returns false with mErrorText left empty.
    if (!PakReadWholeFile(name, "rb", bytes)) return false;
    return LoadText(DecodeUtf8File(bytes, name));
}

bool DescParser::LoadText(const std::wstring& text) {
    int32_t lineCounter = 0;
    mCurrentLine = 0;
    mUnendedLastLine = 0;
    mCurrentCommand.clear();
    bool atLineStart = true, inSingle = false, inDouble = false, escape = false, commentLine = false;
    bool ok = true;

    auto append = [&](wchar_t c) {
        // Records the 1-based line on which the command starts.
        if (mCurrentCommand.empty()) mCurrentLine = lineCounter + 1;
        mCurrentCommand.push_back(c);
    };
    auto endCommand = [&]() -> bool {
        bool result = true;
        if (!mCurrentCommand.empty()) result = RunCommand(mCurrentCommand);
        mCurrentCommand.clear();
        atLineStart = true;
        inSingle = inDouble = escape = commentLine = false;
        return result;
    };

    for (size_t i = 0; i < text.size() && ok; ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') continue;
        if (c == L'\n') ++lineCounter;
        if (atLineStart) {
            // Leading blanks and blank lines are skipped. A # as the first visible character makes
            // the whole line a comment.
            if (c == L' ' || c == L'\t' || c == L'\n') continue;
            atLineStart = false;
            if (c == L'#') commentLine = true;
        }
        if (c == L'\n') {
            atLineStart = true;
            if (commentLine) {
                commentLine = false;
                continue;
            }
            // Newlines stay inside a command; the tokenizer treats them as separators.
            append(c);
            continue;
        }
        if (commentLine) continue;
        const bool inQuotes = inSingle || inDouble;
        if (c == L'\\') {
            // Outside quotes a backslash is passed through for the tokenizer. Inside quotes it is
            // held, and the next character decides what is emitted.
            if (!inQuotes) {
                append(c);
            } else if (escape) {
                append(L'\\');
                append(c);
                escape = false;
            } else {
                escape = true;
            }
            continue;
        }
        if ((c == L'\'' && !inDouble) || (c == L'"' && !inSingle)) {
            bool& state = c == L'\'' ? inSingle : inDouble;
            // An escaped quote is re-emitted with its backslash and does not open or close a
            // quoted section.
            if (escape) {
                append(L'\\');
                append(c);
                escape = false;
            } else {
                state = !state;
                append(c);
            }
            continue;
        }
        if (c == L';' && !inQuotes) {
            // A failing command stops the scan, so later commands are not run.
            ok = endCommand();
            continue;
        }
        if (escape) {
            // A held backslash before any other character is emitted as is.
            append(L'\\');
            escape = false;
        }
        append(c);
    }
    // The end of the text ends the last command.
    if (ok) {
        // Remembers where a final command without a semicolon began.
        if (!mCurrentCommand.empty()) mUnendedLastLine = mCurrentLine;
        ok = endCommand();
    }
    mCurrentCommand.clear();
    mCurrentLine = 0;
    return ok;
}

bool DescParser::RunCommand(const std::wstring& text) {
    ListDataElement command;
    size_t position = 0;
    if (!Tokenize(text, command, false, position)) return false;
    // An empty command succeeds without reaching HandleCommand.
    if (command.mChildren.empty()) return true;
    // The first element must be a plain token naming the command.
    if (command.mChildren[0]->IsList()) return Error("Missing Command");
    return HandleCommand(command);
}

bool DescParser::Tokenize(const std::wstring& text, ListDataElement& target, bool nested, size_t& position) {
    // A nested call starts at depth 1.
    return TokenizeAt(text, target, nested, position, nested ? 1 : 0);
}

bool DescParser::TokenizeAt(const std::wstring& text, ListDataElement& target, bool nested, size_t& position,
                            int depth) {
    bool inSingle = false, inDouble = false, escape = false;
    SingleDataElement* token = nullptr;
    auto appendToToken = [&](wchar_t c) {
        if (token == nullptr) {
            token = new SingleDataElement();
            target.mChildren.push_back(token);
        }
        token->mValue.push_back(c);
    };
    while (position < text.size()) {
        const wchar_t c = text[position++];
        if (escape) {
            escape = false;
            // The character after a backslash is added literally, even a quote, parenthesis or
            // separator.
            appendToToken(c);
            continue;
        }
        if (c == L'\'') {
            if (!inDouble) inSingle = !inSingle;
        } else if (c == L'"') {
            if (!inSingle) inDouble = !inDouble;
        } else if (c == L'\\') {
            escape = true;
            continue;
        }
        if (inSingle || inDouble) {
            // Quote characters stay in the token text; ResolveList and UnquoteToken strip them
            // later.
            appendToToken(c);
            continue;
        }
        if (c == L')') {
            // A nested call returns at its closing parenthesis, with position just past it.
            if (nested) return true;
            return Error("Unexpected List End");
        }
        if (c == L'(') {
            // A list may not follow token text directly, as in a(b); a separator must come first.
            if (token != nullptr) return Error("Unexpected List Start");
            if (depth + 1 > kMaxListDepth) return Error("Lists Nested Too Deep");
            auto* list = new ListDataElement();
            if (!TokenizeAt(text, *list, true, position, depth + 1)) {
                // Tokens already added to target stay owned by target; only the unfinished list is
                // deleted.
                delete list;
                return false;
            }
            target.mChildren.push_back(list);
            token = nullptr;
            continue;
        }
        // Spaces, tabs, newlines and commas all separate tokens.
        if (c == L' ' || c == L'\t' || c == L'\n' || c == L',') {
            token = nullptr;
            continue;
        }
        appendToToken(c);
    }
    if (inSingle) return Error("Unterminated Single Quotes");
    if (inDouble) return Error("Unterminated Double Quotes");
    // Text that ends inside a list is an error only for nested calls.
    if (nested) return Error("Unterminated List");
    return true;
}

bool DescParser::ResolveList(const ListDataElement& source, ListDataElement& result) {
    return ResolveListAt(source, result, 0);
}

bool DescParser::ResolveListAt(const ListDataElement& source, ListDataElement& result, int depth) {
    // Starts from an empty result, even on failure.
    result.Clear();
    for (const DataElement* child : source.mChildren) {
        if (child->IsList()) {
            auto* list = new ListDataElement();
            // The sublist is added before recursing, so result owns whatever was resolved when an
            // error returns early.
            result.mChildren.push_back(list);
            if (depth >= kMaxListDepth || !ResolveListAt(static_cast<const ListDataElement&>(*child), *list, depth + 1))
                return false;
            continue;
        }
        const std::wstring& text = static_cast<const SingleDataElement*>(child)->mValue;
        if (text.empty()) continue;
        if (text[0] == L'\'' || text[0] == L'"') {
            result.mChildren.push_back(new SingleDataElement(UnquoteToken(text)));
        } else if (IsImmediateToken(text)) {
            result.mChildren.push_back(new SingleDataElement(text));
        } else {
            // The lookup ignores case, and the clone may be a whole list.
            auto it = mDefines.find(StringToUpper(text));
            // A name cleared by ClearDefines counts as undefined.
            if (it == mDefines.end() || it->second == nullptr) return Error(DereferenceError(text));
            result.mChildren.push_back(it->second->Clone());
        }
    }
    return true;
}

std::wstring DescParser::ElementToText(const DataElement& element) {
    // Gives forms such as (a, (b, c)), with tokens printed as stored, quotes included.
    if (!element.IsList()) return static_cast<const SingleDataElement&>(element).mValue;
    const auto& list = static_cast<const ListDataElement&>(element);
    std::wstring out = L"(";
    for (size_t i = 0; i < list.mChildren.size(); ++i) {
        if (i > 0) out += L", ";
        out += ElementToText(*list.mChildren[i]);
    }
    out += L")";
    return out;
}

bool DescParser::GetStringValue(const DataElement& element, std::wstring& out) {
    out.clear();
    if (element.IsList()) return false;
    const std::wstring& text = static_cast<const SingleDataElement&>(element).mValue;
    // A token that names a define yields that define's text unquoted; any other token is unquoted
    // itself. Lists fail without setting mErrorText.
    if (DataElement* value = FindDefine(text)) {
        if (value->IsList()) return false;
        out = UnquoteToken(static_cast<SingleDataElement*>(value)->mValue);
        return true;
    }
    out = UnquoteToken(text);
    return true;
}

bool DescParser::GetStringList(const DataElement& element, std::vector<std::wstring>& out) {
    out.clear();
    ListDataElement resolved;
    const ListDataElement* list = nullptr;
    if (element.IsList()) {
        if (!ResolveList(static_cast<const ListDataElement&>(element), resolved)) return false;
        list = &resolved;
    } else {
        const std::wstring& name = static_cast<const SingleDataElement&>(element).mValue;
        DataElement* value = FindDefine(name);
        // Only an unknown name sets an error message; a name bound to a single value just fails.
        if (value == nullptr) return Error(DereferenceError(name));
        if (!value->IsList()) return false;
        list = static_cast<ListDataElement*>(value);
    }
    for (const DataElement* child : list->mChildren) {
        if (child->IsList()) {
            // A nested list fails the whole call and leaves out empty. Strings from a resolved
            // list are already unquoted; strings from a define are taken as stored.
            out.clear();
            return false;
        }
        out.push_back(static_cast<const SingleDataElement*>(child)->mValue);
    }
    return true;
}

bool DescParser::GetList(const DataElement& element, ListDataElement& out) {
    if (element.IsList()) return ResolveList(static_cast<const ListDataElement&>(element), out);
    DataElement* value = FindDefine(static_cast<const SingleDataElement&>(element).mValue);
    if (value == nullptr || !value->IsList()) return false;
    // The define is deep-copied as stored, without resolving the names inside it.
    out = *static_cast<ListDataElement*>(value);
    return true;
}

bool DescParser::GetIntList(const DataElement& element, std::vector<int32_t>& out) {
    out.clear();
    std::vector<std::wstring> texts;
    if (!GetStringList(element, texts)) return false;
    for (const std::wstring& t : texts) {
        int32_t v = 0;
        // The first text that is not an integer ends the call, leaving out with the values
        // converted so far.
        if (!StringToInt(WStringToString(t), &v)) return false;
        out.push_back(v);
    }
    return true;
}

bool DescParser::GetDoubleList(const DataElement& element, std::vector<double>& out) {
    out.clear();
    std::vector<std::wstring> texts;
    if (!GetStringList(element, texts)) return false;
    for (const std::wstring& t : texts) {
        double v = 0;
        // As with integers, the first text that is not a number ends the call, leaving out partly
        // filled.
        if (!StringToDouble(WStringToString(t), &v)) return false;
        out.push_back(v);
    }
    return true;
}

} // namespace Kite
