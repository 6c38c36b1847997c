// Runs arbitrary UTF-8 text as a descriptor, exercising every conversion on
// every argument.
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "util/Common.h"
#include "resources/DescParser.h"

namespace {

// LoadText hands each parsed command here: Define stores a clone of its value under its name, and
// any other command puts each argument through every conversion.
class FuzzDescriptor : public Kite::DescParser {
public:
    bool HandleCommand(Kite::ListDataElement& command) override {
        const auto* word = static_cast<Kite::SingleDataElement*>(command[0]);
        if (word->mValue == L"Define" && command.Size() >= 3 && !command[1]->IsList()) {
            SetDefine(static_cast<Kite::SingleDataElement*>(command[1])->mValue, command[2]->Clone());
            return true;
        }
        // Index 1 skips the command word; each argument goes through every getter whatever its
        // kind, so the failing conversions run too.
        for (size_t i = 1; i < command.Size(); ++i) {
            const Kite::DataElement& e = *command[i];
            std::wstring text;
            std::vector<std::wstring> texts;
            std::vector<int32_t> ints;
            std::vector<double> doubles;
            Kite::ListDataElement list;
            GetStringValue(e, text);
            GetStringList(e, texts);
            GetIntList(e, ints);
            GetDoubleList(e, doubles);
            GetList(e, list);
            (void)ElementToText(e);
        }
        // Every command other than Stop is reported as handled.
        return word->mValue != L"Stop";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDescriptor parser;
    // The bytes are read as UTF-8 and turned into wide text before parsing.
    parser.LoadText(Kite::Utf8ToWString(reinterpret_cast<const char*>(data), size));
    return 0;
}
