// DescParser: reads descriptor files written in the small command language
// (a command word, then numbers, quoted strings, define names and
// parenthesised lists, commands ended by ';' or by the end of the text),
// builds an element tree per command and hands it to the subclass.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kite {

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    virtual DataElement* Clone() const = 0;
    bool IsList() const { return mIsList; }

protected:
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = default;

private:
    bool mIsList;
};

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(const std::wstring& value) : DataElement(false), mValue(value) {}
    SingleDataElement(const SingleDataElement& other) = default;
    SingleDataElement& operator=(const SingleDataElement& other) = default;
    DataElement* Clone() const override { return new SingleDataElement(*this); }

    std::wstring mValue;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;
    DataElement* Clone() const override { return new ListDataElement(*this); }

    // Deletes every child.
    void Clear();
    // Drops the children without deleting them (they belong elsewhere).
    void Release() { mChildren.clear(); }
    size_t Size() const { return mChildren.size(); }
    DataElement* operator[](size_t i) const { return mChildren[i]; }

    std::vector<DataElement*> mChildren; // owned
};

// True when the text starts with a digit, '-', '+', an apostrophe or a double quote.
bool IsImmediateToken(const std::wstring& text);
// Removes the quotes of a quoted token; a doubled quote stands for one.
std::wstring UnquoteToken(const std::wstring& text);

class DescParser {
public:
    DescParser() = default;
    virtual ~DescParser();
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    virtual bool Error(const std::string& text);
    virtual DataElement* FindDefine(const std::wstring& name);
    virtual bool HandleCommand(ListDataElement& command) = 0;

    bool LoadFile(const std::string& name);
    // Runs the commands of a whole descriptor text (what LoadFile does after
    // reading and decoding the file).
    bool LoadText(const std::wstring& text);
    bool RunCommand(const std::wstring& text);
    bool Tokenize(const std::wstring& text, ListDataElement& target, bool nested, size_t& position);

    void ClearDefines();
    // Stores a define under the upper-cased name; takes ownership of value.
    void SetDefine(const std::wstring& name, DataElement* value);

    bool ResolveList(const ListDataElement& source, ListDataElement& result);
    std::wstring ElementToText(const DataElement& element);
    bool GetStringValue(const DataElement& element, std::wstring& out);
    bool GetStringList(const DataElement& element, std::vector<std::wstring>& out);
    bool GetList(const DataElement& element, ListDataElement& out);
    bool GetIntList(const DataElement& element, std::vector<int32_t>& out);
    bool GetDoubleList(const DataElement& element, std::vector<double>& out);

    const std::string& GetErrorText() const { return mErrorText; }
    int32_t GetCurrentLine() const { return mCurrentLine; }
    // The end of the text ends the last command, which runs with all its
    // characters. After a load: the line on which that command began when it
    // had no ';' (a file cut short between two commands reads the same), 0
    // when the text ended after a ';' or with blanks and comments.
    int32_t GetUnendedLastLine() const { return mUnendedLastLine; }
    const std::wstring& GetCurrentCommand() const { return mCurrentCommand; }

protected:
    std::string mErrorText;
    int32_t mCurrentLine = 0;
    std::wstring mCurrentCommand;
    std::map<std::wstring, DataElement*> mDefines;
    int32_t mUnendedLastLine = 0;

private:
    bool TokenizeAt(const std::wstring& text, ListDataElement& target, bool nested, size_t& position, int depth);
    bool ResolveListAt(const ListDataElement& source, ListDataElement& result, int depth);
};

} // namespace Kite
